// Start-up: what the command line asks for, the window options, and the
// program itself started as real processes: hidden or shown, one phone per
// session with later starts handing their requests to it, and quitting on
// the system's signals. Runs in a network and on a session bus of its own
// (see tests/CMakeLists.txt), so the fixed port and the bus name are free.
#include "click_to_call.h"
#include "l10n.h"
#include "startup.h"
#include "test_support.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDirIterator>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTcpServer>
#include <QTest>
#include <QWindow>

#include <signal.h>

namespace {

// The program with a throw-away home, rendering off screen.
void prepare(QProcess &process, const QString &home) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("HOME", home);
    env.insert("XDG_DATA_HOME", home + "/data");
    env.insert("XDG_CONFIG_HOME", home + "/config");
    env.insert("QT_QPA_PLATFORM", "offscreen");
    process.setProcessEnvironment(env);
    process.setProcessChannelMode(QProcess::MergedChannels);
}

// The same without a session bus: the program then finds a running phone
// through the click-to-call port.
void prepareWithoutBus(QProcess &process, const QString &home) {
    prepare(process, home);
    QProcessEnvironment env = process.processEnvironment();
    env.insert("DBUS_SESSION_BUS_ADDRESS", "unix:path=" + home + "/no-bus");
    process.setProcessEnvironment(env);
}

bool phoneOnTheBus() {
    return QDBusConnection::sessionBus().interface()->isServiceRegistered("io.halvora.torvi");
}

// Reads what the program wrote until `text` appears; false after timeoutMs.
bool waitForOutput(QProcess &program, QByteArray &output, const char *text, int timeoutMs) {
    return QTest::qWaitFor(
        [&] {
            output += program.readAll();
            return output.contains(text);
        },
        timeoutMs);
}

} // namespace

