// Call recording through the engine's C interface against a sipp callee:
// the WAV file it writes (format, length, the tone that went into our
// microphone), appending to an existing recording, and every failure code,
// with real failing folders (missing, read-only mount, full filesystem).
#include "engine_peers.h"

#include <QFileInfo>
#include <QTemporaryDir>

#include <sys/mount.h>
#include <unistd.h>

using namespace peers;

namespace {

// A filesystem mounted by the test on a folder of its own, unmounted at the end.
class Mount {
public:
    // kind "ro": a read-only bind mount of an empty folder (refuses root as
    // well); "full": a 64 KiB tmpfs filled to the last byte.
    Mount(const QString &where, const QString &kind) : path(where) {
        QDir().mkpath(path);
        if (kind == "ro") {
            ok = ::mount(path.toUtf8().constData(), path.toUtf8().constData(), nullptr, MS_BIND,
                         nullptr) == 0 &&
                 ::mount(nullptr, path.toUtf8().constData(), nullptr,
                         MS_BIND | MS_REMOUNT | MS_RDONLY, nullptr) == 0;
        } else {
            ok = ::mount("tmpfs", path.toUtf8().constData(), "tmpfs", 0, "size=64k") == 0;
            if (ok) {
                QFile filler(path + "/filler");
                filler.open(QIODevice::WriteOnly);
                const QByteArray block(4096, 'x');
                while (filler.write(block) == block.size()) {
                }
                filler.close();
                // Whatever a short write left over.
                QFile tail(path + "/tail");
                tail.open(QIODevice::WriteOnly);
                while (tail.write("x", 1) == 1 && tail.flush()) {
                }
            }
        }
    }
    ~Mount() {
        if (ok)
            ::umount2(path.toUtf8().constData(), MNT_DETACH);
    }
    QString path;
    bool ok = false;
};

} // namespace

class TestEngineRecording : public QObject {
    Q_OBJECT

    QTemporaryDir work;
    Driver engine;
    int account = -1;

    // A call answered by sipp; its id, or -1.
    int connectedCall(Sipp &peer, int port) {
        Q_UNUSED(peer);
        const int call = torvi_make_call(account, callee(port).toUtf8().constData());
        if (call < 0 || !engine.waitCallState(call, TORVI_CALL_STATE_CONFIRMED))
            return -1;
        return call;
    }

    // Waits for the engine's word that the recording of call to path is
    // complete.
    bool saved(int call, const QString &path) {
        const auto done = engine.takeRecordingDone(call);
        return done && done->state == TORVI_RECORDING_SAVED && done->code == 0 &&
               done->text == path;
    }

private slots:
    void initTestCase() {
        QVERIFY(!env("TORVI_TEST_REGISTRAR").isEmpty()); // run through with-peers.sh
        const QString log = env("TORVI_TEST_KEEP_LOG").isEmpty() ? work.filePath("sip.log")
                                                                 : env("TORVI_TEST_KEEP_LOG");
        QCOMPARE(torvi_init(4, log.toUtf8().constData()), TORVI_RESULT_OK);
        account = engine.registerAccount();
        QVERIFY(account >= 0);
        // G.722 is offered too (last), so that a callee can pick it.
        QCOMPARE(torvi_set_codec_priority("G722/16000/1", 1), TORVI_RESULT_OK);
    }

    void init() { engine.seen.clear(); }

