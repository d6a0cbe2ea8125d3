// The files behind a recording, without a call: the WAV file written as the
// call goes (and what a crash leaves in it), the copy from the recorder's
// raw file, and the private folders that engines which were killed leave.
#include "recording_writer.h"
#include "torvi_sip.h"
#include "wav_target.h"
#include "work_folder.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QtEndian>

#include <sys/file.h>
#include <sys/stat.h>
#include <utime.h>

#include <atomic>
#include <fcntl.h>
#include <unistd.h>

using namespace torvi;

namespace {

QByteArray le16(qint16 value) {
    QByteArray out(2, '\0');
    qToLittleEndian<qint16>(value, out.data());
    return out;
}
QByteArray le32(quint32 value) {
    QByteArray out(4, '\0');
    qToLittleEndian<quint32>(value, out.data());
    return out;
}

// A recording's header: mono 16-bit at rate, sizes as given.
QByteArray header(quint32 riffSize, quint32 dataSize, int rate = 16000) {
    return "RIFF" + le32(riffSize) + "WAVEfmt " + le32(16) + le16(1) + le16(1) + le32(rate) +
           le32(rate * 2) + le16(2) + le16(16) + "data" + le32(dataSize);
}

QByteArray samples(int count, int first = 0) {
    QByteArray out;
    for (int i = 0; i < count; ++i)
        out += le16(qint16(first + i));
    return out;
}

struct Read {
    bool sizesMatch = false; // RIFF and data sizes agree with the file
    QVector<qint16> samples;
};

// The file as a player reads it: the samples the data size counts.
Read readRecording(const QString &path) {
    QFile file(path);
    Read read;
    if (!file.open(QIODevice::ReadOnly))
        return read;
    const QByteArray all = file.readAll();
    if (all.size() < 44 || !all.startsWith("RIFF"))
        return read;
    const quint32 riff = qFromLittleEndian<quint32>(all.constData() + 4);
    const quint32 data = qFromLittleEndian<quint32>(all.constData() + 40);
    read.sizesMatch = riff == quint32(all.size() - 8) && data == quint32(all.size() - 44);
    for (qsizetype at = 44; at + 2 <= 44 + qsizetype(data) && at + 2 <= all.size(); at += 2)
        read.samples << qFromLittleEndian<qint16>(all.constData() + at);
    return read;
}

bool writeFile(const QString &path, const QByteArray &bytes) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

} // namespace

class TestEngineFiles : public QObject {
    Q_OBJECT

private slots:
    // What an existing file holds decides whether a recording is appended
    // to it; a recording that a crash cut short has its sizes repaired
    // first, and then takes the new samples after all it held.
    void targetOpens_data() {
        QTest::addColumn<QByteArray>("before");
        QTest::addColumn<int>("code");
        QTest::addColumn<int>("kept"); // samples before the appended ones
        const QByteArray ten = samples(10);
        QTest::newRow("new file") << QByteArray() << 0 << 0;
        QTest::newRow("complete recording") << header(36 + 20, 20) + ten << 0 << 10;
        QTest::newRow("sizes lag the samples (crash)") << header(36, 0) + ten << 0 << 10;
        QTest::newRow("half a sample at the end") << header(36 + 8, 8) + ten + "x" << 0 << 10;
        QTest::newRow("sizes count more than is there") << header(36 + 200, 200) + ten << 0 << 10;
        QTest::newRow("a tag after the samples")
            << header(36 + 20, 20) + ten + "LIST" + le32(4) + "INFO"
            << int(TORVI_RESULT_UNUSABLE_PATH) << -1;
        QTest::newRow("another rate")
            << header(36 + 20, 20, 8000) + ten << int(TORVI_RESULT_UNUSABLE_PATH) << -1;
        QTest::newRow("not a recording")
            << QByteArray("Bu bir kayıt değil.\n") << int(TORVI_RESULT_UNUSABLE_PATH) << -1;
    }
    void targetOpens() {
        QFETCH(QByteArray, before);
        QFETCH(int, code);
        QFETCH(int, kept);
        QTemporaryDir dir;
        const QString path = dir.filePath("kayit.wav");
        if (!before.isEmpty())
            QVERIFY(writeFile(path, before));

        WavTarget target;
        QCOMPARE(target.open(path.toStdString()), code);
        if (code != 0) {
            QFile file(path);
            QVERIFY(file.open(QIODevice::ReadOnly));
            QCOMPARE(file.readAll(), before); // left as it was
            return;
        }
        const Read opened = readRecording(path);
        QVERIFY(opened.sizesMatch); // a player reads all of it, before any append
        QCOMPARE(opened.samples.size(), kept);

        std::vector<std::int16_t> more{100, 101, 102};
        QVERIFY(target.append(more));
        // Complete after every append, with nothing to close.
        const Read appended = readRecording(path);
        QVERIFY(appended.sizesMatch);
        QCOMPARE(appended.samples.size(), kept + 3);
        for (int i = 0; i < kept; ++i)
            QCOMPARE(appended.samples[i], qint16(i));
        QCOMPARE(appended.samples.mid(kept), (QVector<qint16>{100, 101, 102}));
        target.close();
        QCOMPARE(readRecording(path).samples.size(), kept + 3);
    }

