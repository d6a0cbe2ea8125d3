#pragma once
// The window on the telephony service of the stand-in engine, for the screen
// tests: a throw-away home, the UI language, one QML engine with the service
// and the language handed to it (the language singleton belongs to one
// engine, so there is one of each per process), and the window loaded anew
// for each case. A test case derives from it (after QObject) and reaches
// `service`, `fake`, `locale`, `engine`, `window`, `nav` and `ui` as its own.

#include "l10n.h"
#include "qml_driver.h"
#include "service_fixture.h"
#include "test_support.h"

#include <QQmlApplicationEngine>
#include <QQuickWindow>
#include <QSize>

#include <memory>
#include <optional>

class Navigation;

class GuiFixture : public ServiceFixture {
protected:
    enum class Start {
        engine,      // the service's engine is started
        bindingOnly, // a fresh profile: the binding is loaded, no engine started
    };
    // From initTestCase: the home, the language (lang, when given), the
    // service and the QML engine. False when the engine did not start.
    [[nodiscard]] bool openGui(std::optional<AppLang> lang, Start start = Start::engine);
    // From cleanupTestCase: the window, the QML engine, the service and the
    // home, in that order.
    void closeGui();

    // Loads the program's root window at size (its own when empty), shows it
    // and finds its navigation. False, with the failure recorded, when either
    // is missing.
    [[nodiscard]] bool loadWindow(QSize size = {});
    // Deletes the window and forgets what was found in it.
    void closeWindow();
    // The window's object of that name and type, null when there is none.
    template <class T> T *windowChild(const char *name) const {
        return window ? window->findChild<T *>(QLatin1String(name)) : nullptr;
    }

    std::unique_ptr<ThrowawayHome> home;
    std::unique_ptr<LocaleController> locale;
    std::unique_ptr<QQmlApplicationEngine> engine;
    QQuickWindow *window = nullptr;
    Navigation *nav = nullptr;
    QmlDriver ui;
};
