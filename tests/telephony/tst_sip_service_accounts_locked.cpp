// One run of the phone whose keyring (the one that holds the vault key) is
// locked and whose unlock prompt is dismissed, and which the user unlocks
// later while the phone runs. The keyring is locked before this process
// first uses the vault; the passwords were stored by an earlier start
// (vault_probe). The vault keeps what it learnt for the rest of a run, so
// the slots are the steps of that one run, in order, on one service.
//
// While the keyring stays locked: one prompt for all the lines, one notice,
// no line registered without its password, nothing stored rewritten, no
// stored password removed because a field is empty, and a line added
// meanwhile keeps its password in memory. Once the keyring is unlocked every
// line is registered with its own password and the new line's password is
// stored.
#include "fake_engine_client.h"
#include "private_keyring.h"
#include "service_access.h"
#include "sip_ffi.h"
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
    std::unique_ptr<SipService> service;
    // The line added while the keyring is locked.
    QString addedUid;
    const QString addedPassword = QStringLiteral("dört-ö");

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

    static QString added(const QString &user, const QString &password,
                         const QString &displayName = {}, int srtp = 0) {
        return QStringLiteral(R"(torvi_account_add("pbx.example.com","%1","%2","%3","udp",%4))")
            .arg(user, password, displayName)
            .arg(srtp);
    }

    static QStringList accountAdds() { return FakeEngine::get().callsOf("torvi_account_add"); }

    const SipAccount *line(const QString &uid) const {
        for (const SipAccount &a : service->accounts()) {
            if (a.uid == uid)
                return &a;
        }
        return nullptr;
    }

    // Every stored line waits for the keyring: not added to the engine, its
    // status saying so.
    void expectStoredLinesWaiting() const {
        for (const QString &uid : uids) {
            const SipAccount *l = line(uid);
            QVERIFY2(l, qPrintable(uid));
            QVERIFY2(l->password.isEmpty(), qPrintable(uid));
            QCOMPARE(l->passwordState, PasswordState::unread);
            QCOMPARE(l->status, RegistrationStatus::waitingForKeyring);
            QCOMPARE(l->statusText, T(service->language(), TextKey::waitingForKeyring));
            QVERIFY(!l->nativeId);
        }
    }

