// The password vault against a real Secret Service (a private gnome-keyring):
// round trips, the stored form, and values that must not decrypt.
#include "password_vault.h"
#include "preferences.h"
#include "test_support.h"
#include "vault_cipher.h"

#include <QFile>
#include <QTest>

// Stores passwords through the vault and checks both ends: what getPassword gives back, and what
// lies under sip_pw_<uid> in the preferences and on disk. Each slot starts with new Preferences
// and a new PasswordVault but shares the home, so entries left by one slot can still be there for
// the next, and the slots use uids of their own. The vault calls are coroutines, run to their end
// by QCoro::waitFor. The last slot goes below the vault and calls VaultCipher directly.
class TestPasswordVault : public QObject {
    Q_OBJECT

private:
    // Declared first, so it is built before the two objects below and destroyed after them.
    ThrowawayHome home;
    std::unique_ptr<Preferences> preferences;
    std::unique_ptr<PasswordVault> store;

    QByteArray storeFileBytes() {
        QFile f(preferences->fileName());
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

private slots:
    // QTest calls this before every slot and every data row. The preferences come first because
    // the vault is constructed from a reference to them.
    void init() {
        preferences = std::make_unique<Preferences>();
        store = std::make_unique<PasswordVault>(*preferences);
    }

    void passwordsRoundTrip_data() {
        QTest::addColumn<QString>("password");
        QTest::newRow("ascii") << "s3cret!";
        QTest::newRow("turkish letters") << "ğüşıöç-ĞÜŞİÖÇ";
        QTest::newRow("spaces kept") << "  with spaces  ";
        // 300 letters of two UTF-8 bytes each, so 600 bytes to seal.
        QTest::newRow("long") << QString(300, QChar(u'ş'));
    }

    void passwordsRoundTrip() {
        QFETCH(QString, password);
        // Capturing starts before the first vault call, so the check at the end covers storing and
        // reading alike.
        LogCapture log;
        QVERIFY(QCoro::waitFor(store->setPassword("u1", password)));
        const QString stored = preferences->text("sip_pw_u1").value_or(QString());
        QVERIFY(!stored.isEmpty());
        QVERIFY(!stored.contains(password));
        QVERIFY(!storeFileBytes().contains(password.toUtf8()));
        // Standard Base64 of the protected bytes.
        QVERIFY(QByteArray::fromBase64Encoding(stored.toLatin1(),
                                               QByteArray::AbortOnBase64DecodingErrors));
        QCOMPARE(QCoro::waitFor(store->getPassword("u1")), std::optional(password));
        QVERIFY(log.lines.isEmpty());
    }

    void everyProtectionIsFresh() {
        QVERIFY(QCoro::waitFor(store->setPassword("a", "same")));
        QVERIFY(QCoro::waitFor(store->setPassword("b", "same")));
        // Compares optionals, so two missing entries would be equal and fail here as well.
        QVERIFY(preferences->text("sip_pw_a") != preferences->text("sip_pw_b"));
    }

    void emptyPasswordRemovesTheEntry() {
        QVERIFY(QCoro::waitFor(store->setPassword("u2", "x")));
        QVERIFY(preferences->contains("sip_pw_u2"));
        QVERIFY(QCoro::waitFor(store->setPassword("u2", QString())));
        QVERIFY(!preferences->contains("sip_pw_u2"));
        // Known to be none, not unread.
        QCOMPARE(QCoro::waitFor(store->getPassword("u2")), std::optional(QString()));
        QCoro::waitFor(store->deletePassword("never-stored")); // not an error
    }

    void deleteRemovesTheEntry() {
        QVERIFY(QCoro::waitFor(store->setPassword("u3", "x")));
        QCoro::waitFor(store->deletePassword("u3"));
        QVERIFY(!preferences->contains("sip_pw_u3"));
    }

    void valuesThatDoNotDecryptReadAsEmpty_data() {
        QTest::addColumn<QString>("kind");
        QTest::newRow("not Base64") << "notbase64";
        QTest::newRow("tampered") << "tampered";
        QTest::newRow("truncated") << "truncated";
        QTest::newRow("foreign") << "foreign";
        QTest::newRow("other version") << "version";
    }

    void valuesThatDoNotDecryptReadAsEmpty() {
        QFETCH(QString, kind);
        QVERIFY(QCoro::waitFor(store->setPassword("v", "original")));
        QByteArray sealed = QByteArray::fromBase64(preferences->text("sip_pw_v")->toLatin1());
        QString value;
        if (kind == "notbase64") {
            value = "%%% not base64 %%%";
        } else if (kind == "tampered") {
            // One flipped bit leaves the length and the Base64 valid, so only a check of the
            // content can notice it.
            sealed[sealed.size() / 2] = char(sealed[sealed.size() / 2] ^ 0x01);
            value = QString::fromLatin1(sealed.toBase64());
        } else if (kind == "truncated") {
            value = QString::fromLatin1(sealed.left(sealed.size() - 1).toBase64());
        } else if (kind == "foreign") {
            // 40 bytes is more than the 29 an empty input seals to, so this value is not merely
            // too short.
            value = QString::fromLatin1(QByteArray(40, '\x01').toBase64());
        } else {
            sealed[0] = 2;
            value = QString::fromLatin1(sealed.toBase64());
        }
        // Goes around the vault and overwrites its entry directly; the log capture starts
        // afterwards, so it counts only what the read reports.
        preferences->setText("sip_pw_v", value);
        LogCapture log;
        // The vault is open: the value is known to be lost, not unread.
        QCOMPARE(QCoro::waitFor(store->getPassword("v")), std::optional(QString()));
        QCOMPARE(log.lines.size(), 1);
        QVERIFY2(log.lines[0].startsWith("Şifre çözülemedi (v): "), qPrintable(log.lines[0]));
    }

    void emptyInputSealsToAnEnvelope() {
        VaultCipher *vault = QCoro::waitFor(VaultCipher::instance());
        QVERIFY(vault);
        QCOMPARE(QCoro::waitFor(VaultCipher::instance()), vault); // one per process
        const QByteArray sealed = vault->protectBytes(QByteArray());
        // 29 bytes with nothing inside: an empty input still gets a full envelope instead of an
        // empty result.
        QCOMPARE(sealed.size(), 1 + 12 + 16);
        QCOMPARE(vault->unprotectBytes(sealed), QByteArray());
    }
};

// Runs on a QCoreApplication, so no display is needed.
QTEST_GUILESS_MAIN(TestPasswordVault)
#include "tst_password_vault.moc"
