// Lines and options in the preference store, passwords in a real Secret
// Service, and keeping the engine's set of lines in step with the selection
// and the all-lines option.
#include "fake_engine_client.h"
#include "service_access.h"
#include "sip_ffi.h"
#include "sip_service.h"
#include "test_support.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTest>

#include <memory>

#include <signal.h>
#include <unistd.h>

// Lets the data rows of networkSettingsReachTheEngine carry a LineNetwork: addColumn and QFETCH
// pass values through Qt's metatype system. The macro has to stand outside any namespace.
Q_DECLARE_METATYPE(LineNetwork)

namespace {

// Holds letters outside ASCII, which take more than one byte in UTF-8, so a path that mangles the
// encoding fails the comparisons. Searches in the raw store file need toUtf8() for the same
// reason.
const QString testPassword = QStringLiteral("Gizli-ğşı-Şifre-42");

// What is not set here keeps the defaults of SipAccount, and expected engine calls further down
// rely on them: an empty display name, "udp" and 0. An empty user gives a line that does not count
// as configured.
SipAccount configured(const QString &uid, const QString &user,
                      const QString &password = QString()) {
    SipAccount a;
    a.uid = uid;
    a.domain = QStringLiteral("pbx.example.com");
    a.user = user;
    a.password = password;
    return a;
}

// One entry per line in list order, with "-" for a line the engine does not hold. A single
// comparison with {"-", "11"} thus checks which line is registered, under which id, and that the
// order of the list held.
QStringList nativeIds(const SipService &s) {
    QStringList out;
    for (const SipAccount &a : s.accounts())
        out.append(a.nativeId ? QString::number(*a.nativeId) : QStringLiteral("-"));
    return out;
}

} // namespace

// Each test gets its own home folder and service from init(), while the fake engine is shared by
// the whole run and only reset. Tests seed the store or the service's state through ServiceAccess,
// drive the service, then look at three places: the service's getters, the store file and the
// calls the fake recorded. Most service operations are coroutines, so a test wraps them in
// QCoro::waitFor before checking.
class TestSipServiceAccounts : public QObject {
    Q_OBJECT

private:
    // Made before the service and dropped after it, so that no service outlives the home it was
    // started in.
    std::unique_ptr<ThrowawayHome> home;
    std::unique_ptr<SipService> service;
    // Not owned: the one fake engine of the process, fetched once in initTestCase(). Its recorded
    // calls and prepared results carry over between tests unless reset.
    FakeEngine *fake = nullptr;

    // Engine account ids 10, 11, 12... in the order lines are added.
    void numberEngineAccounts() {
        // Each torvi_account_add takes the next queued id, whether it adds a new line or registers
        // an edited one again. A reset of the fake drops what is left of the queue, so a test that
        // wants these ids after restart() has to call this again.
        for (int id = 10; id < 20; ++id)
            fake->queueResult("torvi_account_add", id);
    }