    // A tone played into our microphone ends up in the recording; the file
    // is mono 16-bit 16 kHz with a header that gives its real length (sox
    // reads the same duration), and a second recording of the call to the
    // same path is appended: the file grows and keeps the first part.
    // The call's codec sets the rate liblinphone records at (8, 16 or 48 kHz,
    // one or two channels); the file is the same for all of them.
    void recordsBothTimesIntoOneValidFile_data() {
        QTest::addColumn<QByteArray>("payload");
        QTest::addColumn<QByteArray>("rtpmap");
        QTest::newRow("PCMA") << QByteArray("8") << QByteArray("PCMA/8000");
        QTest::newRow("G722") << QByteArray("9") << QByteArray("G722/8000");
        QTest::newRow("speex 16 kHz") << QByteArray("97") << QByteArray("speex/16000");
        QTest::newRow("opus") << QByteArray("96") << QByteArray("opus/48000/2");
    }
    void recordsBothTimesIntoOneValidFile() {
        QFETCH(QByteArray, payload);
        QFETCH(QByteArray, rtpmap);
        const QString tone = makeTone(work.path(), 1000, 8);
        QVERIFY(!tone.isEmpty());
        const int port = nextPeerPort();
        Sipp peer("uas_answer_codec.xml", port, {{"PT", payload}, {"RTPMAP", rtpmap}});
        const int call = connectedCall(peer, port);
        QVERIFY(call >= 0);
        QProcess player;
        playIntoMicrophone(player, tone);
        QTest::qWait(500);

        const QString path = work.filePath(QStringLiteral("kayit-%1.wav").arg(port));
        QCOMPARE(torvi_is_recording(), 0);
        QCOMPARE(torvi_record_start(call, path.toUtf8().constData()), TORVI_RESULT_OK);
        QCOMPARE(torvi_is_recording(), 1);
        QTest::qWait(2000);
        QCOMPARE(torvi_record_stop(), TORVI_RESULT_OK);
        QCOMPARE(torvi_is_recording(), 0);
        QVERIFY(saved(call, path));

        const Wav first = readWav(path);
        QCOMPARE(first.rate, 16000);
        QCOMPARE(first.channels, 1);
        QCOMPARE(first.bits, 16);
        const double firstSeconds = double(first.samples.size()) / first.rate;
        // About the 2 seconds recorded (a loaded machine loses some audio);
        // a wrong rate conversion would move the tone off 1000 Hz.
        qInfo("first recording: %.2f s", firstSeconds);
        QVERIFY2(firstSeconds > 0.8 && firstSeconds < 2.6,
                 qPrintable(QString::number(firstSeconds)));
        QVERIFY2(hasTone(first, 1000),
                 qPrintable(QString::number(toneLevel(first.samples, 16000, 1000))));

        QProcess sox;
        sox.start("soxi", {"-D", path});
        QVERIFY(sox.waitForFinished(10000));
        QCOMPARE(sox.exitCode(), 0);
        const double soxSeconds = sox.readAllStandardOutput().trimmed().toDouble();
        QVERIFY2(std::abs(soxSeconds - firstSeconds) < 0.01,
                 qPrintable(QString::number(soxSeconds)));

        // Again, after a pause in which nothing is recorded.
        QTest::qWait(1000);
        QCOMPARE(torvi_record_start(call, path.toUtf8().constData()), TORVI_RESULT_OK);
        QTest::qWait(1500);
        // The call ends while recording: the file is finished all the same.
        QCOMPARE(torvi_hangup(call), TORVI_RESULT_OK);
        QVERIFY(engine.waitCallState(call, TORVI_CALL_STATE_DISCONNECTED));
        QCOMPARE(torvi_is_recording(), 0);
        torvi_record_stop(); // harmless now
        QVERIFY(saved(call, path));
        QVERIFY(peer.finished());
        player.kill();
        player.waitForFinished();

        const Wav both = readWav(path);
        QCOMPARE(both.rate, 16000);
        const double bothSeconds = double(both.samples.size()) / both.rate;
        QVERIFY2(bothSeconds > firstSeconds + 0.5 && bothSeconds < firstSeconds + 2.2,
                 qPrintable(QStringLiteral("%1 then %2").arg(firstSeconds).arg(bothSeconds)));
        QCOMPARE(both.samples.mid(0, first.samples.size()), first.samples);
        const QRegularExpression offered("m=audio \\d+ RTP/AVP[ 0-9]* " + payload + "[ \r\n]");
        QVERIFY2(offered.match(peer.received("INVITE").value(0)).hasMatch(),
                 "the codec was offered");
        const Wav appended{16000, 1, 16, both.samples.mid(first.samples.size())};
        QVERIFY(hasTone(appended, 1000));
    }

