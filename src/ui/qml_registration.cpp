// Registration of everything QML reaches from C++.
#include "qml_registration.h"

#include "home_screen.h"
#include "l10n.h"
#include "list_models.h"
#include "settings_rules.h"
#include "sip_service.h"
#include "theme.h"

#include <QFont>
#include <QGuiApplication>
#include <QJSEngine>
#include <QPointer>
#include <QQmlEngine>
#include <QQuickStyle>

#include <mutex>

namespace {

// Names of dynamic properties set on the engine itself. Keeping the objects there rather than in
// globals lets two engines in one process each have their own service and theme.
const char serviceProperty[] = "torviService";
const char localeProperty[] = "torviLocale";
const char themeProperty[] = "torviTheme";

// Only for engines that registerQmlTypes has already given a service and a language.
SipService &serviceOf(QQmlEngine *engine) {
    return *uiServicesFor(engine)->service;
}

} // namespace

std::optional<UiServices> uiServicesFor(const QQmlEngine *engine) {
    if (!engine)
        return std::nullopt;
    // A property that was not set, or that holds an object of another class, comes out of the cast
    // as null. One null is enough to make the whole answer empty, so a caller never gets half a
    // pair.
    auto *service =
        qobject_cast<SipService *>(engine->property(serviceProperty).value<QObject *>());
    auto *locale =
        qobject_cast<LocaleController *>(engine->property(localeProperty).value<QObject *>());
    if (!service || !locale)
        return std::nullopt;
    return UiServices{service, locale};
}

std::optional<UiServices> uiServicesFor(const QObject *object) {
    // qmlEngine gives null for an object without a QML context, and the other overload turns that
    // into an empty answer.
    return uiServicesFor(qmlEngine(object));
}

Theme *themeFor(QQmlEngine &engine) {
    auto *theme = qobject_cast<Theme *>(engine.property(themeProperty).value<QObject *>());
    if (!theme) {
        // The engine is the parent, so the theme goes with it. Storing the pointer back on the
        // engine makes the QML singleton and C++ callers share one object.
        theme = new Theme(&engine);
        QJSEngine::setObjectOwnership(theme, QJSEngine::CppOwnership);
        engine.setProperty(themeProperty, QVariant::fromValue<QObject *>(theme));
    }
    return theme;
}

void registerQmlTypes(QQmlEngine &engine, SipService &service, LocaleController &locale) {
    // Set before anything can be loaded, because the singleton callbacks below read these
    // properties when QML first uses a type.
    engine.setProperty(serviceProperty, QVariant::fromValue<QObject *>(&service));
    engine.setProperty(localeProperty, QVariant::fromValue<QObject *>(&locale));
    // Without this the engine would take over the object its singleton callback returns and delete
    // it, though the caller owns it.
    QJSEngine::setObjectOwnership(&service, QJSEngine::CppOwnership);
    // The module "Torvi" lives in the resources under /Torvi.
    engine.addImportPath(QStringLiteral("qrc:/"));
    // Tr is one registration per process: once per controller.
    static QPointer<LocaleController> exposed;
    // The QPointer turns null when a controller is destroyed, so a new controller is exposed even
    // if it happens to get the same address.
    if (exposed != &locale) {
        locale.exposeToQml();
        exposed = &locale;
    }

    // The types are the same for every engine; the callbacks find each
    // engine's own objects.
    static std::once_flag once;
    // Style, font and type registrations belong to the process, so a second engine skips them. The
    // callbacks capture nothing and take the engine as an argument, which is what lets one
    // registration serve several engines.
    std::call_once(once, [] {
        QQuickStyle::setStyle(QStringLiteral("Material"));
        // Every text of the program, controls and popups included.
        QFont font = QGuiApplication::font();
        font.setFamilies({Theme::textFont()});
        QGuiApplication::setFont(font);
        const char *uri = "Torvi.Ui";
        qmlRegisterSingletonType<SipService>(
            uri, 1, 0, "Service",
            [](QQmlEngine *e, QJSEngine *) -> QObject * { return &serviceOf(e); });
        qmlRegisterSingletonType<Theme>(
            uri, 1, 0, "Theme",
            [](QQmlEngine *e, QJSEngine *) -> QObject * { return themeFor(*e); });
        qmlRegisterSingletonType<ContactsModel>(uri, 1, 0, "Contacts",
                                                [](QQmlEngine *e, QJSEngine *) -> QObject * {
                                                    // A new model for each engine that asks. It has no
                                                    // parent; the engine owns what a singleton callback
                                                    // returns.
                                                    return new ContactsModel(serviceOf(e));
                                                });
        qmlRegisterSingletonType<HistoryModel>(
            uri, 1, 0, "History",
            [](QQmlEngine *e, QJSEngine *) -> QObject * { return new HistoryModel(serviceOf(e)); });
        qmlRegisterType<HomeScreen>(uri, 1, 0, "HomeScreenState");
        qmlRegisterType<HistoryPanelModel>(uri, 1, 0, "HistoryPanelModel");
        qmlRegisterType<SettingsState>(uri, 1, 0, "SettingsState");
        qmlRegisterUncreatableType<CallPanelState>(uri, 1, 0, "CallPanelState",
                                                   QStringLiteral("read HomeScreenState.panel"));
    });
}