    // A file that cannot be opened reads as empty bytes, the same as an empty file.
    QByteArray storeFileBytes() {
        QFile f(ServiceAccess::preferences(*service).fileName());
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    // Bytes that hold no JSON object give an empty object instead of an error, so a test that
    // compares two states checks first that the earlier one is not empty.
    QJsonObject storeFileJson() { return QJsonDocument::fromJson(storeFileBytes()).object(); }

    // A new service over the same store, as at the next start of the program.
    void restart() {
        // The new service is built before the assignment destroys the old one, so both exist for a
        // moment. References into the old one, such as a SipAccount taken from accounts(), are
        // dead afterwards.
        service = std::make_unique<SipService>();
        // Comes last, so that calls recorded up to the exchange of the services do not count for
        // the new one.
        fake->reset();
    }

    void addThreeLines() {
        // Every added line becomes the selected one and takes over the registration: a gets id 10,
        // b gets 11 and c gets 12. Selecting uid-a at the end registers it anew, so it finishes
        // with 13, not 10.
        numberEngineAccounts();
        for (const QString &user : {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")})
            QCoro::waitFor(service->upsertAccount(configured("uid-" + user, user)));
        // Without this the line added last, uid-c, would stay selected.
        QCoro::waitFor(service->selectAccount("uid-a"));
    }

private slots:
    void initTestCase() {
        SipFfi::instance();
        fake = &FakeEngine::get();
    }

    void init() {
        home = std::make_unique<ThrowawayHome>();
        // Before the service is made, so that the calls of the previous test are gone and those of
        // this one are counted from its construction on.
        fake->reset();
        service = std::make_unique<SipService>();
    }

    void cleanup() {
        // The service goes first, while its home still exists.
        service.reset();
        home.reset();
    }

    // The first fetch of the vault key waits for the Secret Service, which
    // can take as long as the user takes with an unlock prompt. An option
    // changed meanwhile is stored with the others, and those must be the
    // stored ones, not the defaults. This has to be the process's first use
    // of the vault: later uses find the key at hand and do not wait.
    void optionsChangedWhileTheVaultIsSlowKeepTheOthers() {
        // Qt Test runs the slots in the order they are declared, so this one has to stay ahead of
        // every other test that touches the vault.
        Preferences &p = ServiceAccess::preferences(*service);
        p.setText("accounts", R"([{"uid":"k1","domain":"pbx.example.com","user":"1001"}])");
        p.setText("sip_pw_k1", "c2VhbGVk"); // waits for the key, then reads as empty
        // The values differ from the defaults, so a default that slips in shows: the capture
        // device is 2 against -1, and the answer delay is 7 against 2.
        p.setText("recordDir", "/home/ayşe/Kayıtlar");
        p.setInteger("captureDevice", 2);
        p.setInteger("playbackDevice", 3);
        p.setInteger("ringDevice", 4);
        p.setInteger("autoAnswerDelay", 7);
        p.setFlag("allLinesActive", true);
        p.setFlag("autoAnswer", true);
        p.setText("selectedAccount", "k1");

        // The process that owns the bus name is the one to be held up. Asking the bus for it
        // avoids depending on which keyring program is running.
        const uint keyring =
            QDBusConnection::sessionBus().interface()->servicePid("org.freedesktop.secrets");
        // kill() with pid 0 signals the caller's whole process group, so going on without an owner
        // would stop the test run itself.
        QVERIFY(keyring > 0);
        // A stopped process keeps its bus name and its connection. Requests to it stay unanswered
        // instead of failing, which is how an open unlock prompt looks from here.
        QCOMPARE(::kill(pid_t(keyring), SIGSTOP), 0);
        // A QCoro task starts at once and runs to its first real wait, so the load is under way
        // before the next line.
        QCoro::Task<> load = service->loadAccounts();
        // Runs the event loop, so the load gets as far as it can without the vault's answer.
        QTest::qWait(300);
        // Only noted here and checked after SIGCONT: a failing QVERIFY returns from the test at
        // once and would leave the keyring stopped for everything that follows.
        const bool waited = !load.isReady();
        // The change under test: it stores the options while the load is still waiting.
        service->setAutoRecord(true);
        QCOMPARE(::kill(pid_t(keyring), SIGCONT), 0);
        QVERIFY2(waited, "the vault answered at once: the key was already fetched");
        QCoro::waitFor(std::move(load));

        QVERIFY(service->autoRecord());
        QCOMPARE(service->recordDir(), QStringLiteral("/home/ayşe/Kayıtlar"));
        QCOMPARE(service->captureDevice(), 2);
        QCOMPARE(service->playbackDevice(), 3);
        QCOMPARE(service->ringDevice(), 4);
        QCOMPARE(service->autoAnswerDelay(), 7);
        QVERIFY(service->allLinesActive() && service->autoAnswer());
        QCOMPARE(service->selectedUid(), std::optional<QString>(QStringLiteral("k1")));
        // And so does the store, for the next start.
        restart();
        // Reads the store again with a fresh service, so values that were right only in memory
        // would fail here.
        QCoro::waitFor(service->loadAccounts());
        QVERIFY(service->autoRecord() && service->autoAnswer() && service->allLinesActive());
        QCOMPARE(service->recordDir(), QStringLiteral("/home/ayşe/Kayıtlar"));
        QCOMPARE(service->ringDevice(), 4);
        QCOMPARE(service->autoAnswerDelay(), 7);
    }

    // Starts from a store with no list, only the separate keys of a single account. Loading builds
    // a list of one line from them under a new uid, puts the password in the vault and then
    // registers the line.
    void legacySingleAccountIsMoved() {
        Preferences &p = ServiceAccess::preferences(*service);
        p.setText("domain", "old.example.com");
        p.setText("user", "2001");
        p.setText("password", testPassword);
        p.setText("displayName", "Eski Hat");
        LogCapture log;
        QCoro::waitFor(service->loadAccounts());

        QCOMPARE(service->accounts().size(), 1);
        const SipAccount &a = service->accounts()[0];
        // The uid is generated, so only its form can be checked. The expected texts below are
        // built from it.
        QVERIFY(QRegularExpression("^[0-9a-z]+$").match(a.uid).hasMatch());
        QCOMPARE(a.transport, Transport::udp);
        QCOMPARE(a.srtp, SrtpMode::disabled);
        QVERIFY(a.label.isEmpty());
        QCOMPARE(a.displayName, QStringLiteral("Eski Hat"));
        QCOMPARE(a.password, testPassword);

        const QJsonObject stored = storeFileJson();
        // The list is stored as a text that itself holds JSON, not as a nested array, hence
        // toString(). Comparing the exact text also shows that neither a password nor an unset
        // network setting is written.
        QCOMPARE(stored.value("accounts").toString(),
                 QStringLiteral("[{\"uid\":\"%1\",\"label\":\"\",\"domain\":\"old.example.com\","
                                "\"user\":\"2001\",\"displayName\":\"Eski Hat\","
                                "\"transport\":\"udp\",\"srtp\":0}]")
                     .arg(a.uid));
        QVERIFY(!stored.contains("password"));       // the earlier key is gone
        QVERIFY(stored.contains("domain"));          // the others stay
        QVERIFY(stored.contains("sip_pw_" + a.uid)); // the password is in the vault
        // Searches the raw bytes, so a password stored under an unexpected key would be found too.
        QVERIFY(!storeFileBytes().contains(testPassword.toUtf8()));
        for (const QString &line : log.lines)
            QVERIFY2(!line.contains(testPassword), qPrintable(line));

        // Registered with its password, as the only (and so selected) line.
        QCOMPARE(fake->callsOf("torvi_account_add"),
                 QStringList{"torvi_account_add(\"old.example.com\",\"2001\",\"" + testPassword +
                             "\",\"Eski Hat\",\"udp\",0)"});

        // The next start reads the list and takes the password from the vault.
        restart();
        QCoro::waitFor(service->loadAccounts());
        QCOMPARE(service->accounts().size(), 1);
        QCOMPARE(service->accounts()[0].password, testPassword);
    }

    void passwordInTheListIsMovedOut() {
        // The first line carries its password in plain text and the second has neither domain,
        // user nor password. Both have to load, and only the first gets a vault entry.
        ServiceAccess::preferences(*service).setText(
            "accounts", R"([{"uid":"k1","domain":"pbx.example.com","user":"1001","password":")" +
                            testPassword + R"(","srtp":7},{"uid":"k2","srtp":-1}])");
        QCoro::waitFor(service->loadAccounts());
        QCOMPARE(service->accounts().size(), 2);
        // An srtp of 7 loads as mandatory and one of -1 as disabled; neither number makes the list
        // unreadable.
        QCOMPARE(service->accounts()[0].srtp, SrtpMode::mandatory);
        QCOMPARE(service->accounts()[1].srtp, SrtpMode::disabled);
        QVERIFY(!storeFileBytes().contains(testPassword.toUtf8()));
        QVERIFY(!ServiceAccess::preferences(*service).text("accounts")->contains("password"));
        QVERIFY(ServiceAccess::preferences(*service).contains("sip_pw_k1"));
        QVERIFY(!ServiceAccess::preferences(*service).contains("sip_pw_k2"));
        restart();
        QCoro::waitFor(service->loadAccounts());
        QCOMPARE(service->accounts()[0].password, testPassword);
        // A line without a vault entry loads with an empty password, not with an error.
        QCOMPARE(service->accounts()[1].password, QString());
    }