class TestStartup : public QObject {
    Q_OBJECT

private:
    ThrowawayHome home;

private slots:
    void startOptions_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("target");
        QTest::addColumn<bool>("hidden");
        QTest::newRow("nothing") << QStringList{} << "" << false;
        QTest::newRow("minimized") << QStringList{"--minimized"} << "" << true;
        QTest::newRow("minimized with a link shows the window")
            << QStringList{"--minimized", "tel:+90 212 555 0000"} << "+902125550000" << false;
        QTest::newRow("other options are ignored")
            << QStringList{"--verbose", "--x=1"} << "" << false;
        QTest::newRow("not a whole argument") << QStringList{"--minimized=1"} << "" << false;
        QTest::newRow("sip link") << QStringList{"sip:1002@pbx.example.com"} << "1002" << false;
    }

    void startOptions() {
        QFETCH(QStringList, arguments);
        QFETCH(QString, target);
        QFETCH(bool, hidden);
        const StartOptions o = ::startOptions(arguments);
        QCOMPARE(o.dialTarget.value_or(QString()), target);
        QCOMPARE(o.startHidden, hidden);
    }

    void windowOptions() {
        QWindow window;
        applyWindowOptions(window, true);
        QCOMPARE(window.title(), QStringLiteral("Halvora Torvi"));
        QCOMPARE(window.size(), QSize(460, 780));
        QCOMPARE(window.minimumSize(), QSize(360, 520));
        QVERIFY(window.flags().testFlag(Qt::WindowStaysOnTopHint));
        const QRect area = window.screen()->availableGeometry();
        QCOMPARE(window.geometry().center().x() / 10, area.center().x() / 10);
        QWindow plain;
        applyWindowOptions(plain, false);
        QVERIFY(!plain.flags().testFlag(Qt::WindowStaysOnTopHint));
    }

    void qtTextsFollowTheLanguage() {
        LocaleController locale;
        followLanguage(locale);
        const auto cancel = [] {
            return QCoreApplication::translate("QPlatformTheme", "Cancel");
        };
        QCOMPARE(QLocale().name(), QStringLiteral("tr_TR"));
        QCOMPARE(cancel(), QStringLiteral("İptal"));
        locale.set(AppLang::de);
        QCOMPARE(QLocale().name(), QStringLiteral("de_DE"));
        QCOMPARE(cancel(), QStringLiteral("Abbrechen"));
        locale.set(AppLang::en);
        QCOMPARE(cancel(), QStringLiteral("Cancel"));
    }

    void shownOrHidden_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<bool>("shown");
        QTest::newRow("plain start") << QStringList{} << true;
        QTest::newRow("minimized") << QStringList{"--minimized"} << false;
        QTest::newRow("minimized with target") << QStringList{"--minimized", "tel:1002"} << true;
    }

    void shownOrHidden() {
        QFETCH(QStringList, arguments);
        QFETCH(bool, shown);
        QProcess program;
        prepare(program, home.path() + "/" + QTest::currentDataTag());
        program.start(TORVI_PROGRAM, arguments);
        QVERIFY(program.waitForStarted());
        QByteArray output;
        if (shown) {
            QTRY_VERIFY_WITH_TIMEOUT((output += program.readAll()).contains("first frame"), 30000);
        } else {
            // A hidden window never renders a frame.
            QTest::qWait(2500);
            output += program.readAll();
            QVERIFY2(!output.contains("first frame"), output.constData());
        }
        program.kill();
        program.waitForFinished();
    }

    // Without a line the engine library is not even loaded (it is most of
    // the memory a running phone takes); a stored line has it loaded at start.
    void engineLoadedOnlyWithALine_data() {
        QTest::addColumn<QByteArray>("accounts");
        QTest::addColumn<bool>("loaded");
        QTest::newRow("fresh profile") << QByteArray() << false;
        QTest::newRow("one line")
            << QByteArray(R"([{"uid":"e1","domain":"127.0.0.1:5999","user":"1001"}])") << true;
    }

    void engineLoadedOnlyWithALine() {
        QFETCH(QByteArray, accounts);
        QFETCH(bool, loaded);
        const QString root = home.path() + "/engine-" + QTest::currentDataTag();
        if (!accounts.isEmpty()) {
            QVERIFY(QDir().mkpath(root + "/config/Halvora"));
            QFile store(root + "/config/Halvora/Torvi.json");
            QVERIFY(store.open(QIODevice::WriteOnly));
            store.write(
                QJsonDocument(QJsonObject{{"accounts", QString::fromUtf8(accounts)}}).toJson());
        }
        QProcess program;
        prepare(program, root);
        program.start(TORVI_PROGRAM, {});
        QVERIFY(program.waitForStarted());
        QByteArray output;
        QTRY_VERIFY_WITH_TIMEOUT((output += program.readAll()).contains("first frame"), 30000);
        const auto engineMapped = [&program] {
            QFile maps(QStringLiteral("/proc/%1/maps").arg(program.processId()));
            return maps.open(QIODevice::ReadOnly) && maps.readAll().contains("/libtorvi_sip.so");
        };
        if (loaded) {
            QTRY_VERIFY_WITH_TIMEOUT(engineMapped(), 10000);
        } else {
            QTest::qWait(2000); // the stored lines are read by then
            output += program.readAll();
            QVERIFY2(!engineMapped(), output.constData());
        }
        program.kill();
        program.waitForFinished();
    }

    // What the program writes is the user's alone, and what an earlier
    // version left open to others is closed at the next start.
    void filesAreTheUsersAlone() {
        const QString root = home.path() + "/private";
        QDir().mkpath(root + "/config/Halvora");
        QDir().mkpath(root + "/data/Halvora/Torvi");
        const QString oldLog = root + "/data/Halvora/Torvi/sip.log";
        QFile log(oldLog);
        QVERIFY(log.open(QIODevice::WriteOnly));
        log.write("REGISTER sip:pbx SIP/2.0\r\nAuthorization: Digest response=\"x\"\r\n");
        log.close();
        const auto open = QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                          QFileDevice::ReadGroup | QFileDevice::ReadOther;
        QVERIFY(QFile::setPermissions(oldLog, open));
        QVERIFY(QFile::setPermissions(root + "/data/Halvora/Torvi", open | QFileDevice::ExeOwner |
                                                                        QFileDevice::ExeGroup |
                                                                        QFileDevice::ExeOther));

        QProcess program;
        prepare(program, root);
        program.start(TORVI_PROGRAM, {});
        QVERIFY(program.waitForStarted());
        QByteArray output;
        QTRY_VERIFY_WITH_TIMEOUT((output += program.readAll()).contains("first frame"), 30000);
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(root + "/data/Halvora/Torvi/torvi.db"), 10000);
        program.kill();
        program.waitForFinished();

        const auto others = QFileDevice::ReadGroup | QFileDevice::WriteGroup |
                            QFileDevice::ExeGroup | QFileDevice::ReadOther |
                            QFileDevice::WriteOther | QFileDevice::ExeOther;
        QStringList seen;
        QDirIterator it(root, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QFileInfo entry(it.next());
            if (!entry.filePath().contains("/Halvora"))
                continue; // the test's own folders
            seen << entry.fileName();
            QVERIFY2(!(entry.permissions() & others), qPrintable(entry.filePath()));
        }
        QVERIFY2(seen.contains("torvi.db") && seen.contains("sip.log") &&
                     seen.contains("Torvi.json"),
                 qPrintable(seen.join(", ")));
    }

    // Later starts hand their request to the phone and end with 0: a hidden
    // start leaves the phone as it is, a link is dialled there, a plain start
    // brings its window up.
    void laterStartsHandOverAndExit() {
        QProcess first;
        prepare(first, home.path() + "/first");
        first.start(TORVI_PROGRAM, {"--minimized"});
        QVERIFY(first.waitForStarted());
        QTRY_VERIFY_WITH_TIMEOUT(phoneOnTheBus(), 10000);

        const auto later = [&](const QStringList &arguments) {
            QProcess second;
            prepare(second, home.path() + "/later");
            second.start(TORVI_PROGRAM, arguments);
            // The first may still be building its window: seconds in a
            // sanitizer build.
            if (!second.waitForFinished(30000))
                return QByteArray("did not end");
            const QByteArray said = second.readAll();
            return second.exitStatus() == QProcess::NormalExit && second.exitCode() == 0
                       ? said
                       : "ended with " + QByteArray::number(second.exitCode()) + ": " + said;
        };

        QByteArray said;
        QVERIFY(later({"--minimized"}).contains("handed over to the running instance"));
        QTest::qWait(1500);
        said += first.readAll();
        QVERIFY2(!said.contains("first frame"), said.constData()); // still hidden

        QVERIFY(later({"tel:+90 212 555 0000"}).contains("handed over to the running instance"));
        QVERIFY2(waitForOutput(first, said, "a later start asks to dial +902125550000", 5000),
                 said.constData());
        // The first, started hidden, now shows its window for the call.
        QVERIFY2(waitForOutput(first, said, "first frame", 10000), said.constData());

        QVERIFY(later({}).contains("handed over to the running instance"));
        QVERIFY2(waitForOutput(first, said, "a later start asks for the window", 5000),
                 said.constData());
        first.kill();
        first.waitForFinished();
    }

    // Without a session bus the port decides: a hidden later start leaves the
    // phone as it is, a link is handed over and dialled there.
    void withoutABusThePortDecides() {
        QProcess first;
        prepareWithoutBus(first, home.path() + "/nobus-first");
        first.start(TORVI_PROGRAM, {"--minimized"});
        QTRY_VERIFY_WITH_TIMEOUT(ClickToCallServer::runningInstanceListens(), 10000);

        QByteArray said;
        const auto later = [&](const QStringList &arguments) {
            QProcess second;
            prepareWithoutBus(second, home.path() + "/nobus-later");
            second.start(TORVI_PROGRAM, arguments);
            if (!second.waitForFinished(30000))
                return QByteArray("did not end");
            return second.exitCode() == 0 ? second.readAll() : QByteArray("failed");
        };
        QVERIFY(later({"--minimized"}).contains("already running; left as it is"));
        QTest::qWait(1500);
        said += first.readAll();
        QVERIFY2(!said.contains("first frame"), said.constData());

        QVERIFY(later({"tel:+90 212 555 0000"}).contains("handed over to the running instance"));
        QVERIFY2(waitForOutput(first, said,
                               "click-to-call: DIAL +902125550000 from a process of this user: "
                               "dialling",
                               5000),
                 said.constData());
        QVERIFY2(waitForOutput(first, said, "first frame", 10000), said.constData());
        first.kill();
        first.waitForFinished();
    }

    // Two starts close together still give one phone: the one that gets the
    // name runs, the other hands over and ends.
    void twoStartsAtOnceGiveOnePhone() {
        constexpr int rounds = 3;
        int onePhone = 0;
        for (int round = 0; round < rounds; ++round) {
            QProcess a;
            QProcess b;
            prepare(a, home.path() + "/a");
            prepare(b, home.path() + "/b");
            a.start(TORVI_PROGRAM, {"--minimized"});
            QTest::qWait(round * 25); // 0, 25 and 50 ms apart
            b.start(TORVI_PROGRAM, {"tel:1002"});
            QVERIFY(a.waitForStarted() && b.waitForStarted());
            QTRY_VERIFY_WITH_TIMEOUT(
                a.state() == QProcess::NotRunning || b.state() == QProcess::NotRunning, 30000);
            QProcess &ended = a.state() == QProcess::NotRunning ? a : b;
            QProcess &running = &ended == &a ? b : a;
            QCOMPARE(ended.exitCode(), 0);
            QVERIFY(ended.readAll().contains("handed over to the running instance"));
            QByteArray said;
            // Whichever runs has the number: its own, or handed over.
            QVERIFY2(waitForOutput(running, said, "1002", 10000), said.constData());
            QTest::qWait(500);
            if (running.state() == QProcess::Running)
                ++onePhone;
            running.kill();
            running.waitForFinished();
            QTRY_VERIFY_WITH_TIMEOUT(!phoneOnTheBus(), 5000);
        }
        qInfo("two starts within 50 ms: %d of %d rounds gave exactly one phone", onePhone, rounds);
        QCOMPARE(onePhone, rounds);
    }

    // A holder of the name that does not answer, because it is another
    // program that has no such object, or a phone that hangs: a later start
    // says so and ends with an error instead of becoming a second phone.
    void silentHolderOfTheName_data() {
        QTest::addColumn<bool>("frozenPhone");
        QTest::newRow("another program") << false;
        QTest::newRow("a frozen phone") << true;
    }
    void silentHolderOfTheName() {
        QFETCH(bool, frozenPhone);
        QDBusConnection squatter =
            QDBusConnection::connectToBus(QDBusConnection::SessionBus, "squatter");
        QProcess frozen;
        if (frozenPhone) {
            prepare(frozen, home.path() + "/frozen");
            frozen.start(TORVI_PROGRAM, {"--minimized"});
            QTRY_VERIFY_WITH_TIMEOUT(phoneOnTheBus(), 10000);
            QCOMPARE(::kill(pid_t(frozen.processId()), SIGSTOP), 0);
        } else {
            QVERIFY(squatter.registerService("io.halvora.torvi"));
        }
        QProcess program;
        prepare(program, home.path() + "/silent");
        program.start(TORVI_PROGRAM, {"tel:1002"});
        QVERIFY(program.waitForFinished(40000));
        const QByteArray said = program.readAll();
        QCOMPARE(program.exitStatus(), QProcess::NormalExit);
        QVERIFY2(program.exitCode() != 0, said.constData());
        QVERIFY2(said.contains("already runs in this session (bus name io.halvora.torvi) but "
                               "does not answer"),
                 said.constData());
        QVERIFY(!said.contains("first frame"));
        if (frozenPhone) {
            frozen.kill();
            frozen.waitForFinished();
        }
        squatter.unregisterService("io.halvora.torvi");
        QDBusConnection::disconnectFromBus("squatter");
        QTRY_VERIFY_WITH_TIMEOUT(!phoneOnTheBus(), 5000);
    }

    // Another program holding the click-to-call port: the phone runs without
    // the port, and a later start hands over through the bus, never to that
    // program.
    void foreignProgramOnThePort() {
        QTcpServer foreign;
        QVERIFY(foreign.listen(QHostAddress::LocalHost, 17923));
        QProcess first;
        prepare(first, home.path() + "/foreign");
        first.start(TORVI_PROGRAM, {});
        QByteArray said;
        QVERIFY2(waitForOutput(first, said, "first frame", 30000), said.constData());
        QVERIFY(said.contains("cannot listen on 127.0.0.1:17923"));

        QProcess second;
        prepare(second, home.path() + "/foreign-second");
        second.start(TORVI_PROGRAM, {"tel:1002"});
        QVERIFY(second.waitForFinished(30000));
        QCOMPARE(second.exitCode(), 0);
        QVERIFY2(waitForOutput(first, said, "a later start asks to dial 1002", 5000),
                 said.constData());
        QCoreApplication::processEvents();
        QVERIFY(!foreign.hasPendingConnections());
        first.kill();
        first.waitForFinished();
    }

    // Log-out (SIGTERM), a lost terminal (SIGHUP) and Ctrl+C (SIGINT) quit the
    // way the tray menu does: the program ends by itself with 0.
    void quitSignalsEndInOrder_data() {
        QTest::addColumn<int>("number");
        QTest::addColumn<QString>("name");
        QTest::newRow("SIGTERM") << int(SIGTERM) << "SIGTERM";
        QTest::newRow("SIGHUP") << int(SIGHUP) << "SIGHUP";
        QTest::newRow("SIGINT") << int(SIGINT) << "SIGINT";
    }
    void quitSignalsEndInOrder() {
        QFETCH(int, number);
        QFETCH(QString, name);
        QProcess program;
        prepare(program, home.path() + "/signal");
        // The leak check at the end of a sanitizer build's program reports
        // Qt's own caches, which the library never frees; the program's own
        // parts have their leak checks in their tests.
        QProcessEnvironment env = program.processEnvironment();
        env.insert("ASAN_OPTIONS", "detect_leaks=0:abort_on_error=1");
        program.setProcessEnvironment(env);
        program.start(TORVI_PROGRAM, {});
        QByteArray said;
        QVERIFY2(waitForOutput(program, said, "first frame", 30000), said.constData());
        QCOMPARE(::kill(pid_t(program.processId()), number), 0);
        QVERIFY(program.waitForFinished(20000));
        said += program.readAll();
        QCOMPARE(program.exitStatus(), QProcess::NormalExit);
        QCOMPARE(program.exitCode(), 0);
        QVERIFY2(said.contains(QString("quit: %1 received, quitting").arg(name).toLatin1()),
                 said.constData());
        QVERIFY2(said.contains("TrayHost: quitting"), said.constData());
    }
};

QTEST_MAIN(TestStartup)
#include "tst_startup.moc"
