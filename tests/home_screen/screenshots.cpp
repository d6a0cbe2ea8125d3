// Renders the main window in a fixed set of states, in every language and in
// light and dark, to PNG files: <folder>/<state>-<lang>-<light|dark>.png.
// scripts/screenshots runs it under a virtual X server.
#include "home_screen.h"
#include "l10n.h"
#include "qml_registration.h"
#include "sip_service.h"
#include "test_support.h"
#include "theme.h"

#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QQmlApplicationEngine>
#include <QQuickWindow>
#include <QTest>

#include <cstdio>
#include <functional>

namespace {

// The uid doubles as the user name, so an account made with 1001 has 1001 in both fields.
SipAccount line(const QString &uid, const QString &label, RegistrationStatus status) {
    SipAccount account;
    account.uid = uid;
    account.label = label;
    account.user = uid;
    account.domain = QStringLiteral("santral.example.com");
    account.status = status;
    return account;
}

// connectedSeconds backdates the start of the call from the present: 754 puts it 12 minutes 34
// seconds ago. Zero leaves connectedAt unset.
ActiveCall call(int id, int state, bool incoming, const QString &remote, int connectedSeconds) {
    ActiveCall c;
    c.id = id;
    c.state = state;
    c.incoming = incoming;
    c.remote = remote;
    c.accountTitle = QStringLiteral("Ofis");
    if (connectedSeconds > 0)
        c.connectedAt = QDateTime::currentDateTime().addSecs(-connectedSeconds);
    return c;
}

// One picture to take. The name becomes the first part of the file name, setUp fills the service
// before the window is told of a change, and act then works on the screen itself. act may be
// empty, setUp may not.
struct State {
    const char *name;
    std::function<void(SipService &)> setUp;
    std::function<void(HomeScreen &, QQuickWindow &)> act;
};

void twoLines(SipService &service) {
    service.accounts = {line("1001", "Ofis", RegistrationStatus::registered),
                        line("1002", "Ev", RegistrationStatus::registered)};
}

} // namespace

int main(int argc, char *argv[]) {
    // Declared first and so destroyed last, after the service and the QML engine that were created
    // under it.
    ThrowawayHome home;
    QGuiApplication app(argc, argv);
    const QString folder = app.arguments().value(1, QStringLiteral("screenshots"));
    QDir().mkpath(folder);

    LocaleController locale;
    SipService service;
    QCoro::waitFor(service.ensureEngine()); // the stand-in engine, started before any screen
    // Declared after the service and the locale, so it is destroyed before these two objects that
    // its QML types were registered with.
    QQmlApplicationEngine engine;
    registerQmlTypes(engine, service, locale);

    // Each setUp starts from an emptied service, so it names everything its picture needs and does
    // not depend on the order of the list.
    const QList<State> states = {
        {"no-account", [](SipService &) {}, {}},
        {"dialer-two-lines",
         [](SipService &s) {
             twoLines(s);
             s.allLinesActive = true;
         },
         [](HomeScreen &h, QQuickWindow &) {
             h.setNumber(QStringLiteral("0212 555 12 34"));
         }},
        {"incoming-ringing",
         [](SipService &s) {
             twoLines(s);
             s.calls = {call(1, 2, true, "\"Ayşe Yılmaz\" <sip:05321112233@pbx>", 0)};
             s.activeCallId = 1;
         },
         {}},
        {"connected-held-recording",
         [](SipService &s) {
             twoLines(s);
             s.calls = {call(1, 5, true, "<sip:2001@pbx>", 754),
                        call(2, 5, false, "\"Müşteri Hizmetleri\" <sip:4440123@pbx>", 75)};
             // The flags are set by position in the list, while activeCallId refers to the call's
             // id: calls[0] is call 1 and is held, calls[1] is call 2 and is the active one.
             s.calls[0].held = true;
             s.calls[1].recording = true;
             s.activeCallId = 2;
         },
         {}},
        {"ongoing-bar-settings",
         [](SipService &s) {
             twoLines(s);
             s.calls = {call(1, 5, false, "<sip:05321112233@pbx>", 3725)};
             s.calls[0].recording = true;
             s.activeCallId = 1;
         },
         [](HomeScreen &h, QQuickWindow &) {
             h.goTo(Screen::settings);
         }},
        {"narrow-history",
         [](SipService &s) {
             twoLines(s);
             s.calls = {call(1, 5, false, "<sip:2001@pbx>", 75)};
             s.activeCallId = 1;
         },
         [](HomeScreen &h, QQuickWindow &w) {
             h.goTo(Screen::history);
             // The minimum goes first, so that the size set next is not below it.
             w.setMinimumSize(QSize(360, 520));
             w.resize(500, 780);
         }},
    };

    // Six states in two modes for each language, so three languages give 36 pictures.
    int written = 0;
    for (AppLang lang : l10n::languages) {
        for (const bool dark : {false, true}) {
            // Language and theme are set before the load, so the new window is built with them.
            locale.set(lang);
            themeFor(engine)->setMode(dark ? QStringLiteral("dark") : QStringLiteral("light"));
            for (const State &state : states) {
                engine.load(QUrl(QStringLiteral("qrc:/Torvi/qml/Main.qml")));
                // Each load appends its root object, so the last one is the window just made. The
                // cast gives null if the root is no QQuickWindow.
                auto *window = qobject_cast<QQuickWindow *>(engine.rootObjects().constLast());
                if (!window)
                    return 1;
                window->show();
                if (!QTest::qWaitForWindowExposed(window))
                    return 1;
                QTest::qWait(150); // the loads of the home screen
                // The one service outlives the windows, so the previous picture's data has to go.
                // A setUp that starts to write another field of the service needs that field
                // cleared here too.
                service.calls.clear();
                service.activeCallId.reset();
                service.accounts.clear();
                service.allLinesActive = false;
                state.setUp(service);
                // setUp writes the fields directly, which notifies nobody, so the signal is sent
                // by hand once the data is complete.
                emit service.changed();
                auto *screen = window->findChild<HomeScreen *>(QStringLiteral("homeState"));
                if (state.act && screen)
                    state.act(*screen, *window);
                QTest::qWait(400); // the resize and the animations settle
                const QString path = QDir(folder).filePath(
                    QStringLiteral("%1-%2-%3.png")
                        .arg(QLatin1String(state.name), l10n::storedName(lang),
                             dark ? QStringLiteral("dark") : QStringLiteral("light")));
                // The .png suffix selects the image format. One failed picture ends the run with
                // exit code 1, so a result of 0 means that the whole set was written.
                if (!window->grabWindow().save(path)) {
                    std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
                    return 1;
                }
                ++written;
                // Closes this window before the next load, so one picture's screen and size do not
                // carry over to the next.
                delete window;
            }
        }
    }
    std::printf("%d pictures in %s\n", written, qPrintable(folder));
    return 0;
}