    // The recorder's raw file is copied while it grows, converted to 16 kHz
    // mono: the recording holds most of what was written within a second,
    // is complete when the writer says it is done, and the raw file goes
    // when it is discarded.
    void writerCopiesAsTheCallGoes_data() {
        QTest::addColumn<int>("rate");
        QTest::addColumn<int>("channels");
        QTest::newRow("16 kHz") << 16000 << 1;
        QTest::newRow("48 kHz") << 48000 << 1;
        QTest::newRow("8 kHz") << 8000 << 1;
        QTest::newRow("8 kHz, two channels") << 8000 << 2;
    }
    void writerCopiesAsTheCallGoes() {
        QFETCH(int, rate);
        QFETCH(int, channels);
        QTemporaryDir dir;
        const QString source = dir.filePath("call-3.wav");
        const QString target = dir.filePath("kayit.wav");
        QVERIFY(writeFile(source, QByteArray(44, '\0')));

        std::atomic<int> doneCode{1};
        std::string donePath;
        std::atomic<int> doneCall{-1};
        RecordingWriter writer([&](int callId, int code, const std::string &path) {
            donePath = path;
            doneCode = code;
            doneCall = callId;
        });
        RecordingWriter::Source from;
        from.callId = 3;
        from.path = source.toStdString();
        from.offset = 44;
        from.rate = rate;
        from.channels = channels;
        QCOMPARE(writer.begin(target.toStdString(), from), 0);
        QVERIFY(writer.running());

        // 1.5 s written in steps of a tenth, as the recorder does: a ramp on
        // the first channel (and its value plus 1000 on the second).
        QFile raw(source);
        QVERIFY(raw.open(QIODevice::Append));
        const int step = rate / 10;
        int written = 0;
        int seenAfterOneSecond = -1;
        for (int tenth = 0; tenth < 15; ++tenth) {
            QByteArray bytes;
            for (int i = 0; i < step; ++i) {
                const qint16 value = qint16((written + i) % 20000);
                bytes += le16(value);
                if (channels == 2)
                    bytes += le16(qint16(value + 1000));
            }
            raw.write(bytes);
            raw.flush();
            written += step;
            QTest::qWait(100);
            if (tenth == 10) {
                const Read partial = readRecording(target);
                QVERIFY(partial.sizesMatch);
                seenAfterOneSecond = int(partial.samples.size());
            }
        }
        // Copied at least every half second: most of the first second is in.
        QVERIFY2(seenAfterOneSecond >= 16000 / 2, qPrintable(QString::number(seenAfterOneSecond)));

        writer.finish();
        QVERIFY(!writer.running());
        QTRY_COMPARE(doneCall.load(), 3);
        QCOMPARE(doneCode.load(), 0);
        QCOMPARE(QString::fromStdString(donePath), target);
        const Read done = readRecording(target);
        QVERIFY(done.sizesMatch);
        const int expected = int(qint64(written) * 16000 / rate);
        QVERIFY2(std::abs(done.samples.size() - expected) <= 2,
                 qPrintable(QStringLiteral("%1 of %2").arg(done.samples.size()).arg(expected)));
        // The ramp survives the conversion: in order, nothing doubled or lost.
        const double perSample = double(rate) / 16000;
        const double offset = channels == 2 ? 500 : 0; // both channels mixed
        for (int i : {1, 100, 5000, expected / 2}) {
            const double want = std::fmod(i * perSample, 20000) + offset;
            QVERIFY2(
                std::abs(done.samples[i] - want) <= perSample + 1,
                qPrintable(
                    QStringLiteral("sample %1: %2, not %3").arg(i).arg(done.samples[i]).arg(want)));
        }

        QVERIFY(QFile::exists(source));
        writer.discardSource(source.toStdString());
        QVERIFY(!QFile::exists(source));
    }