    void unreadableListIsKeptAndNothingRegisters() {
        // The domain is a number where a text is expected, and that is enough to refuse the whole
        // list.
        const QString damaged = QStringLiteral(R"([{"uid":"k1","domain":5}])");
        ServiceAccess::preferences(*service).setText("accounts", damaged);
        ServiceAccess::preferences(*service).setFlag("autoAnswer", true);
        LogCapture log;
        QCoro::waitFor(service->loadAccounts());
        QVERIFY(service->accounts().isEmpty());
        // The options are read all the same: a later change of one of them
        // stores all eight, and they must not be the defaults then.
        QVERIFY(service->autoAnswer());
        // The engine is not started when there is no line to register.
        QVERIFY(fake->callsOf("torvi_init").isEmpty());
        QCOMPARE(log.lines.filter("[Torvi] loadAccounts: ").size(), 1);
        // The refused text is kept unchanged under a key of its own, so that the lines can still
        // be recovered by hand.
        QCOMPARE(ServiceAccess::preferences(*service).text("accounts.unreadable"),
                 std::optional(damaged));

        // A later save replaces the list but not the kept copy.
        QCoro::waitFor(service->upsertAccount(configured("n1", "3001")));
        QVERIFY(ServiceAccess::preferences(*service).text("accounts")->contains("n1"));
        QCOMPARE(ServiceAccess::preferences(*service).text("accounts.unreadable"),
                 std::optional(damaged));
    }

    // Lines stored as a JSON array of objects (by hand, or by another
    // version) are not "no lines": they are kept as they were, the banner
    // says where, and a settings change does not write them over.
    void linesOfAnotherShapeAreKeptAndShown() {
        const QByteArray stored =
            R"({"accounts": [{"uid": "k1", "domain": "pbx.example.com", "user": "1001"},)"
            R"( {"uid": "k2", "domain": "pbx.example.com", "user": "1002"}],)"
            R"( "autoAnswer": false})";
        {
            // Written directly, because the store's setters could not produce this shape. The
            // inner block closes the file, and so flushes it, before the service reads it.
            QFile f(ServiceAccess::preferences(*service).fileName());
            // Nothing has been saved in this home yet, so the folder may not exist.
            QVERIFY(QDir().mkpath(QFileInfo(f).path()));
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(stored);
        }
        // The file was written behind the back of the service from init(), so a new one has to
        // read it.
        restart();
        QCoro::waitFor(service->loadAccounts());
        QVERIFY(service->accounts().isEmpty());
        QVERIFY(fake->callsOf("torvi_init").isEmpty());
        QVERIFY2(service->lastError().contains("accounts.unreadable"),
                 qPrintable(service->lastError()));
        QVERIFY2(service->lastError().contains(ServiceAccess::preferences(*service).fileName()),
                 qPrintable(service->lastError()));

        service->setAutoAnswer(true);
        const QJsonObject o = storeFileJson();
        QCOMPARE(o.value("autoAnswer"), QJsonValue(true));
        QVERIFY(!o.contains("accounts"));
        // The kept copy is a text holding the array. Both sides are parsed before they are
        // compared, so spacing and the order of members do not matter.
        QCOMPARE(
            QJsonDocument::fromJson(o.value("accounts.unreadable").toString().toUtf8()).array(),
            QJsonDocument::fromJson(stored).object().value("accounts").toArray());

        // The next start still says so.
        restart();
        QCoro::waitFor(service->loadAccounts());
        QVERIFY(service->lastError().contains("accounts.unreadable"));
    }

