// Start-up: the command line, the one phone of the session (or handing the
// request to the one already running), the click-to-call listener, the
// language, the service and the window, in that order.
#include "app_paths.h"
#include "app_wiring.h"
#include "call_stillness.h"
#include "click_to_call.h"
#include "desktop_notifier.h"
#include "idle_inhibitor.h"
#include "l10n.h"
#include "media_player_bus.h"
#include "music_pause.h"
#include "network_watch.h"
#include "quit_signals.h"
#include "single_instance.h"
#include "sip_service.h"
#include "startup.h"
#include "system_tray.h"
#include "torvi_log.h"
#include "tray_host.h"

#include <QApplication>

#include <qcoro/qcorotimer.h>

#include <chrono>

using namespace std::chrono_literals;

int main(int argc, char *argv[]) {
    QApplication app(argc, argv);
    AppPaths::applyIdentity();
    AppPaths::keepFilesPrivate();
    QApplication::setApplicationDisplayName(QStringLiteral("Halvora Torvi"));
    QApplication::setApplicationVersion(QStringLiteral(PROJECT_VERSION));

    const StartOptions options = startOptions(app.arguments().mid(1));
    // Log-out, the service manager and Ctrl+C end the program the orderly
    // way (lines unregistered, a recording finished), not by the signal's
    // default of dying at once.
    QuitSignals quitSignals;

    // One phone per session: a later start hands its request to the running
    // phone and ends before it opens anything of its own.
    SingleInstance instance;
    const SingleInstance::Claim claim =
        QCoro::waitFor(instance.claim(options.dialTarget, !options.startHidden));
    if (claim == SingleInstance::Claim::handedOver) {
        torviLog(QStringLiteral("[Torvi] main: handed over to the running instance"));
        return 0;
    }
    if (claim == SingleInstance::Claim::notAnswering)
        return 3;

    // The listener for other programs' requests. Without a session bus it
    // also finds a phone already running: the request goes there and this
    // process ends.
    ClickToCallServer clickToCall;
    if (!clickToCall.start()) {
        if (claim == SingleInstance::Claim::unavailable) {
            if (options.startHidden && ClickToCallServer::runningInstanceListens()) {
                torviLog(QStringLiteral("[Torvi] main: already running; left as it is"));
                return 0;
            }
            if (QCoro::waitFor(ClickToCallServer::forwardToRunningInstance(options.dialTarget))) {
                torviLog(QStringLiteral("[Torvi] main: handed over to the running instance"));
                return 0;
            }
        }
        QCoro::waitFor(QCoro::sleepFor(300ms));
        clickToCall.start(); // without the listener the program runs on
    }

    LocaleController locale;
    locale.load();
    followLanguage(locale);

    SipService service;
    QObject::connect(&app, &QCoreApplication::aboutToQuit, &service, &SipService::dispose);
    if (options.dialTarget) {
        torviLog(QStringLiteral("[Torvi] main: asked to dial %1").arg(*options.dialTarget));
        service.queueDial(*options.dialTarget);
    }

    // The window and everything around it: tray, notifications, close and
    // minimise, click-to-call requests, quitting.
    DesktopNotifier notifier;
    SystemTray tray;
    AppWiring root(service, locale, &clickToCall, tray, &notifier, SystemTray::available());
    if (!root.window())
        return 1;
    root.trayHost()->initTray(QApplication::applicationVersion());
    MediaPlayerBus mediaKeys;
    root.trayHost()->useMediaKeys(&mediaKeys);
    // Waking from sleep and a new way onto the network: the lines register again.
    NetworkWatch networkWatch(QDBusConnection::systemBus());
    QObject::connect(&networkWatch, &NetworkWatch::changed, &service,
                     &SipService::noteNetworkChange);
    // During calls: music players paused, the screen saver held off.
    MusicPause music;
    IdleInhibitor idle;
    CallStillness stillness(service, &music, &idle);
    QObject::connect(&quitSignals, &QuitSignals::quitRequested, root.trayHost(), &TrayHost::quit);
    QObject::connect(&instance, &SingleInstance::dialRequested, root.trayHost(), &TrayHost::dial);
    QObject::connect(&instance, &SingleInstance::showRequested, root.trayHost(),
                     &TrayHost::showWindow);
    instance.startDelivering();
    if (!options.startHidden)
        root.trayHost()->showWindow();
    QApplication::setQuitOnLastWindowClosed(false);
    return app.exec();
}
