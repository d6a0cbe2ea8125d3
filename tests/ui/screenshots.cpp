// Renders the main window in the shared screen states (tests/support/
// screen_states), at each of their sizes, in every language and in light and
// dark, to PNG files: <folder>/<state>-<size>-<lang>-<light|dark>.png.
// scripts/screenshots runs it under a virtual X server.
#include "l10n.h"
#include "qml_singletons.h"
#include "screen_states.h"
#include "sip_service.h"
#include "test_support.h"
#include "theme.h"

#include <QDir>
#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QQmlComponent>
#include <QQuickWindow>
#include <QStyleHints>
#include <QTest>

#include <cstdio>

int main(int argc, char *argv[]) {
    // The same pictures in every run: a fixed home (the recording folder's
    // path is on screen) and a text cursor that does not blink.
    ThrowawayHome home(QDir::temp().filePath(QStringLiteral("torvi-screenshots-home")));
    QGuiApplication app(argc, argv);
    QGuiApplication::styleHints()->setCursorFlashTime(0);
    const QString folder = app.arguments().value(1, QStringLiteral("screenshots"));
    // A second argument renders only the states whose name contains it.
    const QString only = app.arguments().value(2);
    QDir().mkpath(folder);

    LocaleController locale;
    SipService service;
    QCoro::waitFor(service.ensureEngine()); // the stand-in engine, started before any screen
    QQmlApplicationEngine engine;
    provideQmlSingletons(engine, service, locale);

    // The colour scheme is the engine's singleton Theme: the module is imported
    // once so that the type is known before the first window loads.
    QQmlComponent importer(&engine);
    importer.setData("import QtQml\nimport Torvi\nQtObject {}", QUrl());
    auto *theme = engine.singletonInstance<Theme *>(qmlTypeId("Torvi", 1, 0, "Theme"));
    if (!theme)
        return 1;

    int written = 0;
    for (AppLang lang : l10n::languages) {
        for (const bool dark : {false, true}) {
            locale.set(lang);
            theme->setMode(dark ? QStringLiteral("dark") : QStringLiteral("light"));
            for (const ScreenStates::State &state : ScreenStates::all()) {
                if (!only.isEmpty() && !state.name.contains(only))
                    continue;
                for (const ScreenStates::Size &size : ScreenStates::sizes()) {
                    QQuickWindow *window = ScreenStates::show(engine, service, state, size.size);
                    if (!window)
                        return 1;
                    const QString path = QDir(folder).filePath(
                        QStringLiteral("%1-%2-%3-%4.png")
                            .arg(state.name, size.name, l10n::storedName(lang),
                                 dark ? QStringLiteral("dark") : QStringLiteral("light")));
                    const bool saved = window->grabWindow().save(path);
                    delete window;
                    if (!saved) {
                        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
                        return 1;
                    }
                    ++written;
                }
            }
        }
    }
    std::printf("%d pictures in %s\n", written, qPrintable(folder));
    return 0;
}