    // A settings change that the disk refuses is said, and the setting stays
    // as stored, in the service and in the file.
    void refusedSettingsChangeIsSaidAndUndone_data() {
        // The change is the case number of the switch in the test, where 4 falls to the default
        // branch. The flag picks how the folder is made unwritable.
        QTest::addColumn<int>("change");
        QTest::addColumn<bool>("readOnly");
        QTest::newRow("auto answer, folder replaced by a file") << 0 << false;
        QTest::newRow("auto record, folder replaced by a file") << 1 << false;
        QTest::newRow("answer delay, folder replaced by a file") << 2 << false;
        QTest::newRow("all lines, folder replaced by a file") << 3 << false;
        QTest::newRow("recording folder, folder replaced by a file") << 4 << false;
        QTest::newRow("auto answer, folder read-only") << 0 << true;
    }

    void refusedSettingsChangeIsSaidAndUndone() {
        QFETCH(int, change);
        QFETCH(bool, readOnly);
        // Folder permissions do not bind root, so the write would succeed. The other rows need no
        // such check, since a file in place of the folder stops root as well.
        if (readOnly && geteuid() == 0)
            QSKIP("root writes into a read-only folder");
        QCoro::waitFor(service->loadAccounts());
        // Puts a complete file on disk first. Otherwise there would be nothing to compare with
        // after the refused change.
        service->saveOptions();
        const QJsonObject before = storeFileJson();
        QVERIFY(!before.isEmpty());
        // All five settings go into one list, so a refused change that disturbs a different option
        // shows as well.
        const auto current = [this] {
            return QStringList{QString::number(service->autoAnswer()),
                               QString::number(service->autoRecord()),
                               QString::number(service->autoAnswerDelay()),
                               QString::number(service->allLinesActive()), service->recordDir()};
        };
        const QStringList stored = current();
        {
            // The folder is unwritable only as long as this object lives. The checks after the
            // block need it back, both to read the file and to store again.
            UnwritableFolder blocked(
                QFileInfo(ServiceAccess::preferences(*service).fileName()).path(), readOnly);
            QVERIFY(blocked.ok());
            LogCapture log;
            switch (change) {
            case 0:
                service->setAutoAnswer(true);
                break;
            case 1:
                service->setAutoRecord(true);
                break;
            case 2:
                service->setAutoAnswerDelay(9);
                break;
            case 3:
                // The only one of these setters that is a coroutine, since it may also have to add
                // or remove lines in the engine.
                QCoro::waitFor(service->setAllLinesActive(true));
                break;
            default:
                service->setRecordDir("/home/ayşe/Kayıtlar");
                break;
            }
            // The getters must give the stored value again, not the one the disk refused.
            QCOMPARE(current(), stored);
            QVERIFY2(service->lastError().contains(ServiceAccess::preferences(*service).fileName()),
                     qPrintable(service->lastError()));
        }
        QCOMPARE(storeFileJson(), before);
        // A later change that the disk takes stores only itself.
        service->setAutoAnswerDelay(4);
        QJsonObject after = storeFileJson();
        QCOMPARE(after.value("autoAnswerDelay").toInt(), 4);
        // Puts the old delay back into the copy, so that comparing the whole objects shows that
        // nothing else changed. A refused value left in memory, such as auto answer set to true,
        // would have been written along with the delay of 4 and would fail here.
        after.insert("autoAnswerDelay", before.value("autoAnswerDelay"));
        QCOMPARE(after, before);
    }

    void optionsAreReadAndWrittenWithTheirTypes() {
        QCoro::waitFor(service->loadAccounts());
        // With an empty store these are the defaults: a delay of 2, device -1 and no selected
        // line.
        QCOMPARE(service->autoAnswerDelay(), 2);
        QCOMPARE(service->captureDevice(), -1);
        QVERIFY(!service->selectedUid());

        // Set directly in the service's state, past the setters, so that saveOptions() alone is
        // what writes them.
        ServiceAccess::lines(*service).allLinesActive = true;
        ServiceAccess::options(*service).autoAnswer = true;
        ServiceAccess::options(*service).autoAnswerDelay = 5;
        ServiceAccess::options(*service).autoRecord = true;
        ServiceAccess::options(*service).recordDir = QStringLiteral("/home/ayşe/Kayıtlar");
        ServiceAccess::media(*service).captureDevice = 3;
        ServiceAccess::media(*service).playbackDevice = 4;
        ServiceAccess::media(*service).ringDevice = -1;
        service->saveOptions();
        const QJsonObject o = storeFileJson();
        QVERIFY(o.value("allLinesActive").isBool());
        // Qt's JSON has one number type, so isDouble() is the check for an integer too. It fails
        // if the delay is stored as text.
        QVERIFY(o.value("autoAnswerDelay").isDouble());
        QVERIFY(o.value("recordDir").isString());

        restart();
        QCoro::waitFor(service->loadAccounts());
        QVERIFY(service->allLinesActive() && service->autoAnswer() && service->autoRecord());
        QCOMPARE(service->autoAnswerDelay(), 5);
        QCOMPARE(service->recordDir(), QStringLiteral("/home/ayşe/Kayıtlar"));
        QCOMPARE(service->captureDevice(), 3);
        QCOMPARE(service->playbackDevice(), 4);
        // A stored -1 comes back as a value of its own, next to devices 3 and 4.
        QCOMPARE(service->ringDevice(), -1);
    }

