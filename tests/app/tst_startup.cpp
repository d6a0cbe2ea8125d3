// Start-up: what the command line asks for, the window options, and the
// program itself started as real processes: hidden or shown, and a second
// start handing its request to the first.
#include "l10n.h"
#include "startup.h"
#include "test_support.h"

#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QTcpSocket>
#include <QTest>
#include <QWindow>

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

bool portTaken(quint16 port) {
    QTcpSocket probe;
    probe.connectToHost(QHostAddress::LocalHost, port);
    const bool connected = probe.waitForConnected(200);
    probe.abort();
    return connected;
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
        if (portTaken(17923))
            QSKIP("port 17923 is in use on this machine");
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

    // What the program writes is the user's alone, and what an earlier
    // version left open to others is closed at the next start.
    void filesAreTheUsersAlone() {
        if (portTaken(17923))
            QSKIP("port 17923 is in use on this machine");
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

    void secondStartHandsOverAndExits() {
        if (portTaken(17923))
            QSKIP("port 17923 is in use on this machine");
        QProcess first;
        prepare(first, home.path() + "/first");
        first.start(TORVI_PROGRAM, {"--minimized"});
        QVERIFY(first.waitForStarted());
        QTRY_VERIFY_WITH_TIMEOUT(portTaken(17923), 10000);

        QProcess second;
        prepare(second, home.path() + "/second");
        second.start(TORVI_PROGRAM, {"tel:+90 212 555 0000"});
        // The first builds its window for the call before it closes the
        // connection: seconds in a sanitizer build.
        QVERIFY(second.waitForFinished(20000));
        QCOMPARE(second.exitStatus(), QProcess::NormalExit);
        QCOMPARE(second.exitCode(), 0);
        QVERIFY(second.readAll().contains("handed over to the running instance"));

        QByteArray said;
        QTRY_VERIFY_WITH_TIMEOUT(
            (said += first.readAll()).contains("[Torvi] TrayHost: dial request +902125550000"),
            5000);
        // The first, started hidden, now shows its window for the call.
        QTRY_VERIFY_WITH_TIMEOUT((said += first.readAll()).contains("first frame"), 5000);

        QProcess third; // no target: only brings the window up
        prepare(third, home.path() + "/third");
        third.start(TORVI_PROGRAM, {});
        QVERIFY(third.waitForFinished(10000));
        QCOMPARE(third.exitCode(), 0);

        first.kill();
        first.waitForFinished();
    }
};

QTEST_MAIN(TestStartup)
#include "tst_startup.moc"