    // A new recording waits for the last one's file to be closed: both
    // parts are in one file, one after the other.
    void aRecordingRightAfterAnother() {
        QTemporaryDir dir;
        const QString source = dir.filePath("call-0.wav");
        const QString target = dir.filePath("kayit.wav");
        QVERIFY(writeFile(source, QByteArray(44, '\0') + samples(1600)));
        std::atomic<int> done{0};
        RecordingWriter writer([&](int, int, const std::string &) { ++done; });
        RecordingWriter::Source from;
        from.path = source.toStdString();
        from.offset = 44;
        from.rate = 16000;
        QCOMPARE(writer.begin(target.toStdString(), from), 0);
        writer.finish();
        from.offset = 44 + 3200;
        QCOMPARE(writer.begin(target.toStdString(), from), 0);
        QCOMPARE(done.load(), 1); // the first was closed before the second began
        {
            QFile raw(source);
            QVERIFY(raw.open(QIODevice::Append));
            raw.write(samples(800, 5000));
        }
        writer.finish();
        QTRY_COMPARE(done.load(), 2);
        const Read both = readRecording(target);
        QVERIFY(both.sizesMatch);
        QCOMPARE(both.samples.size(), 2400);
        QCOMPARE(both.samples[1599], qint16(1599));
        QCOMPARE(both.samples[1600], qint16(5000));
    }

    // A starting engine removes the folders of engines that are gone, and
    // nothing else: not a running engine's, not a folder that is being set
    // up, not a link, not another program's.
    void leftoversOfStoppedEngines() {
        QTemporaryDir base;
        const auto at = [&](const QString &name) {
            return base.filePath(name);
        };
        // Killed: its lock file is there and nobody holds it.
        QVERIFY(QDir().mkpath(at("torvi-sip-killed1")));
        QVERIFY(writeFile(at("torvi-sip-killed1/engine.lock"), {}));
        QVERIFY(writeFile(at("torvi-sip-killed1/call-0.wav"), QByteArray(4096, 'a')));
        // From before the lock, untouched for two hours.
        QVERIFY(QDir().mkpath(at("torvi-sip-oldstyle")));
        const time_t old = time(nullptr) - 2 * 3600;
        const utimbuf times{old, old};
        QVERIFY(::utime(at("torvi-sip-oldstyle").toUtf8().constData(), &times) == 0);
        // Just made by an engine that has not locked it yet.
        QVERIFY(QDir().mkpath(at("torvi-sip-starting")));
        // Running: another engine holds its lock.
        WorkFolder running;
        QVERIFY(running.create(base.path().toStdString()));
        // Not ours to touch.
        QVERIFY(QDir().mkpath(at("other-program")));
        QVERIFY(QDir().mkpath(at("target")));
        QVERIFY(writeFile(at("target/engine.lock"), {}));
        QVERIFY(QFile::link(at("target"), at("torvi-sip-link")));
        QStringList expected{"other-program", "target", "torvi-sip-link", "torvi-sip-starting"};
        if (::geteuid() == 0) {
            // Another user's, killed as well: only root can make one.
            QVERIFY(QDir().mkpath(at("torvi-sip-foreign")));
            QVERIFY(writeFile(at("torvi-sip-foreign/engine.lock"), {}));
            QVERIFY(::chown(at("torvi-sip-foreign").toUtf8().constData(), 65534, 65534) == 0);
            expected << "torvi-sip-foreign";
            expected.sort();
        }

        WorkFolder mine;
        QVERIFY(mine.create(base.path().toStdString()));
        QStringList left =
            QDir(base.path())
                .entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::System); // links too
        left.removeOne(QFileInfo(QString::fromStdString(running.path())).fileName());
        left.removeOne(QFileInfo(QString::fromStdString(mine.path())).fileName());
        left.sort();
        QCOMPARE(left, expected);
        QVERIFY(QFile::exists(at("target/engine.lock")));

        // Once the running one stops, its folder is gone with it.
        const QString runningPath = QString::fromStdString(running.path());
        running.remove();
        QVERIFY(!QFileInfo::exists(runningPath));
    }
};

QTEST_GUILESS_MAIN(TestEngineFiles)
#include "tst_engine_files.moc"