    // Both directions in one file: baresip's tone (what we hear) and the
    // tone played into our microphone (what we say).
    void bothDirectionsAreMixed() {
        const QString tone = makeTone(work.path(), 1000, 6);
        QVERIFY(!tone.isEmpty());
        const int port = nextPeerPort();
        Baresip phone(port, 440);
        const int call = torvi_make_call(account, callee(port, "peer").toUtf8().constData());
        QVERIFY(call >= 0);
        QVERIFY(engine.waitCallState(call, TORVI_CALL_STATE_CONFIRMED));
        QProcess player;
        playIntoMicrophone(player, tone);
        QTest::qWait(800);
        const QString path = work.filePath("iki-yon.wav");
        QCOMPARE(torvi_record_start(call, path.toUtf8().constData()), TORVI_RESULT_OK);
        QTest::qWait(2500);
        torvi_record_stop();
        QVERIFY(saved(call, path));
        QCOMPARE(torvi_hangup(call), TORVI_RESULT_OK);
        QVERIFY(engine.waitCallState(call, TORVI_CALL_STATE_DISCONNECTED));
        player.kill();
        player.waitForFinished();
        const Wav wav = readWav(path);
        QCOMPARE(wav.rate, 16000);
        QVERIFY2(hasTone(wav, 440),
                 qPrintable(QString::number(toneLevel(wav.samples, 16000, 440))));
        QVERIFY2(hasTone(wav, 1000),
                 qPrintable(QString::number(toneLevel(wav.samples, 16000, 1000))));
    }

    // Hold and resume renegotiate the call's audio (and may restart its
    // stream); a recording started at the resume, or running through the
    // hold, still holds the peer's tone from after the resume.
    void recordsAfterResume_data() {
        QTest::addColumn<bool>("startBeforeHold");
        QTest::addColumn<int>("waitAfterResume"); // ms before record_start
        QTest::newRow("started at the resume") << false << 0;
        QTest::newRow("started as the resume completes") << false << 150;
        QTest::newRow("started before the hold") << true << 0;
    }
    void recordsAfterResume() {
        QFETCH(bool, startBeforeHold);
        QFETCH(int, waitAfterResume);
        const int port = nextPeerPort();
        Baresip phone(port, 440);
        const int call = torvi_make_call(account, callee(port, "peer").toUtf8().constData());
        QVERIFY(call >= 0);
        QVERIFY(engine.waitCallState(call, TORVI_CALL_STATE_CONFIRMED));
        QTest::qWait(800);
        const QString path = work.filePath(QStringLiteral("beklet-%1.wav").arg(port));
        if (startBeforeHold) {
            QCOMPARE(torvi_record_start(call, path.toUtf8().constData()), TORVI_RESULT_OK);
            QTest::qWait(1000);
        }
        QCOMPARE(torvi_set_hold(call, 1), TORVI_RESULT_OK);
        QTest::qWait(1500);
        QCOMPARE(torvi_set_hold(call, 0), TORVI_RESULT_OK);
        if (!startBeforeHold) {
            QTest::qWait(waitAfterResume);
            QCOMPARE(torvi_record_start(call, path.toUtf8().constData()), TORVI_RESULT_OK);
        }
        QTest::qWait(2500);
        QCOMPARE(torvi_record_stop(), TORVI_RESULT_OK);
        QVERIFY(saved(call, path));
        QCOMPARE(torvi_hangup(call), TORVI_RESULT_OK);
        QVERIFY(engine.waitCallState(call, TORVI_CALL_STATE_DISCONNECTED));

        const Wav wav = readWav(path);
        QCOMPARE(wav.rate, 16000);
        const double seconds = double(wav.samples.size()) / wav.rate;
        qInfo("recorded %.2f s", seconds);
        // Whatever came before the resume (and a hold that was recorded as
        // silence) is at the start; the last second is from after it.
        QVERIFY2(seconds > (startBeforeHold ? 2.6 : 1.5), qPrintable(QString::number(seconds)));
        const qsizetype second = wav.rate;
        const double at = toneLevel(wav.samples, wav.rate, 440, wav.samples.size() - second);
        const double off =
            toneLevel(wav.samples, wav.rate, 440 * 1.37 + 50, wav.samples.size() - second);
        QVERIFY2(at > 0.002 && at > 5 * off,
                 qPrintable(QStringLiteral("440 Hz %1, off %2").arg(at).arg(off)));
    }