    void upsertSelectsNewLinesAndReplacesInPlace() {
        numberEngineAccounts();
        QCoro::waitFor(service->upsertAccount(configured("u1", "1001", testPassword)));
        QCOMPARE(service->selectedUid(), QStringLiteral("u1"));
        QCOMPARE(ServiceAccess::preferences(*service).text("selectedAccount"),
                 std::optional<QString>("u1"));
        QCoro::waitFor(service->upsertAccount(configured("u2", "1002")));
        QCOMPARE(service->selectedUid(), QStringLiteral("u2"));
        QCOMPARE(ServiceAccess::preferences(*service).text("selectedAccount"),
                 std::optional<QString>("u2"));
        // Only the selected line is in the engine.
        QCOMPARE(nativeIds(*service), (QStringList{"-", "11"}));

        // Editing the first line: same place, same uid, password removed.
        SipAccount edited = service->accounts()[0].copy();
        edited.label = QStringLiteral("Ofis");
        // Saving a line with an empty password has to remove its vault entry, not keep the earlier
        // one.
        edited.password.clear();
        QCoro::waitFor(service->upsertAccount(edited));
        QCOMPARE(service->accounts().size(), 2);
        QCOMPARE(service->accounts()[0].uid, QStringLiteral("u1"));
        QCOMPARE(service->accounts()[0].title(), QStringLiteral("Ofis"));
        QVERIFY(!ServiceAccess::preferences(*service).contains("sip_pw_u1"));
        // Only adding a line selects it; editing one leaves the selection alone.
        QCOMPARE(service->selectedUid(), QStringLiteral("u2"));

        // Replacing the registered line takes the old one out and adds the new.
        fake->reset();
        // The reset also dropped the queued ids, so the next add gets 30 and not 12.
        fake->setResult("torvi_account_add", 30);
        // Nothing in this copy is different, yet saving the registered line still takes out id 11
        // and adds it again as 30.
        QCoro::waitFor(service->upsertAccount(service->accounts()[1].copy()));
        QCOMPARE(fake->callsOf("torvi_account_remove"), QStringList{"torvi_account_remove(11)"});
        QCOMPARE(fake->callsOf("torvi_account_add").size(), 1);
        QCOMPARE(nativeIds(*service), (QStringList{"-", "30"}));
    }

    void passwordsSurviveSaveAndLoad() {
        QCoro::waitFor(service->upsertAccount(configured("u1", "1001", testPassword)));
        // A second line with a different password, so that entries mixed up between lines would
        // show.
        QCoro::waitFor(service->upsertAccount(configured("u2", "1002", "ikinci ŞİFRE ı")));
        QVERIFY(!storeFileBytes().contains(testPassword.toUtf8()));
        restart();
        QCoro::waitFor(service->loadAccounts());
        QCOMPARE(service->accounts()[0].password, testPassword);
        QCOMPARE(service->accounts()[1].password, QStringLiteral("ikinci ŞİFRE ı"));
    }

