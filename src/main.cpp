// Start-up: the command line, the click-to-call listener (or handing the
// request to an instance already running), the language, the service and the
// window, in that order.
#include "app_paths.h"
#include "click_to_call.h"
#include "l10n.h"
#include "preferences.h"
#include "sip_service.h"
#include "startup.h"
#include "torvi_log.h"

#include <QApplication>
#include <QQmlApplicationEngine>
#include <QQmlContext>
#include <QQuickWindow>
#include <QUrl>

#include <qcoro/qcorotimer.h>

#include <chrono>

using namespace std::chrono_literals;

namespace {

void bringToFront(QQuickWindow *window) {
    if (!window)
        return;
    window->show();
    window->raise();
    window->requestActivate();
}

} // namespace

int main(int argc, char *argv[]) {
    QApplication app(argc, argv);
    AppPaths::applyIdentity();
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

    SipService service;
    QObject::connect(&app, &QCoreApplication::aboutToQuit, &service, &SipService::dispose);
    if (options.dialTarget)
        service.queueDial(*options.dialTarget);

    QQmlApplicationEngine engine;
    locale.exposeToQml();
    engine.rootContext()->setContextProperty(QStringLiteral("startMinimized"), options.startHidden);
    engine.load(QUrl(QStringLiteral("qrc:/Torvi/qml/Main.qml")));
    if (engine.rootObjects().isEmpty())
        return 1;
    auto *window = qobject_cast<QQuickWindow *>(engine.rootObjects().constFirst());
    if (window) {
        const Preferences preferences;
        applyWindowOptions(*window, preferences.flag(QStringLiteral("alwaysOnTop")) == true);
        QObject::connect(
            window, &QQuickWindow::frameSwapped, window,
            [] {
                if (const auto ms = millisecondsSinceProcessStart())
                    torviLog(
                        QStringLiteral("[Torvi] main: first frame %1 ms after start").arg(*ms));
            },
            Qt::SingleShotConnection);
        if (!options.startHidden)
            bringToFront(window);
    }

    // Requests from other programs: a number to dial, or just the window.
    QObject::connect(&clickToCall, &ClickToCallServer::onDialRequest, &service,
                     [&service, window](const QString &target) {
                         torviLog(QStringLiteral("[Torvi] main: dial request %1").arg(target));
                         bringToFront(window);
                         service.queueDial(target);
                     });
    QObject::connect(&clickToCall, &ClickToCallServer::onShowRequest, &service,
                     [window] { bringToFront(window); });
    return app.exec();
}