    // A program killed six seconds into a recorded call: its recording is a
    // file that sox reads, with the far end's tone in at least four of its
    // seconds, and the audio it left in its temporary folder is gone after
    // the next start.
    void survivesAKill() {
        QTemporaryDir temp; // the killed program's temporary folder
        QVERIFY(temp.isValid());
        const int port = nextPeerPort();
        Baresip phone(port, 440);
        const QString path = work.filePath("oldurulen.wav");
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("TMPDIR", temp.path());
        QProcess child;
        child.setProcessEnvironment(environment);
        child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        child.start(RECORD_UNTIL_KILLED, {callee(port, "peer"), path});
        QVERIFY(child.waitForStarted());
        QByteArray said;
        QElapsedTimer waited;
        waited.start();
        while (!said.contains("recording") && waited.elapsed() < 30000 &&
               child.state() == QProcess::Running) {
            child.waitForReadyRead(200);
            said += child.readAllStandardOutput();
        }
        QVERIFY2(said.contains("recording"), said.constData());
        QTest::qWait(6000);
        child.kill();
        QVERIFY(child.waitForFinished(5000));
        QCOMPARE(child.exitStatus(), QProcess::CrashExit);

        QProcess sox;
        sox.start("sox", {path, "-n", "stat"});
        QVERIFY(sox.waitForFinished(10000));
        const QString stat = QString::fromUtf8(sox.readAllStandardError());
        QVERIFY2(sox.exitCode() == 0, qPrintable(stat));
        const QRegularExpression length("Length \\(seconds\\):\\s+([0-9.]+)");
        const double soxSeconds = length.match(stat).captured(1).toDouble();
        qInfo("sox reads %.2f s", soxSeconds);
        QVERIFY2(soxSeconds >= 4.0, qPrintable(stat));
        const Wav wav = readWav(path);
        QCOMPARE(wav.rate, 16000);
        int toneSeconds = 0;
        for (qsizetype at = 0; at + wav.rate <= wav.samples.size(); at += wav.rate) {
            const double tone = toneLevel(wav.samples, wav.rate, 440, at, wav.rate);
            const double off = toneLevel(wav.samples, wav.rate, 440 * 1.37 + 50, at, wav.rate);
            toneSeconds += tone > 0.002 && tone > 5 * off ? 1 : 0;
        }
        QVERIFY2(toneSeconds >= 4, qPrintable(QString::number(toneSeconds)));

        const auto leftovers = [&] {
            return QDir(temp.path()).entryList({"torvi-sip-*"}, QDir::Dirs | QDir::Hidden);
        };
        QCOMPARE(leftovers().size(), 1);
        QProcess next;
        next.setProcessEnvironment(environment);
        next.start(RECORD_UNTIL_KILLED, {"--start"});
        QVERIFY(next.waitForFinished(30000));
        QCOMPARE(next.exitCode(), 0);
        QVERIFY2(leftovers().isEmpty(), qPrintable(leftovers().join(' ')));
    }

