#pragma once
// The window's screens in a fixed set of states, for the programs that look
// at all of them: the screenshot tool renders each one, the fit test walks
// each one's items. A state puts the service into shape (lines, calls, an
// error, history rows) and then acts on the window as a user would (opens a
// page, a dialog, a sheet). Every state is shown at every size in `sizes()`.

#include <QList>
#include <QSize>
#include <QString>

#include <functional>

class DialerState;
class Navigation;
class QmlDriver;
class QQmlApplicationEngine;
class QQuickWindow;
class SipService;

class ScreenStates {
public:
    // What a state acts on once the window is up.
    struct Home {
        SipService &service;
        Navigation &nav;
        DialerState &dialer;
        QmlDriver &ui;
    };
    struct State {
        QString name;
        std::function<void(SipService &)> setUp;
        std::function<void(Home &)> act;
    };
    struct Size {
        QString name; // "narrow", "wide"
        QSize size;
    };

    static QList<State> all();
    // The smallest window, and one wide enough for the history panel beside
    // the page.
    static QList<Size> sizes();

    // Loads the program's root window, puts the service back to a fresh
    // start (no lines, calls, error, history or contacts), sets the state up,
    // gives the window the size, acts, and waits for the layout and the
    // animations to settle. The caller owns the window; null when it did not
    // load.
    static QQuickWindow *show(QQmlApplicationEngine &engine, SipService &service,
                              const State &state, QSize size);
};
