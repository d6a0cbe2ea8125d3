// The whole phone, end to end: the program's own root (service, real engine,
// QML window, tray host) against kamailio and baresip on 127.0.0.1, with a
// notification server of the test's own on the private session bus. The
// slots run in order and share one program: a line is added and registers,
// the window goes to the tray, a call comes in and is answered from the
// notification, DTMF, hold and recording are used and the call is hung up; a
// second caller from the phone book rings unanswered and counts as missed.
// "Çıkış" is checked on a second copy of the program in a child process,
// where the exit code can be seen.
#include "app_wiring.h"
#include "desktop_notifier.h"
#include "history_rules.h"
#include "l10n.h"
#include "notification_server.h"
#include "preferences.h"
#include "qml_driver.h"
#include "recording_tray.h"
#include "service_access.h"
#include "sip_service.h"
#include "test_support.h"
#include "tray_host.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QQuickItem>
#include <QQuickWindow>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QtEndian>

#include <memory>

namespace {

QString env(const char *name) {
    return qEnvironmentVariable(name);
}

// baresip as the other phone: it calls our line through kamailio as soon as
// it starts (from the SIP address user@127.0.0.1), and with quitAfter set it
// gives up after that many seconds.
class CallingPhone {
public:
    CallingPhone(int port, const QString &user, int quitAfter = 0) {
        QFile in(QStringLiteral(BARESIP_DIR "/config.in"));
        in.open(QIODevice::ReadOnly);
        QByteArray config = in.readAll();
        config.replace("@PORT@", QByteArray::number(port))
            .replace("@DIR@", dir.path().toUtf8())
            .replace("@RTP_FIRST@", QByteArray::number(port + 2000))
            .replace("@RTP_LAST@", QByteArray::number(port + 2019));
        QFile out(dir.filePath("config"));
        out.open(QIODevice::WriteOnly);
        out.write(config);
        QFile accounts(dir.filePath("accounts"));
        accounts.open(QIODevice::WriteOnly);
        accounts.write(
            QStringLiteral("<sip:%1@127.0.0.1:%2>;regint=0\n").arg(user).arg(port).toUtf8());
        accounts.close();
        QStringList args{"-f", dir.path(), "-v", "-e",
                         "/dial sip:" + env("TORVI_TEST_USER") + "@" + env("TORVI_TEST_REGISTRAR")};
        if (quitAfter > 0)
            args << "-t" << QString::number(quitAfter);
        process.setProcessChannelMode(QProcess::MergedChannels);
        process.setStandardOutputFile(dir.filePath("baresip.log"));
        process.start("baresip", args);
        process.waitForStarted();
    }
    ~CallingPhone() {
        if (process.state() != QProcess::NotRunning) {
            process.terminate();
            if (!process.waitForFinished(3000))
                process.kill();
            process.waitForFinished(2000);
        }
    }
    QString log() const {
        QFile file(dir.filePath("baresip.log"));
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }
    QStringList receivedDigits() const {
        static const QRegularExpression received("received event: '(.)' \\(end=1\\)");
        QStringList digits;
        for (auto it = received.globalMatch(log()); it.hasNext();)
            digits << it.next().captured(1);
        return digits;
    }

