#pragma once

#include <optional>

class LocaleController;
class QObject;
class QQmlEngine;
class SipService;
class Theme;

// Makes the service, the language, the colour scheme, the list models and the
// screens' state types known to QML, for this engine. Call it before loading
// the root "qrc:/Torvi/Main.qml". The service and the controller are owned
// by the caller and must outlive the engine.
//
// QML modules: "Torvi.Ui" 1.0 (singletons Service, Theme, Contacts, History;
// types HomeScreenState, CallPanelState) and "Torvi.L10n" 1.0 (Tr).
void registerQmlTypes(QQmlEngine &engine, SipService &service, LocaleController &locale);

struct UiServices {
    SipService *service = nullptr;
    LocaleController *locale = nullptr;
};

// What registerQmlTypes gave the engine that created object; none for an
// object made outside such an engine.
std::optional<UiServices> uiServicesFor(const QObject *object);
std::optional<UiServices> uiServicesFor(const QQmlEngine *engine);

// The engine's colour scheme, created on first use.
Theme *themeFor(QQmlEngine &engine);