    // The network settings that are set reach the engine once the line is
    // added to it, in a fixed order, and again after each edit (an edit
    // adds the line anew); the unset ones send nothing.
    void networkSettingsReachTheEngine_data() {
        QTest::addColumn<LineNetwork>("network");
        QTest::addColumn<QStringList>("options");
        QTest::newRow("none set: nothing sent") << LineNetwork{} << QStringList{};
        LineNetwork all;
        all.outboundProxy = QStringLiteral("sip:198.51.100.7:5070;transport=tcp");
        all.authUser = QStringLiteral("auth-1001");
        all.expires = 600;
        all.stunServer = QStringLiteral("stun.example.com:3478");
        all.ice = true;
        all.turn = true;
        all.turnUser = QStringLiteral("relay");
        all.turnPassword = QStringLiteral("röle-şifresi");
        // Zero is a set value and is sent as "0", unlike a keepalive that was never set.
        all.keepalive = 0;
        // The expected calls are in the order in which they must be sent. Numbers and flags travel
        // as text, a true flag as "1", and 10 is the first id from numberEngineAccounts().
        QTest::newRow("all set")
            << all
            << QStringList{
                   R"(torvi_account_set_option(10,"outbound_proxy","sip:198.51.100.7:5070;transport=tcp"))",
                   R"(torvi_account_set_option(10,"auth_user","auth-1001"))",
                   R"(torvi_account_set_option(10,"expires","600"))",
                   R"(torvi_account_set_option(10,"stun_server","stun.example.com:3478"))",
                   R"(torvi_account_set_option(10,"ice","1"))",
                   R"(torvi_account_set_option(10,"turn","1"))",
                   R"(torvi_account_set_option(10,"turn_user","relay"))",
                   R"(torvi_account_set_option(10,"turn_password","röle-şifresi"))",
                   R"(torvi_account_set_option(10,"keepalive","0"))"};
        LineNetwork one;
        one.keepalive = 30;
        QTest::newRow("keep-alive only")
            << one << QStringList{R"(torvi_account_set_option(10,"keepalive","30"))"};
    }
    void networkSettingsReachTheEngine() {
        QFETCH(LineNetwork, network);
        QFETCH(QStringList, options);
        numberEngineAccounts();
        SipAccount line = configured("n1", "1001", testPassword);
        line.network = network;
        LogCapture log;
        QCoro::waitFor(service->upsertAccount(line));
        // With no setting set, the expected list is empty, so even a single call would fail.
        QCOMPARE(fake->callsOf("torvi_account_set_option"), options);
        // After the line was added: its id is the one the engine gave.
        const QStringList calls = fake->calls();
        // Finds the first add. Options sent before it could not carry the line's id, since the
        // engine gives that only in answer to the add.
        const auto added = calls.indexOf(QRegularExpression("^torvi_account_add\\("));
        for (const QString &option : options)
            QVERIFY(calls.indexOf(option) > added);

        // An edit registers the line anew and sends them again.
        line.displayName = QStringLiteral("Ofis");
        QCoro::waitFor(service->upsertAccount(line));
        QStringList again = options;
        // The edit takes the next queued id, so the same calls come again with 11 in place of 10.
        // The fake is not reset in between, which is why the full list is the first round followed
        // by the second.
        again.replaceInStrings("(10,", "(11,");
        QCOMPARE(fake->callsOf("torvi_account_set_option"), options + again);

        // The TURN password is in the vault, not in the store or the log,
        // and reaches the engine after the next start.
        QVERIFY(!storeFileBytes().contains(QByteArray("röle")));
        // The row that turns TURN on is also the only one with a TURN password, so the flag tells
        // whether a vault entry is due.
        QCOMPARE(ServiceAccess::preferences(*service).contains("sip_pw_n1_turn"), network.turn);
        for (const QString &l : log.lines)
            QVERIFY2(!l.contains(QStringLiteral("röle")), qPrintable(l));
        restart();
        // The restart dropped the queue. Filling it again starts at 10, so the first list of
        // expected calls applies unchanged.
        numberEngineAccounts();
        QCoro::waitFor(service->loadAccounts());
        // Compares all the settings at once, including the TURN password, which the new service
        // can only have from the vault.
        QCOMPARE(service->accounts().at(0).network, network);
        QCOMPARE(fake->callsOf("torvi_account_set_option"), options);
    }

    // A stored setting the line may not have (written by hand) is not
    // handed over: none of the line's settings are, and the line registers
    // with the engine's own behaviour.
    void storedWrongNetworkSettingNeverReachesTheEngine_data() {
        // A piece of JSON that is pasted into the stored line as it stands. In the row with the
        // newline, the backslash and n are a JSON escape that becomes a line break only when the
        // list is parsed.
        QTest::addColumn<QString>("member");
        QTest::newRow("proxy without sip:") << R"("outboundProxy":"proxy.example.com")";
        QTest::newRow("expires below range") << R"("expires":5)";
        QTest::newRow("keep-alive above range") << R"("keepalive":7200)";
        QTest::newRow("STUN server with a path") << R"("stunServer":"stun.example.com/x")";
        QTest::newRow("auth user with a newline") << R"("authUser":"a\nb")";
    }
    void storedWrongNetworkSettingNeverReachesTheEngine() {
        QFETCH(QString, member);
        numberEngineAccounts();
        // The ice setting is valid by itself. It is there to show that one wrong neighbour keeps
        // it from being sent too.
        ServiceAccess::preferences(*service).setText(
            "accounts",
            R"([{"uid":"w1","domain":"pbx.example.com","user":"1001","ice":true,)" + member + "}]");
        QCoro::waitFor(service->loadAccounts());
        // Unlike a domain of the wrong type, which makes the whole list unreadable, a wrong
        // network setting costs the line only its network settings.
        QCOMPARE(service->accounts().size(), 1);
        QCOMPARE(fake->callsOf("torvi_account_add").size(), 1);
        QCOMPARE(fake->callsOf("torvi_account_set_option"), QStringList{});
    }

