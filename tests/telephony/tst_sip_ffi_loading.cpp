// Loading the engine library: a missing file or a missing export fails with
// the platform's message, keeps no binding, and the next start of the engine
// opens the library again. The test owns the one folder on its library
// search path and puts different files there between attempts.
#include "fake_engine_client.h"
#include "service_access.h"
#include "sip_ffi.h"
#include "test_support.h"

#include <QDir>
#include <QFile>
#include <QTest>

class TestSipFfiLoading : public QObject {
    Q_OBJECT

private:
    ThrowawayHome home;

    static void placeEngine(const QString &source) {
        QDir().mkpath(QStringLiteral(LOADING_DIR));
        const QString target = QStringLiteral(LOADING_DIR "/libtorvi_sip.so");
        // Remove first: a library file that was mapped must not be rewritten in place.
        QFile::remove(target);
        if (!source.isEmpty())
            QVERIFY(QFile::copy(source, target));
    }

private slots:
    void missingLibraryThenMissingExportThenSuccess() {
        placeEngine(QString());

        SipService service;
        QVERIFY(!QCoro::waitFor(service.ensureEngine()));
        QVERIFY2(service.lastError().startsWith(QStringLiteral("Ses motoru yüklenemedi: ")),
                 qPrintable(service.lastError()));
        QVERIFY2(service.lastError().contains(QStringLiteral("libtorvi_sip.so")),
                 qPrintable(service.lastError()));
        QVERIFY(ServiceAccess::ffi(service) == nullptr);
        QVERIFY(!ServiceAccess::pollTimer(service));

        // The library is there now but lacks an export it never calls.
        placeEngine(QStringLiteral(BROKEN_ENGINE));
        QVERIFY(!QCoro::waitFor(service.ensureEngine()));
        QVERIFY2(service.lastError().contains(QStringLiteral("torvi_play_sound_stop")),
                 qPrintable(service.lastError()));
        QVERIFY_THROWS_EXCEPTION(SipFfiError, SipFfi::instance());

        // A complete library: the same service starts the engine this time.
        placeEngine(QStringLiteral(GOOD_ENGINE));
        QVERIFY(QCoro::waitFor(service.ensureEngine()));
        QVERIFY(ServiceAccess::ffi(service) == &SipFfi::instance());
        QVERIFY(ServiceAccess::pollTimer(service) && ServiceAccess::pollTimer(service)->isActive());
        QCOMPARE(FakeEngine::get().callsOf("torvi_init").size(), 1);
    }

    void cleanupTestCase() { placeEngine(QString()); }
};

QTEST_GUILESS_MAIN(TestSipFfiLoading)
#include "tst_sip_ffi_loading.moc"
