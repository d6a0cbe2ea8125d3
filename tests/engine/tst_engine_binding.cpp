// The program's binding (SipFfi) against the real engine, found by its bare
// file name on the library path as the program finds it.
#include "engine_codes.h"
#include "sip_ffi.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>

class TestEngineBinding : public QObject {
    Q_OBJECT

    static int threadCount() {
        return int(QDir(QStringLiteral("/proc/self/task"))
                       .entryList(QDir::Dirs | QDir::NoDotAndDotDot)
                       .size());
    }

private slots:
    // Whether lines may use TLS is known before the engine is started (the
    // account editor asks for the first line): the answer comes from the
    // library alone and starts nothing, no engine thread included.
    void knowsTlsBeforeItStarts() {
        SipFfi &ffi = SipFfi::instance();
        const int threads = threadCount();
        QVERIFY(threads > 0);
        QVERIFY(ffi.hasTls());
        QCOMPARE(threadCount(), threads);
        QVERIFY(ffi.drainEvents().isEmpty());
        QCOMPARE(ffi.setAudioDevices(-1, -1), EngineResult::notRunning);
    }

    void startsListsAndStops() {
        QTemporaryDir dir;
        SipFfi &ffi = SipFfi::instance();
        QCOMPARE(ffi.init(dir.filePath("sip.log")), 0);
        QVERIFY2(ffi.stackVersion().startsWith("liblinphone 5.1."), qPrintable(ffi.stackVersion()));
        QVERIFY(ffi.hasTls());

        QStringList ids;
        for (const Codec &codec : ffi.enumCodecs())
            ids << codec.id;
        QVERIFY2(ids.contains("G722/16000/1") && ids.contains("opus/48000/2"),
                 qPrintable(ids.join(", ")));

        QStringList speakers;
        for (const AudioDevice &device : ffi.enumAudioDevices())
            if (device.outputCount > 0)
                speakers << device.name;
        QVERIFY2(speakers.contains("Torvi-Speaker"), qPrintable(speakers.join(", ")));
        QCOMPARE(ffi.setAudioDevices(-1, -1), 0);
        QVERIFY(ffi.drainEvents().isEmpty());
        ffi.shutdown();
        QVERIFY(QFile::exists(dir.filePath("sip.log")));
        // Whole SIP messages are in it: the user's alone.
        QCOMPARE(QFileInfo(dir.filePath("sip.log")).permissions() & 0x0077,
                 QFileDevice::Permissions());
    }
};

QTEST_GUILESS_MAIN(TestEngineBinding)
#include "tst_engine_binding.moc"