    QTemporaryDir dir;
    QProcess process;
};

// The largest sample of a 16-bit PCM WAV file; -1 when it is not one.
int wavPeak(const QString &path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray data = file.readAll();
    if (data.size() < 12 || !data.startsWith("RIFF") || data.mid(8, 4) != "WAVE")
        return -1;
    qsizetype at = 12;
    int bits = 0;
    while (at + 8 <= data.size()) {
        const QByteArray id = data.mid(at, 4);
        const auto size = qFromLittleEndian<quint32>(data.constData() + at + 4);
        const qsizetype body = at + 8;
        if (id == "fmt " && body + 16 <= data.size())
            bits = qFromLittleEndian<quint16>(data.constData() + body + 14);
        if (id == "data") {
            if (bits != 16)
                return -1;
            int peak = 0;
            const qsizetype end = std::min<qsizetype>(data.size(), body + qsizetype(size));
            for (qsizetype i = body; i + 1 < end; i += 2)
                peak =
                    std::max(peak, std::abs(int(qFromLittleEndian<qint16>(data.constData() + i))));
            return peak;
        }
        at = body + qsizetype(size) + (size & 1);
    }
    return -1;
}

// A line on the test registrar.
SipAccount testLine(const QString &label) {
    SipAccount line = SipService::newAccountTemplate();
    line.label = label;
    line.domain = env("TORVI_TEST_REGISTRAR");
    line.user = env("TORVI_TEST_USER");
    line.password = env("TORVI_TEST_PASSWORD");
    line.transport = Transport::udp;
    return line;
}

QString menuStatus(const RecordingTray &tray) {
    return tray.menu.isEmpty() ? QString() : tray.menu.first().text;
}

// The child process of quitsWithCodeZero: the program's root with a line,
// quitting through the tray menu once the line is registered. Prints what
// the engine and the tray were left in after the event loop ended.
int runQuitChild(int argc, char **argv) {
    QApplication app(argc, argv);
    AppPaths::applyIdentity();
    LocaleController locale;
    SipService service;
    DesktopNotifier notifier;
    RecordingTray tray;
    AppWiring root(service, locale, nullptr, tray, &notifier, true);
    if (!root.window())
        return 3;
    root.trayHost()->initTray(QStringLiteral("0"));
    root.trayHost()->showWindow();
    QObject::connect(&service, &SipService::changed, &tray, [&] {
        if (service.registered() && !tray.removed) {
            QTimer::singleShot(0, &tray, [&] { emit tray.menuItemChosen(QStringLiteral("exit")); });
        }
    });
    QTimer::singleShot(0, &service, [&] { service.upsertAccount(testLine("Child")); });
    QTimer::singleShot(40000, &app, [] { QCoreApplication::exit(4); });
    const int code = app.exec();
    printf("after exit: engine %s, tray icon %s, window %s\n",
           ServiceAccess::ffi(service) ? "running" : "shut down",
           tray.removed ? "removed" : "shown",
           root.window() && root.window()->handle() ? "exists" : "destroyed");
    fflush(stdout);
    return code;
}

} // namespace

class TestEndToEnd : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<ThrowawayHome> home;
    std::unique_ptr<NotificationServer> server;
    std::unique_ptr<LocaleController> locale;
    std::unique_ptr<SipService> service;
    std::unique_ptr<DesktopNotifier> notifier;
    std::unique_ptr<RecordingTray> tray;
    std::unique_ptr<AppWiring> root;
    std::unique_ptr<CallingPhone> phone;
    QTemporaryDir recordings;
    QQuickWindow *window = nullptr;
    TrayHost *host = nullptr;
    int nextPort = 0;

    QmlDriver ui;

    const ActiveCall *call() { return service->activeCall(); }