    void deletingMovesTheSelection() {
        // Has a password, so there is a vault entry whose removal can be checked at the end.
        QCoro::waitFor(service->upsertAccount(configured("u1", "1001", "x")));
        QCoro::waitFor(service->upsertAccount(configured("u2", "1002")));
        QCoro::waitFor(service->upsertAccount(configured("u3", "1003")));
        QCoro::waitFor(service->deleteAccount("nope")); // unknown: nothing
        QCOMPARE(service->accounts().size(), 3);

        QCoro::waitFor(service->deleteAccount("u3")); // the selected one
        // The selection goes to the first line of the list, not to the neighbour u2.
        QCOMPARE(service->selectedUid(), QStringLiteral("u1"));
        QCOMPARE(ServiceAccess::preferences(*service).text("selectedAccount"),
                 std::optional<QString>("u1"));

        QCoro::waitFor(service->deleteAccount("u2")); // not selected
        QCOMPARE(service->selectedUid(), QStringLiteral("u1"));

        QCoro::waitFor(service->deleteAccount("u1"));
        QVERIFY(service->accounts().isEmpty());
        QVERIFY(!service->selectedUid());
        // Deleting a line takes its password out of the vault as well.
        QVERIFY(!ServiceAccess::preferences(*service).contains("sip_pw_u1"));
        // The old selection stays in the store; it names no line any more.
        QCOMPARE(ServiceAccess::preferences(*service).text("selectedAccount"),
                 std::optional<QString>("u1"));
        // The empty list is stored as such; the key does not disappear.
        QCOMPARE(ServiceAccess::preferences(*service).text("accounts"),
                 std::optional<QString>("[]"));
        QVERIFY(!service->registered());
        QCOMPARE(service->registeredCount(), 0);
        QVERIFY(!service->activeAccount());
    }

    void allLinesActiveRegistersAndRemovesInListOrder() {
        addThreeLines();
        // An engine id starts with a digit and the mark for "not registered" is a dash, so the
        // filter counts the registered lines.
        QCOMPARE(nativeIds(*service).filter(QRegularExpression("^\\d")).size(), 1);
        QVERIFY(service->accountByUid("uid-a")->nativeId);
        QCOMPARE(service->accountByUid("uid-b")->status, RegistrationStatus::idle);
        QCOMPARE(service->accountByUid("uid-c")->status, RegistrationStatus::idle);

        fake->reset();
        // Two ids are enough: uid-a is registered already and is not added again, so uid-b gets 21
        // and uid-c gets 22.
        fake->queueResult("torvi_account_add", 21);
        fake->queueResult("torvi_account_add", 22);
        QCoro::waitFor(service->setAllLinesActive(true));
        QVERIFY(ServiceAccess::preferences(*service).flag("allLinesActive").value_or(false));
        QCOMPARE(fake->callsOf("torvi_account_add"),
                 (QStringList{R"(torvi_account_add("pbx.example.com","b","","","udp",0))",
                              R"(torvi_account_add("pbx.example.com","c","","","udp",0))"}));
        // The engine has taken the line, but its answer about the registration comes later, so the
        // line is not yet registered.
        QCOMPARE(service->accountByUid("uid-b")->status, RegistrationStatus::registering);

        fake->reset();
        QCoro::waitFor(service->setAllLinesActive(false));
        // Only 21 and 22 go. The selected line keeps its registration through both changes of the
        // option.
        QCOMPARE(fake->callsOf("torvi_account_remove"),
                 (QStringList{"torvi_account_remove(21)", "torvi_account_remove(22)"}));
        QCOMPARE(service->accountByUid("uid-b")->status, RegistrationStatus::idle);
        QVERIFY(!service->accountByUid("uid-c")->nativeId);
        QVERIFY(service->accountByUid("uid-a")->nativeId);
    }

    void selectingDuringACall() {
        addThreeLines();
        ActiveCall call;
        call.id = 1;
        // Placed directly in the service's call list; no call runs in the fake engine.
        ServiceAccess::calls(*service).calls.append(call);

        QSignalSpy changed(service.get(), &SipService::changed);
        // Selecting the current line returns before the check for a running call, so it gives no
        // error even now.
        QCoro::waitFor(service->selectAccount("uid-a")); // already selected: nothing
        QCOMPARE(changed.count(), 0);
        QVERIFY(service->lastError().isEmpty());

        fake->reset();
        QCoro::waitFor(service->selectAccount("uid-b"));
        QCOMPARE(service->lastError(), QStringLiteral("Görüşme sürerken hat değiştirilemez"));
        QCOMPARE(service->selectedUid(), QStringLiteral("uid-a"));
        QVERIFY(!service->canSwitchAccount());

        // With all lines active the selection only picks the outgoing line.
        QCoro::waitFor(service->setAllLinesActive(true));
        // Drops the adds that turning on all lines has just caused, so that the checks below see
        // only the change of selection.
        fake->reset();
        QCoro::waitFor(service->selectAccount("uid-b"));
        QCOMPARE(service->selectedUid(), QStringLiteral("uid-b"));
        QVERIFY(service->lastError().isEmpty());
        // uid-b is registered already, so nothing is added or removed that could disturb the
        // running call.
        QVERIFY(fake->callsOf("torvi_account_add").isEmpty());
        QVERIFY(fake->callsOf("torvi_account_remove").isEmpty());
    }

