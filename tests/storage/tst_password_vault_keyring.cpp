// The vault key against a keyring that will not give it: locked with the
// unlock prompt dismissed, locked with no prompt to show, held in a locked
// collection while another one is the default, or damaged. Each start of the
// program is a run of vault_probe, because the vault keeps what it learnt
// about the key for the rest of a run.
//
// In every case the start reads the passwords as empty, the stored values
// and the key item stay as they were, no second key appears, at most one
// unlock prompt is shown for three lines, and the next start after the
// keyring is opened (or the key restored) reads every password again.
#include "private_keyring.h"
#include "test_support.h"

#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QTest>
#include <QTimer>

#include <memory>

class TestPasswordVaultKeyring : public QObject {
    Q_OBJECT

private:
    ThrowawayHome home;
    PrivateKeyring keyring{QByteArrayLiteral(KEYRING_PASSWORD)};
    QString loginCollection;
    QList<PrivateKeyring::Item> key; // as the first start made it

    const QStringList uids{QStringLiteral("u1"), QStringLiteral("u2"), QStringLiteral("u3")};
    const QStringList passwords{QStringLiteral("birinci-şifre"), QStringLiteral("ikinci"),
                                QStringLiteral("üçüncü ğ")};

    struct Start {
        int exitCode = -1;
        QStringList out;
        QStringList err;
    };