    // The codes of torvi_record_start, each with what makes it; the failing
    // file systems are real ones.
    void failureCodes_data() {
        QTest::addColumn<QString>("where"); // path below the test's folder
        QTest::addColumn<QString>("setup");
        QTest::addColumn<int>("code");
        QTest::newRow("folder missing") << "yok/klasor/a.wav"
                                        << "" << -(TORVI_RESULT_WRITE_ERROR_BASE + 3);
        QTest::newRow("read-only folder") << "salt-okunur/a.wav"
                                          << "ro" << -(TORVI_RESULT_WRITE_ERROR_BASE + 5);
        QTest::newRow("disk full") << "dolu/a.wav"
                                   << "full" << -(TORVI_RESULT_WRITE_ERROR_BASE + 112);
        QTest::newRow("path is a folder") << "bir-klasor"
                                          << "dir" << TORVI_RESULT_UNUSABLE_PATH;
        QTest::newRow("relative path")
            << "" /* see below */ << "relative" << TORVI_RESULT_UNUSABLE_PATH;
        QTest::newRow("empty path") << ""
                                    << "empty" << TORVI_RESULT_UNUSABLE_PATH;
        QTest::newRow("existing other file") << "notlar.wav"
                                             << "other" << TORVI_RESULT_UNUSABLE_PATH;
        QTest::newRow("dangling link") << "kirik-bag.wav"
                                       << "dangling" << -(TORVI_RESULT_WRITE_ERROR_BASE + 2);
    }
    void failureCodes() {
        QFETCH(QString, where);
        QFETCH(QString, setup);
        QFETCH(int, code);
        QString path = work.filePath(where);
        std::optional<Mount> mount;
        QByteArray before;
        if (setup == "ro" || setup == "full") {
            mount.emplace(QFileInfo(path).path(), setup);
            QVERIFY2(mount->ok, "the test could not mount its file system");
        } else if (setup == "dir") {
            QVERIFY(QDir().mkpath(path));
        } else if (setup == "relative") {
            path = "goreli/a.wav";
        } else if (setup == "empty") {
            path.clear();
        } else if (setup == "other") {
            QFile other(path);
            QVERIFY(other.open(QIODevice::WriteOnly));
            before = "Bu bir kayıt değil, kaybolmamalı.\n";
            other.write(before);
        } else if (setup == "dangling") {
            QVERIFY(QFile::link(work.filePath("hic-olmayan/hedef.wav"), path));
        }

        const int port = nextPeerPort();
        Sipp peer("uas_answer.xml", port);
        const int call = connectedCall(peer, port);
        QVERIFY(call >= 0);
        QCOMPARE(torvi_record_start(call, path.toUtf8().constData()), code);
        QCOMPARE(torvi_is_recording(), 0);
        if (setup == "other") {
            QFile other(path);
            QVERIFY(other.open(QIODevice::ReadOnly));
            QCOMPARE(other.readAll(), before); // what it held is kept
        }
        if (setup == "full" || setup == "ro")
            QVERIFY(!QFile::exists(path)); // no stub left behind
        // A failed start leaves the recorder free for the next one.
        const QString good = work.filePath(QStringLiteral("sonra-%1.wav").arg(port));
        QCOMPARE(torvi_record_start(call, good.toUtf8().constData()), TORVI_RESULT_OK);
        QTest::qWait(300);
        torvi_record_stop();
        QVERIFY(saved(call, good));
        QCOMPARE(readWav(good).rate, 16000);
        QCOMPARE(torvi_hangup(call), TORVI_RESULT_OK);
        QVERIFY(engine.waitCallState(call, TORVI_CALL_STATE_DISCONNECTED));
        QVERIFY(peer.finished());
    }

    // -2 while a recording runs (also for another call), -3 for a call that
    // is not connected: still ringing, or unknown.
    void busyAndNotConnected() {
        const int port = nextPeerPort();
        Sipp answering("uas_answer.xml", port);
        const int call = connectedCall(answering, port);
        QVERIFY(call >= 0);
        const int ringPort = nextPeerPort();
        Sipp ringing("uas_ring.xml", ringPort);
        const int early = torvi_make_call(account, callee(ringPort).toUtf8().constData());
        QVERIFY(early >= 0);
        QVERIFY(engine.waitCallState(early, TORVI_CALL_STATE_EARLY));

        const QString path = work.filePath("mesgul.wav");
        const QString other = work.filePath("ikinci.wav");
        QCOMPARE(torvi_record_start(early, other.toUtf8().constData()),
                 TORVI_RESULT_CALL_NOT_CONNECTED);
        QCOMPARE(torvi_record_start(9999, other.toUtf8().constData()),
                 TORVI_RESULT_CALL_NOT_CONNECTED);
        QVERIFY(!QFile::exists(other));
        QCOMPARE(torvi_record_start(call, path.toUtf8().constData()), TORVI_RESULT_OK);
        QCOMPARE(torvi_record_start(call, path.toUtf8().constData()),
                 TORVI_RESULT_RECORDING_RUNNING);
        QCOMPARE(torvi_record_start(call, other.toUtf8().constData()),
                 TORVI_RESULT_RECORDING_RUNNING);
        QCOMPARE(torvi_is_recording(), 1);
        QTest::qWait(500);
        torvi_record_stop();
        QCOMPARE(torvi_is_recording(), 0);
        QVERIFY(saved(call, path));
        QVERIFY(readWav(path).samples.size() > 0);

        QCOMPARE(torvi_hangup(early), TORVI_RESULT_OK);
        QCOMPARE(torvi_hangup(call), TORVI_RESULT_OK);
        QVERIFY(engine.waitCallState(early, TORVI_CALL_STATE_DISCONNECTED));
        QVERIFY(engine.waitCallState(call, TORVI_CALL_STATE_DISCONNECTED));
        QVERIFY(answering.finished());
        QVERIFY(ringing.finished());
    }

    void cleanupTestCase() { torvi_shutdown(); }
};

QTEST_GUILESS_MAIN(TestEngineRecording)
#include "tst_engine_recording.moc"
