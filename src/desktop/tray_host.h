#pragma once

#include "l10n.h"
#include "tray_icon.h"

#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <optional>

class ClickToCallServer;
class DesktopNotifier;
class MediaPlayerBus;
class SipService;
class QWindow;
struct ActiveCall;

// Everything around the window: the tray icon and its menu, what close and
// minimise do, the desktop notifications for calls, click-to-call requests
// and quitting. Its texts are in the service's language, the window's: the
// menu follows a change at once, a notification already shown keeps the
// language it was shown in.
class TrayHost : public QObject {
    Q_OBJECT
public:
    // With no tray on the desktop, hiding the window would leave the user no
    // way back: close and minimise then minimise to the task bar instead.
    TrayHost(SipService &service, QWindow &window, TrayIcon &tray, DesktopNotifier *notifier,
             ClickToCallServer *clickToCall, bool trayAvailable, QObject *parent = nullptr);
    ~TrayHost() override;

    static QList<TrayIcon::MenuItem> menuFor(bool registered, AppLang lang = AppLang::tr,
                                             bool doNotDisturb = false);

    void initTray(const QString &version);
    void refreshMenu();
    void showWindow();
    // A dial request from outside: shows the window and dials, or keeps the
    // target until a line is registered.
    void dial(const QString &target);
    void hideToTray();
    // Takes the window and the icon away at once, then disposes of the
    // service (which may wait for the engine), destroys the window and ends
    // the process with code 0. Only the first call does anything.
    void quit();
    void onSipChanged();
    // The headset and media buttons: the player follows the call in focus,
    // and its buttons answer, reject and hang up as the notification's do.
    void useMediaKeys(MediaPlayerBus *keys);
    // The call keys a keyboard may have (Qt::Key_Call, Key_Hangup,
    // Key_ToggleCallHangup) while the window has focus.
    void callKey(int key);

    bool hidden() const { return hiddenFlag; }
    std::optional<int> notifiedCallId() const { return notifiedCall; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // The run of calls as the service announces it: the first call of a run
    // that rings here brings the window up or shows the incoming
    // notification; the end of the run shows the call-ended one.
    void onFirstCallStarted(int id);
    void onLastCallEnded();
    void showIncomingNotification(const ActiveCall &call);
    void closeIncomingNotification();
    void showCallEndedNotification(const QString &label, bool unanswered);
    void onNotificationAction(uint id, const QString &action);
    // Shows one of our notifications and remembers it as ours.
    QCoro::Task<std::optional<uint>> notify(QString title, QString body, bool withButtons,
                                            QString category);
    // Whether a notification can reach the user at all.
    bool canNotify() const;
    void followCallForMediaKeys(const ActiveCall *call);
    void answerRinging();
    void endCall();

    SipService &service;
    QPointer<QWindow> window;
    TrayIcon &tray;
    DesktopNotifier *notifier;
    QPointer<MediaPlayerBus> mediaKeys;
    bool trayAvailable;
    std::optional<QString> callLabel; // of the call that started the run
    // Whether the run started with an incoming call, and whether any of its
    // calls was talked on: an incoming run that never connected went
    // unanswered.
    bool runIncoming = false;
    bool runConnected = false;
    bool hiddenFlag = false;
    bool quitting = false;
    std::optional<uint> incomingNotification;
    std::optional<int> notifiedCall;
    QSet<uint> ownNotifications; // other programs' notifications are not ours to act on
};
