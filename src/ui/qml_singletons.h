#pragma once
// The objects that C++ owns and QML reaches as singletons of the module
// "Torvi": the service as `Service` and the language as `Tr`. Start-up hands
// both over once, before an engine loads the module; they outlive every
// engine that uses them. The screens' own types are declared where they are
// defined (QML_ELEMENT).

#include "composed_texts.h"
#include "l10n.h"
#include "line_settings.h"
#include "sip_service.h"

#include <QJSEngine>
#include <QQmlEngine>

// An object that C++ owns, handed to QML as a singleton: the engine asks
// create() for it and gets the one instance, which stays C++'s.
template <class T> struct CppOwnedSingleton {
    static T *create(QQmlEngine *, QJSEngine *) {
        QJSEngine::setObjectOwnership(instance, QJSEngine::CppOwnership);
        return instance;
    }
    static inline T *instance = nullptr;
};

struct ServiceSingleton : CppOwnedSingleton<SipService> {
    Q_GADGET
    QML_FOREIGN(SipService)
    QML_NAMED_ELEMENT(Service)
    QML_SINGLETON
};

struct TrSingleton : CppOwnedSingleton<LocaleController> {
    Q_GADGET
    QML_FOREIGN(LocaleController)
    QML_NAMED_ELEMENT(Tr)
    QML_SINGLETON
};

// A line's enumerated settings as QML names them: LineSettings.Transport.tls,
// LineSettings.SrtpMode.mandatory.
namespace LineSettingsForeign {
Q_NAMESPACE
QML_FOREIGN_NAMESPACE(LineSettings)
QML_NAMED_ELEMENT(LineSettings)
} // namespace LineSettingsForeign

// The composed texts that Tr hands out as `composed`: a type without a name,
// declared so that qmllint knows its functions.
struct ComposedTextsForeign {
    Q_GADGET
    QML_FOREIGN(ComposedTexts)
    QML_ANONYMOUS
};

// Hands the service and the language to the screens, keeps the service's
// texts in the window's language, and prepares engine for
// the module (its import path, the controls' style and the text font). Call
// it before loading the root "qrc:/Torvi/Main.qml".
void provideQmlSingletons(QQmlEngine &engine, SipService &service, LocaleController &locale);

namespace ui {

// What provideQmlSingletons handed over; the screens' state objects that QML
// creates work with these.
SipService &service();
LocaleController &locale();

} // namespace ui