    void switchingTheSelectedLineMovesTheRegistration() {
        addThreeLines();
        // Read from the line instead of written as a number, because addThreeLines() registers
        // uid-a twice and its id is not the first one.
        const int oldId = *service->accountByUid("uid-a")->nativeId;
        fake->reset();
        fake->setResult("torvi_account_add", 40);
        QCoro::waitFor(service->selectAccount("uid-c"));
        QCOMPARE(fake->callsOf("torvi_account_remove"),
                 QStringList{QStringLiteral("torvi_account_remove(%1)").arg(oldId)});
        QCOMPARE(service->accountByUid("uid-c")->nativeId, 40);
        QCOMPARE(ServiceAccess::preferences(*service).text("selectedAccount"),
                 std::optional<QString>("uid-c"));
    }

    void registrationFailuresAndRetries() {
        // Registering a line that is not configured does not start the engine.
        ServiceAccess::lines(*service).accounts = {configured("u0", "")};
        QCoro::waitFor(service->registerAccount("u0"));
        QVERIFY(fake->callsOf("torvi_init").isEmpty());
        QCOMPARE(service->accounts()[0].status, RegistrationStatus::idle);
        // Clears the list, so the line added next is at index 0.
        ServiceAccess::lines(*service).accounts.clear();

        // A negative result means that the engine refused the line. The message shows the code
        // without its sign: -5 becomes 5.
        fake->queueResult("torvi_account_add", -5);
        LogCapture log;
        QCoro::waitFor(service->upsertAccount(configured("u1", "1001", testPassword)));
        const SipAccount &line = service->accounts()[0];
        QCOMPARE(line.status, RegistrationStatus::failed);
        QCOMPARE(line.statusText, QStringLiteral("Hesap eklenemedi (hata kodu: 5)"));
        QVERIFY(!line.nativeId);
        QVERIFY(log.lines.contains("[Torvi] _registerAccount: domain=pbx.example.com user=1001 "
                                   "transport=udp"));
        QVERIFY(log.lines.contains("[Torvi] _registerAccount: accountAdd returned -5"));
        QVERIFY(log.lines.contains(
            "[Torvi] _registerAccount: FAILED — Hesap eklenemedi (hata kodu: 5)"));
        for (const QString &l : log.lines)
            QVERIFY2(!l.contains(testPassword), qPrintable(l));

        // The next pass tries again; this time the engine takes it.
        fake->setResult("torvi_account_add", 7);
        // A failed line has no engine id, so this pass finds it missing from the engine and adds
        // it again.
        QCoro::waitFor(service->applyRegistrationMode());
        QCOMPARE(service->accounts()[0].nativeId, 7);
        QCOMPARE(service->accounts()[0].status, RegistrationStatus::registering);
        QVERIFY(log.lines.contains(
            "[Torvi] _registerAccount: OK nativeId=7, waiting for reg state..."));
    }

    void selectionNamingNoLineFallsBackToTheFirst() {
        QCoro::waitFor(service->upsertAccount(configured("u1", "1001")));
        QCoro::waitFor(service->upsertAccount(configured("u2", "1002")));
        // Set directly, since selecting an unknown line is not the way to get here. Up to now u2
        // was selected, so getting u1 shows that the first line is the fallback and not the
        // earlier selection.
        ServiceAccess::lines(*service).selectedUid = QStringLiteral("gone");
        QCOMPARE(service->activeAccount()->uid, QStringLiteral("u1"));
    }

    // The first line can be a TLS line: before the engine starts, the engine
    // library is asked (loaded, not started) and its answer kept for the run;
    // once the engine runs, the running engine answers.
    void tlsAvailableDoesNotStartTheEngine_data() {
        // The raw number from the engine library. Only 1 counts as yes, so 2 is expected to read
        // as not available.
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("available");
        QTest::newRow("with TLS") << 1 << true;
        QTest::newRow("without TLS") << 0 << false;
        QTest::newRow("not a yes") << 2 << false;
    }

    void tlsAvailableDoesNotStartTheEngine() {
        QFETCH(int, answer);
        QFETCH(bool, available);
        fake->setResult("torvi_has_tls", answer);
        QCOMPARE(service->tlsAvailable(), available);
        // Turns the fake's answer round, so a second question to the library would change the
        // result. The count of one call below confirms that the kept answer was used.
        fake->setResult("torvi_has_tls", available ? 0 : 1);
        QCOMPARE(service->tlsAvailable(), available);
        QCOMPARE(fake->callsOf("torvi_has_tls").size(), 1);
        QVERIFY(fake->callsOf("torvi_init").isEmpty());

        // From here on the kept answer no longer counts: the result follows the fake from 1 to 0
        // between two calls.
        QVERIFY(QCoro::waitFor(service->ensureEngine()));
        fake->setResult("torvi_has_tls", 1);
        QVERIFY(service->tlsAvailable());
        fake->setResult("torvi_has_tls", 0);
        QVERIFY(!service->tlsAvailable());
    }
};

// Gives the tests a QCoreApplication, whose event loop the coroutines and D-Bus need, without
// requiring a display. The moc file is included below because the Q_OBJECT class is defined in
// this source file and not in a header.
QTEST_GUILESS_MAIN(TestSipServiceAccounts)
#include "tst_sip_service_accounts.moc"
