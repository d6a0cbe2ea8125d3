// Start-up: the command line, the click-to-call listener (or handing the
// request to an instance already running), the language, the service and the
// window, in that order.
#include "app_paths.h"
#include "app_wiring.h"
#include "click_to_call.h"
#include "desktop_notifier.h"
#include "l10n.h"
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

    // The listener first: when another instance of this user already has
    // the port, the request goes there and this process ends.
    ClickToCallServer clickToCall;
    if (!clickToCall.start()) {
        if (QCoro::waitFor(ClickToCallServer::forwardToRunningInstance(options.dialTarget))) {
            torviLog(QStringLiteral("[Torvi] main: handed over to the running instance"));
            return 0;
        }
        QCoro::waitFor(QCoro::sleepFor(300ms));
        clickToCall.start(); // without the listener the program runs on
    }

    LocaleController locale;
    locale.load();
    followLanguage(locale);

    SipService service;
    QObject::connect(&app, &QCoreApplication::aboutToQuit, &service, &SipService::dispose);
    if (options.dialTarget)
        service.queueDial(*options.dialTarget);

    // The window and everything around it: tray, notifications, close and
    // minimise, click-to-call requests, quitting.
    DesktopNotifier notifier;
    SystemTray tray;
    AppWiring root(service, locale, &clickToCall, tray, &notifier, SystemTray::available());
    if (!root.window())
        return 1;
    root.trayHost()->initTray(QApplication::applicationVersion());
    if (!options.startHidden)
        root.trayHost()->showWindow();
    QApplication::setQuitOnLastWindowClosed(false);
    return app.exec();
}
