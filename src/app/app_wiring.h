#pragma once

#include <QQmlApplicationEngine>

#include <memory>

class ClickToCallServer;
class DesktopNotifier;
class LocaleController;
class QQuickWindow;
class SipService;
class TrayHost;
class TrayIcon;

// The root of the program once the service exists: the QML engine with the
// window and, around the window, the tray host. The program builds it with
// the desktop's tray and notification service; the end-to-end test builds it
// the same way with a tray of its own.
class AppWiring {
public:
    AppWiring(SipService &service, LocaleController &locale, ClickToCallServer *clickToCall,
              TrayIcon &tray, DesktopNotifier *notifier, bool trayAvailable);
    ~AppWiring();
    AppWiring(const AppWiring &) = delete;
    AppWiring &operator=(const AppWiring &) = delete;

    // None when the window could not be loaded; then there is no tray host.
    QQuickWindow *window() const { return mainWindow; }
    TrayHost *trayHost() const { return host.get(); }
    QQmlApplicationEngine &qmlEngine() { return engine; }

private:
    QQmlApplicationEngine engine;
    QQuickWindow *mainWindow = nullptr;
    std::unique_ptr<TrayHost> host;
};
