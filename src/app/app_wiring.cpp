#include "app_wiring.h"

#include "navigation.h"
#include "qml_singletons.h"
#include "sip_service.h"
#include "startup.h"
#include "torvi_log.h"
#include "tray_host.h"

#include <QQuickWindow>
#include <QUrl>

AppWiring::AppWiring(SipService &service, LocaleController &locale, ClickToCallServer *clickToCall,
                     TrayIcon &tray, DesktopNotifier *notifier, bool trayAvailable) {
    provideQmlSingletons(engine, service, locale);
    engine.load(QUrl(QStringLiteral("qrc:/Torvi/Main.qml")));
    if (engine.rootObjects().isEmpty())
        return;
    mainWindow = qobject_cast<QQuickWindow *>(engine.rootObjects().constFirst());
    if (!mainWindow)
        return;
    applyWindowOptions(*mainWindow, service.storedAlwaysOnTop());
    QObject::connect(
        mainWindow, &QQuickWindow::frameSwapped, mainWindow,
        [] {
            if (const auto ms = millisecondsSinceProcessStart())
                torviLog(QStringLiteral("[Torvi] main: first frame %1 ms after start").arg(*ms));
        },
        Qt::SingleShotConnection);

    // Everything around the window: tray, notifications, close and minimise,
    // click-to-call requests, quitting.
    host = std::make_unique<TrayHost>(service, *mainWindow, tray, notifier, clickToCall,
                                      trayAvailable);
    // Without a tray there is no tray menu to quit from: the window offers it.
    if (auto *navigation = mainWindow->findChild<Navigation *>(QStringLiteral("navigation"))) {
        navigation->setQuitInWindow(!trayAvailable);
        QObject::connect(navigation, &Navigation::quitRequested, host.get(), &TrayHost::quit);
    }
}

// The tray host lets go of the window before the engine destroys it.
AppWiring::~AppWiring() {
    host.reset();
}
