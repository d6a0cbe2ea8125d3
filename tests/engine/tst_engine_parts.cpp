// The engine's parts that do not need liblinphone: the bounded event queue,
// codec ids and ordering, and the password filter of the log.
#include "codec_table.h"
#include "event_queue.h"
#include "log_sink.h"

#include <QTest>

#include <cstring>
#include <thread>

using namespace torvi;

class TestEngineParts : public QObject {
    Q_OBJECT

private slots:
    void queueKeepsOrderAndDropsWhatDoesNotFit() {
        EventQueue queue(3);
        QStringList reports;
        queue.setDropReporter(
            [&](const std::string &what) { reports << QString::fromStdString(what); });
        for (int i = 0; i < 5; ++i)
            queue.push(TORVI_EVENT_CALL_STATE, i, TORVI_CALL_STATE_CALLING, 0, 0,
                       "call " + std::to_string(i));
        QCOMPARE(queue.size(), std::size_t(3));
        QCOMPARE(queue.dropped(), std::size_t(2));
        QCOMPARE(reports.size(), 2);
        QVERIFY2(reports[0].contains("dropped event type=2 id=3"), qPrintable(reports[0]));
        TorviEvent event{};
        for (int i = 0; i < 3; ++i) {
            QVERIFY(queue.pop(event));
            QCOMPARE(event.id, i);
        }
        QVERIFY(!queue.pop(event));
    }

    // Filled from several threads while another drains: nothing lost or doubled.
    void queueIsSafeAcrossThreads() {
        EventQueue queue(100000);
        std::vector<std::thread> producers;
        for (int t = 0; t < 4; ++t)
            producers.emplace_back([&queue, t] {
                for (int i = 0; i < 5000; ++i)
                    queue.push(1, t, i, 0, 0, "x");
            });
        std::vector<int> next(4, 0);
        int taken = 0;
        TorviEvent event{};
        while (taken < 20000) {
            if (queue.pop(event)) {
                QCOMPARE(event.state, next[std::size_t(event.id)]++); // per-thread order kept
                ++taken;
            }
        }
        for (auto &producer : producers)
            producer.join();
        QVERIFY(!queue.pop(event));
    }

    void textIsCutAtACharacterBoundary_data() {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<int>("size");
        QTest::addColumn<QByteArray>("expected");
        QTest::newRow("fits") << QByteArray("OK") << 8 << QByteArray("OK");
        QTest::newRow("fills the field exactly") << QByteArray("abcd") << 4 << QByteArray("abcd");
        QTest::newRow("cut before a two-byte letter") << QByteArray("abç") << 3 << QByteArray("ab");
    }
    void textIsCutAtACharacterBoundary() {
        QFETCH(QByteArray, text);
        QFETCH(int, size);
        QFETCH(QByteArray, expected);
        char field[16];
        std::memset(field, 'z', sizeof field);
        copyText(field, std::size_t(size), text.toStdString());
        QCOMPARE(QByteArray(field, int(qstrnlen(field, uint(size)))), expected);
    }

    void codecIds_data() {
        QTest::addColumn<QString>("mime");
        QTest::addColumn<int>("clock");
        QTest::addColumn<int>("channels");
        QTest::addColumn<QString>("id");
        QTest::newRow("opus") << "opus" << 48000 << 2 << "opus/48000/2";
        QTest::newRow("G722 is 16 kHz") << "G722" << 8000 << 1 << "G722/16000/1";
        QTest::newRow("PCMA") << "PCMA" << 8000 << 1 << "PCMA/8000/1";
        QTest::newRow("no channel count") << "GSM" << 8000 << 0 << "GSM/8000/1";
    }
    void codecIds() {
        QFETCH(QString, mime);
        QFETCH(int, clock);
        QFETCH(int, channels);
        QFETCH(QString, id);
        QCOMPARE(QString::fromStdString(codecId(mime.toStdString(), clock, channels)), id);
    }

    void offerOrderFollowsPriority() {
        const auto entries = initialPriorities({{"opus/48000/2", true},
                                                {"GSM/8000/1", false},
                                                {"PCMU/8000/1", true},
                                                {"PCMA/8000/1", true}});
        QCOMPARE(entries[0].priority, 250);
        QCOMPARE(entries[1].priority, 0);
        QCOMPARE(entries[2].priority, 249);
        std::vector<CodecEntry> changed = entries;
        changed[3].priority = 300; // PCMA first
        changed[0].priority = 249; // opus ties PCMU and keeps its place before it
        const auto order = offerOrder(changed);
        QCOMPARE(order, (std::vector<std::size_t>{3, 0, 2, 1}));
        QVERIFY(sameCodecId("pcma/8000/1", "PCMA/8000/1"));
        QVERIFY(!sameCodecId("PCMA/8000/1", "PCMA/8000/2"));
    }

    void passwordsNeverReachTheLog_data() {
        QTest::addColumn<QString>("line");
        QTest::addColumn<QString>("expected");
        QTest::newRow("once") << "auth with s3cret!"
                              << "auth with ***";
        QTest::newRow("twice") << "s3cret!s3cret!"
                               << "******";
        QTest::newRow("absent") << "nothing here"
                                << "nothing here";
    }
    void passwordsNeverReachTheLog() {
        QFETCH(QString, line);
        QFETCH(QString, expected);
        QCOMPARE(QString::fromStdString(LogSink::scrub(line.toStdString(), {"s3cret!", ""})),
                 expected);
    }
};

QTEST_GUILESS_MAIN(TestEngineParts)
#include "tst_engine_parts.moc"
