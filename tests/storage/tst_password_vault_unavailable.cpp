// Without any Secret Service the vault fails closed: nothing is written, each
// failure is one console line, and passwords live in memory for the run.
#include "fake_engine_client.h"
#include "service_access.h"
#include "sip_ffi.h"
#include "test_support.h"

#include <QFile>
#include <QTest>

class TestPasswordVaultUnavailable : public QObject {
    Q_OBJECT

private:
    ThrowawayHome home;

private slots:
    void initTestCase() { SipFfi::instance(); }

    void storingFailsWithoutWriting() {
        Preferences preferences;
        PasswordVault store(preferences);
        LogCapture log;
        QVERIFY(!QCoro::waitFor(store.setPassword("u1", "gizli")));
        QVERIFY(!preferences.contains("sip_pw_u1"));
        QCOMPARE(log.lines.size(), 1);
        QVERIFY2(log.lines[0].startsWith("Şifre kaydedilemedi (u1): Secret Service unavailable"),
                 qPrintable(log.lines[0]));
        QVERIFY(!log.lines[0].contains("gizli"));

        // A value stored on another day cannot be read now: it is there,
        // unread, not an empty password.
        preferences.setText("sip_pw_u1", "AQIDBAUGBwgJCgsMDQ4PEBESExQVFhcYGRobHB0=");
        log.lines.clear();
        QCOMPARE(QCoro::waitFor(store.getPassword("u1")), std::optional<QString>());
        QCOMPARE(log.lines.size(), 1);
        QVERIFY(log.lines[0].startsWith("Şifre çözülemedi (u1): Secret Service unavailable"));
    }

    void passwordInStoredListIsNotStrippedWhenTheVaultFails() {
        const QString listText = QStringLiteral(
            R"([{"uid":"k1","domain":"pbx.example.com","user":"1001","password":"eski-şifre"}])");
        {
            Preferences preferences;
            preferences.setText("accounts", listText);
        }
        SipService service;
        QCoro::waitFor(service.loadAccounts());
        QCOMPARE(service.accounts().size(), 1);
        QCOMPARE(service.accounts()[0].password, QStringLiteral("eski-şifre")); // for this run
        // The stored list stays as it was: the vault could not take the password.
        QCOMPARE(ServiceAccess::preferences(service).text("accounts"),
                 std::optional<QString>(listText));
        QVERIFY(!ServiceAccess::preferences(service).contains("sip_pw_k1"));
        // The line is still registered with the password it has.
        QCOMPARE(
            FakeEngine::get().callsOf("torvi_account_add"),
            QStringList{R"(torvi_account_add("pbx.example.com","1001","eski-şifre","","udp",0))"});
    }
};

QTEST_GUILESS_MAIN(TestPasswordVaultUnavailable)
#include "tst_password_vault_unavailable.moc"