    // One start of the program. The event loop runs meanwhile: the prompter
    // answers on it.
    static Start run(const QStringList &arguments) {
        QProcess process;
        QEventLoop loop;
        connect(&process, &QProcess::finished, &loop, &QEventLoop::quit);
        QTimer::singleShot(60000, &loop, &QEventLoop::quit);
        process.start(QStringLiteral(VAULT_PROBE), arguments);
        loop.exec();
        Start start;
        if (process.state() != QProcess::NotRunning) {
            process.kill();
            process.waitForFinished();
            return start;
        }
        start.exitCode = process.exitCode();
        start.out =
            QString::fromUtf8(process.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
        start.err =
            QString::fromUtf8(process.readAllStandardError()).split(u'\n', Qt::SkipEmptyParts);
        return start;
    }

    Start readAll() const { return run(QStringList{QStringLiteral("read")} + uids); }

    QStringList readOut(bool withPasswords) const {
        QStringList lines;
        for (qsizetype i = 0; i < uids.size(); ++i)
            lines.append(uids[i] + u'=' + (withPasswords ? passwords[i] : QString()));
        return lines;
    }

    static QByteArray preferenceBytes() {
        QFile file(QDir(qEnvironmentVariable("XDG_CONFIG_HOME")).filePath("Halvora/Torvi.json"));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    // The login collection as the default, unlocked, with the key as the
    // first start made it and no other.
    bool restoreKeyring() const {
        if (!keyring.setDefaultCollection(loginCollection) ||
            (keyring.isLocked() && !keyring.unlock()))
            return false;
        bool restored = keyring.setSecret(key[0].path, key[0].secret);
        for (const PrivateKeyring::Item &item : keyring.keyItems()) {
            if (item.path != key[0].path)
                restored = keyring.deleteItem(item.path) && restored;
        }
        return restored;
    }

private slots:
    void initTestCase() {
        loginCollection = keyring.defaultCollection();
        QVERIFY(!loginCollection.isEmpty());
        QVERIFY(!keyring.isLocked());
        QVERIFY(keyring.keyItems().isEmpty());

        QStringList seal{QStringLiteral("seal")};
        for (qsizetype i = 0; i < uids.size(); ++i)
            seal << uids[i] << passwords[i];
        const Start first = run(seal);
        QCOMPARE(first.exitCode, 0);
        QVERIFY2(first.err.isEmpty(), qPrintable(first.err.join(u'\n')));
        key = keyring.keyItems();
        QCOMPARE(key.size(), 1);
        QCOMPARE(key[0].secret.size(), 44); // 32 bytes in Base64
        QVERIFY(preferenceBytes().contains("sip_pw_u3"));

        const Start second = readAll();
        QCOMPARE(second.out, readOut(true));
        QCOMPARE(second.err, QStringList());
    }

    void keyIsKeptWhenTheKeyringWillNotGiveIt_data() {
        QTest::addColumn<QString>("situation");
        QTest::addColumn<bool>("withPrompter");
        // The unlock prompts that start shows, at least and at most.
        QTest::addColumn<int>("fewestPrompts");
        QTest::addColumn<int>("mostPrompts");
        QTest::addColumn<QString>("reason");
        QTest::newRow("default collection locked, unlock prompt dismissed")
            << "locked" << true << 1 << 1 << "the keyring is locked";
        QTest::newRow("default collection locked, no prompt can be shown")
            << "locked" << false << 0 << 0 << "the keyring is locked";
        // gnome-keyring's search finds the items of a locked collection only
        // at times; without the item no prompt is needed to know enough.
        QTest::newRow("key in a locked collection, another is the default")
            << "elsewhere" << true << 0 << 1 << "locked";
        QTest::newRow("key damaged")
            << "damaged" << true << 0 << 0 << "the vault key in the Secret Service is damaged";
    }

    void keyIsKeptWhenTheKeyringWillNotGiveIt() {
        QFETCH(QString, situation);
        QFETCH(bool, withPrompter);
        QFETCH(int, fewestPrompts);
        QFETCH(int, mostPrompts);
        QFETCH(QString, reason);
        std::unique_ptr<DismissingPrompter> prompter;
        if (withPrompter) {
            prompter = std::make_unique<DismissingPrompter>();
            QVERIFY(prompter->registered());
        }
        const QByteArray stored = preferenceBytes();

        if (situation == "locked") {
            QVERIFY(keyring.lock());
        } else if (situation == "elsewhere") {
            QVERIFY(keyring.lock());
            const QString other = keyring.createCollection(QStringLiteral("Başka"));
            QVERIFY(!other.isEmpty());
            QVERIFY(keyring.setDefaultCollection(other));
            QVERIFY(!keyring.isLocked());
        } else {
            QVERIFY(keyring.setSecret(key[0].path, "bozuk, anahtar değil"));
        }

        const Start start = readAll();
        QCOMPARE(start.exitCode, 0);
        QCOMPARE(start.out, readOut(false));
        if (prompter) {
            QVERIFY2(prompter->prompts >= fewestPrompts && prompter->prompts <= mostPrompts,
                     qPrintable(QStringLiteral("unlock prompts: %1").arg(prompter->prompts)));
        }

        // Nothing was written: not the stored values, not a key.
        QCOMPARE(preferenceBytes(), stored);
        QCOMPARE(keyring.keyItems().size(), 1);

        // One console line per line's password, each with the reason, none
        // with a password.
        QStringList vaultLines;
        for (const QString &line : start.err) {
            if (line.startsWith(QStringLiteral("Şifre çözülemedi (")))
                vaultLines.append(line);
            for (const QString &password : passwords)
                QVERIFY2(!line.contains(password), qPrintable(line));
        }
        QCOMPARE(vaultLines.size(), uids.size());
        for (const QString &line : vaultLines)
            QVERIFY2(line.contains(reason), qPrintable(line));

        QVERIFY(restoreKeyring());
        QCOMPARE(keyring.keyItems(), key);

        const Start next = readAll();
        QCOMPARE(next.out, readOut(true));
        QCOMPARE(next.err, QStringList());
        QCOMPARE(keyring.keyItems(), key);
    }

    // The keyring is unlocked while the program runs, after its prompt was
    // dismissed: the Secret Service tells, and the vault opens without a
    // second prompt and reads every password.
    void passwordsAreReadOnceTheKeyringIsUnlocked() {
        DismissingPrompter prompter;
        QVERIFY(prompter.registered());
        const QByteArray stored = preferenceBytes();
        QVERIFY(keyring.lock());
        QProcess process;
        QByteArray out;
        connect(&process, &QProcess::readyReadStandardOutput, &process,
                [&] { out += process.readAllStandardOutput(); });
        process.start(QStringLiteral(VAULT_PROBE),
                      QStringList{QStringLiteral("read-until-open")} + uids);
        QTRY_VERIFY_WITH_TIMEOUT(out.contains("waiting\n"), 30000);
        QCOMPARE(prompter.prompts, 1);
        QVERIFY(keyring.unlock());
        QTRY_COMPARE_WITH_TIMEOUT(process.state(), QProcess::NotRunning, 30000);
        out += process.readAllStandardOutput();
        QCOMPARE(process.exitCode(), 0);
        const QStringList lines = QString::fromUtf8(out).split(u'\n', Qt::SkipEmptyParts);
        QCOMPARE(lines, readOut(false) + QStringList{QStringLiteral("waiting")} + readOut(true));
        QCOMPARE(prompter.prompts, 1);
        QCOMPARE(preferenceBytes(), stored);
        QCOMPARE(keyring.keyItems(), key);
    }

    // A case that failed halfway leaves the next one a working keyring.
    void cleanup() {
        if (!key.isEmpty())
            restoreKeyring();
    }
};

QTEST_GUILESS_MAIN(TestPasswordVaultKeyring)
#include "tst_password_vault_keyring.moc"
