// The lines at start-up when the keyring that holds the vault key is locked
// and its unlock prompt is dismissed: one prompt for all the lines, empty
// passwords for this run, nothing stored rewritten, and one notice for the
// user. The keyring is locked before this process first uses the vault; the
// passwords were stored by an earlier start (vault_probe).
#include "fake_engine_client.h"
#include "private_keyring.h"
#include "service_access.h"
#include "sip_service.h"
#include "test_support.h"

#include <QFile>
#include <QProcess>
#include <QTest>

class TestSipServiceAccountsLocked : public QObject {
    Q_OBJECT

private:
    ThrowawayHome home;
    PrivateKeyring keyring{QByteArrayLiteral(KEYRING_PASSWORD)};
    std::unique_ptr<DismissingPrompter> prompter;
    QList<PrivateKeyring::Item> key;
    const QStringList uids{QStringLiteral("k1"), QStringLiteral("k2"), QStringLiteral("k3")};
    const QStringList passwords{QStringLiteral("bir"), QStringLiteral("iki-ş"),
                                QStringLiteral("üç-ğ")};

    static QByteArray preferenceBytes() {
        QFile file(Preferences().fileName());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    static QStringList probe(const QStringList &arguments) {
        QProcess process;
        process.start(QStringLiteral(VAULT_PROBE), arguments);
        if (!process.waitForFinished(60000) || process.exitCode() != 0)
            return {QStringLiteral("vault_probe failed")};
        return QString::fromUtf8(process.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
    }

private slots:
    void initTestCase() {
        SipFfi::instance();
        // An earlier start stored the lines and their passwords.
        QStringList seal{QStringLiteral("seal")};
        QList<SipAccount> lines;
        for (qsizetype i = 0; i < uids.size(); ++i) {
            seal << uids[i] << passwords[i];
            SipAccount line;
            line.uid = uids[i];
            line.domain = QStringLiteral("pbx.example.com");
            line.user = QString::number(1001 + i);
            lines.append(line);
        }
        QCOMPARE(probe(seal), QStringList());
        Preferences().setText(QStringLiteral("accounts"), SipAccount::listToJson(lines));
        key = keyring.keyItems();
        QCOMPARE(key.size(), 1);

        QVERIFY(keyring.lock());
        prompter = std::make_unique<DismissingPrompter>();
        QVERIFY(prompter->registered());
    }

    void oneStartWithTheKeyringLocked() {
        const QByteArray stored = preferenceBytes();
        SipService service;
        LogCapture log;
        QCoro::waitFor(service.loadAccounts());

        QCOMPARE(service.accounts().size(), uids.size());
        for (const SipAccount &line : service.accounts())
            QVERIFY2(line.password.isEmpty(), qPrintable(line.uid));
        QCOMPARE(prompter->prompts, 1); // for three lines
        QCOMPARE(service.keyringProblem(), KeyringProblem::locked);
        QVERIFY(service.lastError().isEmpty());
        const QStringList notices =
            log.lines.filter(QStringLiteral("[Torvi] vault: the keyring is locked"));
        QCOMPARE(notices.size(), 1);
        for (const QString &line : log.lines) {
            for (const QString &password : passwords)
                QVERIFY2(!line.contains(password), qPrintable(line));
        }
        QCOMPARE(preferenceBytes(), stored);
        QCOMPARE(keyring.keyItems().size(), 1);

        // The banner's close button closes the notice; the rest of the run
        // neither asks the keyring again nor brings the notice back.
        service.clearError();
        QCOMPARE(service.keyringProblem(), KeyringProblem::none);
        log.lines.clear();
        QCoro::waitFor(service.loadAccounts());
        QCOMPARE(prompter->prompts, 1);
        QCOMPARE(service.keyringProblem(), KeyringProblem::none);
        QCOMPARE(log.lines.filter(QStringLiteral("[Torvi] vault:")), QStringList());
        QCOMPARE(preferenceBytes(), stored);

        // The next start after the keyring is unlocked reads every password.
        QVERIFY(keyring.unlock());
        QCOMPARE(keyring.keyItems(), key);
        QStringList expected;
        for (qsizetype i = 0; i < uids.size(); ++i)
            expected.append(uids[i] + u'=' + passwords[i]);
        QCOMPARE(probe(QStringList{QStringLiteral("read")} + uids), expected);
    }
};

QTEST_GUILESS_MAIN(TestSipServiceAccountsLocked)
#include "tst_sip_service_accounts_locked.moc"
