/*
 * Builds the home, language, service and QML engine in that order, since the engine is handed the
 * service and the language. closeGui takes the window down before the engine it was loaded with,
 * and the engine before the service.
 */
#include "gui_fixture.h"

#include "navigation.h"
#include "qml_singletons.h"

#include <QTest>

bool GuiFixture::openGui(std::optional<AppLang> lang, Start start) {
    home = std::make_unique<ThrowawayHome>();
    locale = std::make_unique<LocaleController>();
    if (lang)
        locale->set(*lang);
    if (start == Start::engine) {
        if (!startEngine())
            return false;
    } else {
        service = std::make_unique<SipService>();
        loadBinding();
    }
    engine = std::make_unique<QQmlApplicationEngine>();
    provideQmlSingletons(*engine, *service, *locale);
    return true;
}

void GuiFixture::closeGui() {
    closeWindow();
    engine.reset();
    service.reset();
    home.reset();
}

bool GuiFixture::loadWindow(QSize size) {
    if (!ui.loadMain(*engine, size))
        return false;
    window = ui.window();
    nav = windowChild<Navigation>("navigation");
    if (!nav)
        QTest::qFail("the window has no navigation", __FILE__, __LINE__);
    return nav != nullptr;
}

// nav was found inside the window and would dangle after the delete, so both are cleared. Without
// a window this does nothing.
void GuiFixture::closeWindow() {
    delete window;
    window = nullptr;
    nav = nullptr;
}