private slots:
    void initTestCase() {
        QVERIFY2(!env("TORVI_TEST_REGISTRAR").isEmpty(), "run through with-phone-peers.sh");
        nextPort = env("TORVI_TEST_PORT_BASE").toInt();
        server = std::make_unique<NotificationServer>();
        home = std::make_unique<ThrowawayHome>();
        {
            // An earlier run chose a USB microphone that is not plugged in
            // now; back then it had index 3.
            Preferences earlier;
            earlier.setText("captureDeviceId", "pulse:torvi_usb_mic");
            earlier.setInteger("captureDevice", 3);
        }
        locale = std::make_unique<LocaleController>();
        locale->set(AppLang::tr);
        service = std::make_unique<SipService>();
        notifier = std::make_unique<DesktopNotifier>();
        tray = std::make_unique<RecordingTray>();
        root = std::make_unique<AppWiring>(*service, *locale, nullptr, *tray, notifier.get(), true);
        window = root->window();
        QVERIFY(window);
        ui.setWindow(window);
        host = root->trayHost();
        host->initTray(QStringLiteral("0.1.0"));
        host->showWindow();
        QVERIFY(QTest::qWaitForWindowExposed(window));
        QTRY_COMPARE(ui.textOf("statusText"), T(AppLang::tr, TextKey::noAccount));
        QCOMPARE(menuStatus(*tray), QStringLiteral("Bağlı değil"));
    }

    // What the account editor does on submit.
    void addedLineRegisters() {
        QCoro::waitFor(service->upsertAccount(testLine("Ofis")));
        QTRY_VERIFY_WITH_TIMEOUT(service->registered(), 10000);
        QTRY_COMPARE(ui.textOf("statusText"), T(AppLang::tr, TextKey::connected));
        QCOMPARE(menuStatus(*tray), QStringLiteral("Bağlı"));
        // The password went to the vault, not to the preference file.
        QVERIFY(
            ServiceAccess::preferences(*service).text("accounts").value_or("").contains("Ofis"));
        QVERIFY(!ServiceAccess::preferences(*service)
                     .text("accounts")
                     .value_or("")
                     .contains(env("TORVI_TEST_PASSWORD")));
        // A fresh profile: the engine, started for this line, offers opus,
        // G722, PCMA and PCMU first, then whatever else it has on.
        QStringList order;
        for (const Codec &codec : service->codecs())
            if (codec.priority > 0)
                order << codec.id;
        QVERIFY2(order.size() >= 4, qPrintable(order.join(", ")));
        QCOMPARE(order.mid(0, 4),
                 (QStringList{"opus/48000/2", "G722/16000/1", "PCMA/8000/1", "PCMU/8000/1"}));
    }

    // The microphone chosen in an earlier run is absent at start: the
    // system default serves meanwhile, the choice stays stored, and the
    // microphone is taken again once it is plugged in, without Refresh.
    void chosenMicrophoneComesBack() {
        QCOMPARE(service->captureDevice(), -1);
        QCOMPARE(ServiceAccess::preferences(*service).text("captureDeviceId"),
                 std::optional<QString>("pulse:torvi_usb_mic"));
        QProcess pactl;
        pactl.start("pactl", {"load-module", "module-remap-source", "source_name=torvi_usb_mic",
                              "master=torvi_mic_feed.monitor",
                              "source_properties=device.description=Torvi-USB-Mic"});
        QVERIFY(pactl.waitForFinished());
        const QString module = QString::fromUtf8(pactl.readAllStandardOutput()).trimmed();
        QVERIFY2(!module.isEmpty(), pactl.readAllStandardError().constData());
        QTRY_VERIFY_WITH_TIMEOUT(service->captureDevice() >= 0, 5000);
        QStringList names;
        for (const AudioDevice &d : service->microphones())
            if (d.index == service->captureDevice())
                names << d.name << d.identity;
        QCOMPARE(names, (QStringList{"Torvi-USB-Mic", "pulse:torvi_usb_mic"}));

        QProcess::execute("pactl", {"unload-module", module});
        QTRY_COMPARE_WITH_TIMEOUT(service->captureDevice(), -1, 5000);
        QCOMPARE(ServiceAccess::preferences(*service).text("captureDeviceId"),
                 std::optional<QString>("pulse:torvi_usb_mic"));
        QVERIFY(service->lastError().isEmpty()); // no call used it
    }

    void closingHidesToTheTray() {
        window->close();
        QTRY_VERIFY(!window->isVisible());
        QVERIFY(host->hidden());
        QVERIFY(!tray->removed);
        QTest::qWait(500);
        QVERIFY(service->registered());
    }

    void incomingCallIsAnsweredFromTheNotification() {
        phone = std::make_unique<CallingPhone>(nextPort++, QStringLiteral("2002"));
        QTRY_VERIFY_WITH_TIMEOUT(server->lastTitled("Gelen arama").has_value(), 10000);
        const NotificationServer::Shown shown = *server->lastTitled("Gelen arama");
        QCOMPARE(shown.body, QStringLiteral("2002"));
        QCOMPARE(shown.actions,
                 (QStringList{"default", "", "answer", "Yanıtla", "reject", "Reddet"}));
        QVERIFY(!window->isVisible());
        QVERIFY(call() && call()->incoming);
        server->invoke(shown.id, QStringLiteral("answer"));
        QTRY_VERIFY_WITH_TIMEOUT(call() && call()->state == CallState::confirmed, 5000);
        QTRY_VERIFY(window->isVisible());
        QTRY_VERIFY(server->closed.contains(shown.id));
        QTRY_COMPARE(ui.textOf("callLabel"), QStringLiteral("2002"));
    }

    void dtmfReachesThePhone() {
        QVERIFY(call() && call()->state == CallState::confirmed);
        QTest::qWait(500);
        for (const QString key : {"1", "2", "#"}) {
            QVERIFY2(ui.click("compactKey_" + key), qPrintable(key));
            QTest::qWait(400);
        }
        QTRY_COMPARE_WITH_TIMEOUT(phone->receivedDigits(), (QStringList{"1", "2", "#"}), 5000);
    }

    // Recording runs while the call is held and resumed. The phone sends a
    // 440 Hz tone: the file must hold sound.
    void recordingAcrossHoldAndResume() {
        QVERIFY(call() && call()->state == CallState::confirmed);
        // The folder chosen in the settings (stored options were read when
        // the home screen mounted).
        ServiceAccess::options(*service).recordDir = recordings.path();
        service->saveOptions();
        QVERIFY(ui.click("recordActionButton"));
        QTRY_VERIFY2_WITH_TIMEOUT(call() && call()->recording, qPrintable(service->lastError()),
                                  3000);
        const QString path = call()->recordingPath.value_or(QString());
        QTest::qWait(1500);

        QVERIFY(ui.click("holdActionButton"));
        QTRY_VERIFY_WITH_TIMEOUT(call() && call()->held, 5000);
        QVERIFY(ui.click("holdActionButton"));
        QTRY_VERIFY_WITH_TIMEOUT(call() && !call()->held, 5000);
        QCOMPARE(call()->state, CallState::confirmed);
        QVERIFY(call()->recording);
        QTest::qWait(1000);

        QVERIFY(ui.click("recordActionButton"));
        QTRY_VERIFY(call() && !call()->recording);
        QVERIFY2(path.startsWith(recordings.path()), qPrintable(path));
        QVERIFY2(wavPeak(path) > 1000, qPrintable(QStringLiteral("peak %1, %2 bytes")
                                                      .arg(wavPeak(path))
                                                      .arg(QFileInfo(path).size())));
    }

    void hangingUpWritesTheHistory() {
        QVERIFY(call());
        const QDateTime connected = call()->connectedAt.value_or(QDateTime());
        QVERIFY(connected.isValid());
        QTest::qWait(1000);
        // The duration lies between the time up to the click and the time up
        // to the moment the call is seen gone (a loaded machine may be slow).
        const qint64 atLeast = connected.secsTo(QDateTime::currentDateTime());
        QVERIFY(ui.click("hangupButton"));
        QTRY_VERIFY_WITH_TIMEOUT(service->calls().isEmpty(), 5000);
        const qint64 atMost = connected.secsTo(QDateTime::currentDateTime());
        QTRY_VERIFY(!service->history().isEmpty());
        const CallLogEntry row = service->history().first();
        QCOMPARE(row.number, QStringLiteral("2002"));
        QVERIFY(row.incoming);
        QVERIFY(row.answered);
        QVERIFY2(
            atLeast >= 3 && row.durationSec >= atLeast - 1 && row.durationSec <= atMost + 1,
            qPrintable(QString("%1 not in %2..%3").arg(row.durationSec).arg(atLeast).arg(atMost)));
        QCOMPARE(service->missedCount(), 0);
        QQuickItem *badge = ui.item("missedBadge");
        QVERIFY(badge);
        QVERIFY(!badge->isVisible());
        // The window was shown by the answer: no call-ended notification.
        QVERIFY(!server->lastTitled("Arama sonlandı"));
        phone.reset();
    }

    void phoneBookCallerUnansweredIsMissed() {
        Contact ayse;
        ayse.name = QStringLiteral("Ayşe Yılmaz");
        ayse.number = QStringLiteral("+90 532 111 22 33");
        QCoro::waitFor(service->upsertContact(ayse));
        window->showMinimized(); // minimising sends the window to the tray too
        QTRY_VERIFY(host->hidden());
        QTRY_VERIFY(!window->isVisible());
        const qsizetype before = server->shown.size();

        phone = std::make_unique<CallingPhone>(nextPort++, QStringLiteral("+905321112233"), 5);
        QTRY_VERIFY_WITH_TIMEOUT(server->shown.size() > before, 10000);
        QCOMPARE(server->shown.last().title, QStringLiteral("Gelen arama"));
        QCOMPARE(server->shown.last().body, QStringLiteral("Ayşe Yılmaz"));
        // The caller gives up; nobody answered.
        QTRY_VERIFY_WITH_TIMEOUT(service->calls().isEmpty(), 15000);
        QTRY_VERIFY(server->lastTitled("Arama sonlandı").has_value());
        QCOMPARE(server->lastTitled("Arama sonlandı")->body, QStringLiteral("Ayşe Yılmaz"));
        QTRY_COMPARE(service->history().size(), 2);
        const CallLogEntry row = service->history().first();
        QVERIFY(row.incoming);
        QVERIFY(!row.answered);
        QCOMPARE(Contact::normalize(row.number), QStringLiteral("+905321112233"));
        QCOMPARE(service->displayName(row.number), QStringLiteral("Ayşe Yılmaz"));
        QTRY_COMPARE(service->missedCount(), 1);
        host->showWindow();
        QQuickItem *badge = ui.item("missedBadge");
        QVERIFY(badge);
        QTRY_VERIFY(badge->isVisible());
        QVERIFY(!badge->childItems().isEmpty());
        QCOMPARE(badge->childItems().first()->property("text").toString(), QStringLiteral("1"));

        // The history panel: the contact's name on the missed call, the
        // number and the duration on the answered one; opening it counts the
        // missed call as seen.
        const CallLogEntry answered = service->history().at(1);
        QVERIFY(ui.click("historyButton"));
        QTRY_VERIFY(ui.item("historyRow_1"));
        QCOMPARE(ui.textIn("historyRow_0", "historyName"), QStringLiteral("Ayşe Yılmaz"));
        QCOMPARE(ui.textIn("historyRow_1", "historyName"), QStringLiteral("2002"));
        const QString duration =
            screen::historyDurationText(answered.durationSec, true, true, AppLang::tr);
        QVERIFY2(ui.textIn("historyRow_1", "historyDetail").endsWith(duration),
                 qPrintable(ui.textIn("historyRow_1", "historyDetail") + " / " + duration));
        QTRY_COMPARE(service->missedCount(), 0);
        QTRY_VERIFY(!badge->isVisible());
        phone.reset();
    }

    // "Çıkış" from the tray menu, in a process of its own.
    void quitsWithCodeZero() {
        QTemporaryDir childHome;
        QProcess child;
        QProcessEnvironment childEnv = QProcessEnvironment::systemEnvironment();
        childEnv.insert("XDG_CONFIG_HOME", childHome.filePath("config"));
        childEnv.insert("XDG_DATA_HOME", childHome.filePath("data"));
        child.setProcessEnvironment(childEnv);
        child.setProcessChannelMode(QProcess::MergedChannels);
        child.start(QCoreApplication::applicationFilePath(), {"--quit-child"});
        QVERIFY(child.waitForFinished(60000));
        const QString output = QString::fromUtf8(child.readAll());
        QCOMPARE(child.exitStatus(), QProcess::NormalExit);
        QVERIFY2(child.exitCode() == 0, qPrintable(output));
        QVERIFY2(
            output.contains("after exit: engine shut down, tray icon removed, window destroyed"),
            qPrintable(output));
    }

    void cleanupTestCase() {
        phone.reset();
        if (service)
            service->dispose();
        root.reset();
    }
};

int main(int argc, char **argv) {
    if (argc > 1 && qstrcmp(argv[1], "--quit-child") == 0)
        return runQuitChild(argc, argv);
    QApplication app(argc, argv);
    TestEndToEnd test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_end_to_end.moc"
