#pragma once
// Where the window is: the page, the history panel beside it or over the
// dialer, the window's size for the panel and its stay-on-top flag.

#include "page.h"

#include <QObject>
#include <QPointer>
#include <QQmlParserStatus>
#include <QTimer>
#include <QWindow>
#include <QtQml/qqmlregistration.h>

#include <optional>

class QQuickItem;
class SipService;

class Navigation : public QObject, public QQmlParserStatus {
    Q_OBJECT
    QML_ELEMENT
    Q_INTERFACES(QQmlParserStatus)
    Q_PROPERTY(Pages::Page currentPage READ currentPage NOTIFY changed)
    Q_PROPERTY(bool historyOpen READ historyOpen NOTIFY changed)
    Q_PROPERTY(bool historyShown READ historyShown NOTIFY changed)
    Q_PROPERTY(bool showCallPanel READ showCallPanel NOTIFY changed)
    Q_PROPERTY(bool showOngoingBar READ showOngoingBar NOTIFY changed)
    // The dialer shows for a second call while the call in focus waits on
    // hold (the call panel's Add call), until a call is placed or arrives,
    // the call ends, or the user returns to it.
    Q_PROPERTY(bool addingCall READ addingCall NOTIFY changed)
    Q_PROPERTY(bool alwaysOnTop READ alwaysOnTop NOTIFY changed)
    Q_PROPERTY(QWindow *window READ window WRITE setWindow NOTIFY windowChanged)
    Q_PROPERTY(bool quitInWindow READ quitInWindow NOTIFY changed)

public:
    explicit Navigation(QObject *parent = nullptr);
    explicit Navigation(SipService &service, QObject *parent = nullptr);

    Page currentPage() const;
    bool historyOpen() const { return panelOpen; }
    // The panel takes its place on screen: it is open, and a narrow window
    // that is being widened for it has become wide (or did not within a
    // moment: then it shows in the narrow form). Until then the screen stays
    // as it was, so that the narrow form is not built for the one frame
    // before the window is wide, and then thrown away.
    bool historyShown() const { return panelOpen && !widening; }
    // The call panel takes the dialer page's place while there is a call; on
    // the other pages the ongoing-call bar leads back to it.
    bool showCallPanel() const;
    bool showOngoingBar() const;
    bool addingCall() const;
    bool alwaysOnTop() const { return onTop; }
    QWindow *window() const { return win; }
    void setWindow(QWindow *window);
    void classBegin() override {}
    // Reads the window's flags once it has its options.
    void componentComplete() override;

    // Switches page, or opens and closes the history panel; the same page
    // again goes back to the dialer.
    Q_INVOKABLE void goTo(Pages::Page page);
    // Escape: closes the history panel, or else leaves the settings or
    // contacts page for the dialer. false when there was nothing to close.
    Q_INVOKABLE bool goBack();
    // The ongoing-call bar: back to the dialer page, where the call shows.
    Q_INVOKABLE void returnToCall();
    // The call panel's Add call: the call in focus is put on hold and the
    // dialer shows.
    Q_INVOKABLE void addCall();
    // Wide layout for the width the body has.
    Q_INVOKABLE bool wide(double width) const;
    // The settings page's switch: sets the window, then stores "alwaysOnTop".
    Q_INVOKABLE void setAlwaysOnTop(bool on);
    // Whether the window offers quitting itself: on a desktop without a tray,
    // where there is no tray menu to quit from.
    bool quitInWindow() const { return offerQuit; }
    void setQuitInWindow(bool on);
    Q_INVOKABLE void requestQuit() { emit quitRequested(); }

signals:
    void changed();
    void windowChanged();
    void quitRequested();

private:
    void onServiceChanged();
    // Widens the window by the panel's 280 or narrows it again.
    void resizeForHistory(bool open);
    // Reads the stay-on-top flag the window was shown with.
    void loadStartupState();
    // The window's content changed its width: the panel shows once it is
    // wide.
    void onWindowWidth();
    double laidOutWidth() const;
    static QQuickItem *contentOf(QWindow *window);
    void stopWidening();

    SipService &service;
    QPointer<QWindow> win;
    std::optional<Page> chosen;
    std::optional<int> lastCallId;
    // The call in focus when Add call was pressed.
    std::optional<int> addingFrom;
    bool onTop = false;
    bool panelOpen = false;
    bool widening = false;
    // How long a window that is asked to widen is waited for.
    QTimer wideningLimit;
    bool offerQuit = false;
};