private slots:
    void initTestCase() {
        SipFfi::instance();
        // An earlier start stored the lines and their passwords, with every
        // line to be registered.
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
        Preferences().setFlag(QStringLiteral("allLinesActive"), true);
        key = keyring.keyItems();
        QCOMPARE(key.size(), 1);

        QVERIFY(keyring.lock());
        prompter = std::make_unique<DismissingPrompter>();
        QVERIFY(prompter->registered());
        service = std::make_unique<SipService>();
    }

    void startWithTheKeyringLocked() {
        const QByteArray stored = preferenceBytes();
        LogCapture log;
        // While the prompt waits for the user, every line says what it
        // waits for, and none is added to the engine.
        QStringList whileAsked;
        prompter->whilePrompting = [&] {
            for (const SipAccount &l : service->accounts())
                whileAsked.append(QStringLiteral("%1 %2 %3 %4")
                                      .arg(l.uid)
                                      .arg(int(l.status))
                                      .arg(l.statusText)
                                      .arg(l.nativeId ? QStringLiteral("added") : QString()));
        };
        QCoro::waitFor(service->loadAccounts());
        prompter->whilePrompting = nullptr;
        QStringList waiting;
        for (const QString &uid : uids)
            waiting.append(QStringLiteral("%1 %2 %3 ")
                               .arg(uid)
                               .arg(int(RegistrationStatus::waitingForKeyring))
                               .arg(T(service->language(), TextKey::waitingForKeyring)));
        QCOMPARE(whileAsked, waiting);

        QCOMPARE(service->accounts().size(), uids.size());
        QCOMPARE(prompter->prompts, 1); // for three lines
        QCOMPARE(service->keyringProblem(), KeyringProblem::locked);
        QVERIFY(service->lastError().isEmpty());
        const QStringList notices =
            log.lines.filter(QStringLiteral("[Torvi] vault: the keyring is locked"));
        QCOMPARE(notices.size(), 1);
        for (const QString &line : log.lines) {
            for (const QString &password : passwords)
                QVERIFY2(!line.contains(password), qPrintable(line));
        }
        QCOMPARE(preferenceBytes(), stored);
        QCOMPARE(keyring.keyItems().size(), 1);
        // No line goes to the server with an empty password, to come back as
        // a wrong password.
        QCOMPARE(accountAdds(), QStringList());
        expectStoredLinesWaiting();

        // The banner's close button closes the notice; the rest of the run
        // neither asks the keyring again nor brings the notice back.
        service->clearError();
        QCOMPARE(service->keyringProblem(), KeyringProblem::none);
        log.lines.clear();
        QCoro::waitFor(service->loadAccounts());
        QCOMPARE(prompter->prompts, 1);
        QCOMPARE(service->keyringProblem(), KeyringProblem::none);
        QCOMPARE(log.lines.filter(QStringLiteral("[Torvi] vault:")), QStringList());
        QCOMPARE(preferenceBytes(), stored);
        QCOMPARE(accountAdds(), QStringList());
        expectStoredLinesWaiting();
    }

    // The editor holds an empty password for a line whose stored one is
    // unread; saving an edit of something else keeps the stored one.
    void editingALineKeepsItsStoredPassword_data() {
        QTest::addColumn<QString>("uid");
        QTest::addColumn<QString>("field");
        QTest::newRow("label") << "k1"
                               << "label";
        QTest::newRow("display name") << "k2"
                                      << "displayName";
        QTest::newRow("voice encryption") << "k3"
                                          << "srtp";
    }

    void editingALineKeepsItsStoredPassword() {
        QFETCH(QString, uid);
        QFETCH(QString, field);
        const std::optional<QString> before =
            ServiceAccess::preferences(*service).text(PasswordVault::keyFor(uid));
        QVERIFY(before && !before->isEmpty());
        SipAccount edited = line(uid)->copy();
        QVERIFY(edited.password.isEmpty());
        if (field == "label")
            edited.label = QStringLiteral("Ofis hattı");
        else if (field == "displayName")
            edited.displayName = QStringLiteral("Ayşe");
        else
            edited.srtp = SrtpMode::optional;
        QCoro::waitFor(service->upsertAccount(edited));

        QCOMPARE(ServiceAccess::preferences(*service).text(PasswordVault::keyFor(uid)), before);
        QCOMPARE(Preferences().text(PasswordVault::keyFor(uid)), before);
        QVERIFY(ServiceAccess::preferences(*service)
                    .text(QStringLiteral("accounts"))
                    ->contains(field == "label"         ? QStringLiteral("Ofis hattı")
                               : field == "displayName" ? QStringLiteral("Ayşe")
                                                        : QStringLiteral("\"srtp\":1")));
        QCOMPARE(accountAdds(), QStringList());
        expectStoredLinesWaiting();
    }

    // A line added now goes to the server with the password the user gave,
    // which waits in memory for the keyring; the stored lines still wait.
    void aLineAddedWhileLockedKeepsItsPassword() {
        SipAccount fresh = SipService::newAccountTemplate();
        addedUid = fresh.uid;
        fresh.domain = QStringLiteral("pbx.example.com");
        fresh.user = QStringLiteral("1004");
        fresh.password = addedPassword;
        LogCapture log;
        QCoro::waitFor(service->upsertAccount(fresh));

        const SipAccount *l = line(addedUid);
        QVERIFY(l);
        QCOMPARE(l->password, addedPassword);
        QCOMPARE(l->passwordState, PasswordState::unsaved);
        QVERIFY(!ServiceAccess::preferences(*service).contains(PasswordVault::keyFor(addedUid)));
        QCOMPARE(accountAdds(), QStringList{added(QStringLiteral("1004"), addedPassword)});
        QCOMPARE(prompter->prompts, 1);
        for (const QString &text : log.lines)
            QVERIFY2(!text.contains(addedPassword), qPrintable(text));
        expectStoredLinesWaiting();
    }

    // The user unlocks the keyring: the Secret Service tells, and without a
    // second prompt every line is registered with its own password, the new
    // line's password is stored and the notice is gone.
    void unlockingRegistersEveryLineWithItsOwnPassword() {
        QVERIFY(!addedUid.isEmpty());
        FakeEngine::get().reset();
        ServiceAccess::notices(*service).keyringProblem =
            KeyringProblem::locked; // the notice shown again
        QVERIFY(keyring.unlock());
        QCOMPARE(keyring.keyItems(), key);

        QTRY_COMPARE_WITH_TIMEOUT(accountAdds().size(), uids.size(), 20000);
        // As edited while locked; the new line, already registered, is not
        // added again.
        const QStringList expected{added(QStringLiteral("1001"), passwords[0]),
                                   added(QStringLiteral("1002"), passwords[1], "Ayşe"),
                                   added(QStringLiteral("1003"), passwords[2], {}, 1)};
        QStringList got = accountAdds();
        got.sort();
        QCOMPARE(got, expected);
        for (qsizetype i = 0; i < uids.size(); ++i) {
            const SipAccount *l = line(uids[i]);
            QCOMPARE(l->password, passwords[i]);
            QCOMPARE(l->passwordState, PasswordState::known);
            QCOMPARE(l->status, RegistrationStatus::registering);
            QVERIFY(l->statusText.isEmpty());
        }
        QTRY_COMPARE(line(addedUid)->passwordState, PasswordState::known);
        QCOMPARE(prompter->prompts, 1);
        QCOMPARE(service->keyringProblem(), KeyringProblem::none);
        QCOMPARE(keyring.keyItems(), key); // no second key

        // The next start reads every password, the new line's too.
        QStringList stored;
        for (qsizetype i = 0; i < uids.size(); ++i)
            stored.append(uids[i] + u'=' + passwords[i]);
        stored.append(addedUid + u'=' + addedPassword);
        QCOMPARE(probe(QStringList{QStringLiteral("read")} + uids + QStringList{addedUid}), stored);
    }

    void cleanupTestCase() { service.reset(); }
};

QTEST_GUILESS_MAIN(TestSipServiceAccountsLocked)
#include "tst_sip_service_accounts_locked.moc"
