/*
 * Ties the call service to what surrounds the window: tray clicks, menu entries, notification
 * buttons, media keys and click-to-call requests come in as signals and end in calls on the
 * service or the window. Going the other way, the service's changes refresh the menu, the media
 * player and the notifications. hiddenFlag decides whether a new incoming call may be announced by
 * a notification or brings up the window, and notifiedCall ties the incoming notification to its
 * call across the asynchronous reply that brings its id. The window is held weakly and checked
 * before use.
 */
#include "tray_host.h"

#include "app_paths.h"
#include "click_to_call.h"
#include "desktop_notifier.h"
#include "media_player_bus.h"
#include "sip_service.h"
#include "torvi_log.h"

#include <QCoreApplication>
#include <QDir>
#include <QEvent>
#include <QEventLoop>
#include <QKeyEvent>
#include <QWindow>

namespace {
const QString answerAction = QStringLiteral("answer");
const QString rejectAction = QStringLiteral("reject");
const QString bodyAction = QStringLiteral("default");
} // namespace

TrayHost::TrayHost(SipService &service, QWindow &window, TrayIcon &tray, DesktopNotifier *notifier,
                   ClickToCallServer *clickToCall, bool trayAvailable, QObject *parent)
    : QObject(parent), service(service), window(&window), tray(tray), notifier(notifier),
      trayAvailable(trayAvailable) {
    window.installEventFilter(this);
    connect(&tray, &TrayIcon::leftPressed, this, &TrayHost::showWindow);
    connect(&tray, &TrayIcon::rightPressed, &tray, &TrayIcon::openMenu);
    connect(&tray, &TrayIcon::menuItemChosen, this, [this](const QString &key) {
        if (key == QLatin1String("show"))
            showWindow();
        else if (key == QLatin1String("exit"))
            quit();
        else if (key == QLatin1String("dnd"))
            this->service.setDoNotDisturb({}, !this->service.doNotDisturbOn());
    });
    connect(&service, &SipService::changed, this, &TrayHost::onSipChanged);
    connect(&service, &SipService::firstCallStarted, this, &TrayHost::onFirstCallStarted);
    connect(&service, &SipService::lastCallEnded, this, &TrayHost::onLastCallEnded);
    if (notifier)
        connect(notifier, &DesktopNotifier::actionInvoked, this, &TrayHost::onNotificationAction);
    if (clickToCall) {
        connect(clickToCall, &ClickToCallServer::onDialRequest, this, &TrayHost::dial);
        connect(clickToCall, &ClickToCallServer::onDialOffered, this,
                [this](const QString &target) {
                    showWindow();
                    this->service.offerNumber(target);
                });
        connect(clickToCall, &ClickToCallServer::onShowRequest, this, &TrayHost::showWindow);
    }
}

TrayHost::~TrayHost() {
    if (window)
        window->removeEventFilter(this);
}

// The keys show, exit and dnd must match those compared in the constructor's menuItemChosen
// handler, or choosing the entry does nothing. The status row is disabled and serves as text only.
QList<TrayIcon::MenuItem> TrayHost::menuFor(bool registered, AppLang lang, bool doNotDisturb) {
    return {
        {QStringLiteral("status"), T(lang, registered ? TextKey::connected : TextKey::notConnected),
         false},
        {QString(), QString(), true},
        {QStringLiteral("dnd"), T(lang, TextKey::doNotDisturbAllLines), true, true, doNotDisturb},
        {QStringLiteral("show"), T(lang, TextKey::trayShowWindow), true},
        {QString(), QString(), true},
        {QStringLiteral("exit"), T(lang, TextKey::trayQuit), true},
    };
}

void TrayHost::initTray(const QString &version) {
    tray.setIcon(QDir(AppPaths::assetRoot()).filePath(QStringLiteral("assets/icons/tray.ico")));
    tray.setToolTip(version.isEmpty() ? QStringLiteral("Halvora Torvi")
                                      : QStringLiteral("Halvora Torvi ") + version);
    refreshMenu();
}

void TrayHost::refreshMenu() {
    tray.setMenu(menuFor(service.registered(), service.language(), service.doNotDisturbOn()));
}

void TrayHost::showWindow() {
    hiddenFlag = false;
    if (!window)
        return;
    if (window->windowStates() & Qt::WindowMinimized)
        window->setWindowStates(window->windowStates() & ~Qt::WindowMinimized);
    window->show();
    window->raise();
    window->requestActivate();
}

void TrayHost::dial(const QString &target) {
    showWindow();
    service.queueDial(target);
}

void TrayHost::hideToTray() {
    if (!window)
        return;
    if (!trayAvailable) {
        // No tray to come back from: stay reachable in the task bar.
        window->showMinimized();
        return;
    }
    // Set only here, where the window really leaves the screen: a window minimised to the task bar
    // does not count as hidden, and an incoming call then raises it instead of showing a
    // notification.
    hiddenFlag = true;
    window->hide();
}

void TrayHost::quit() {
    if (quitting)
        return;
    quitting = true;
    torviLog(QStringLiteral("[Torvi] TrayHost: quitting"));
    // The user sees the program go at once; stopping the engine (unregistering,
    // finishing a recording) can take seconds and happens after.
    tray.remove();
    if (window) {
        window->removeEventFilter(this); // closing is allowed again
        window->hide();
    }
    // Lets the hiding reach the screen before dispose(), which may block; user input is held back
    // so that no click or key starts something new halfway through quitting.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    service.dispose();
    if (window) {
        window->close();
        window->destroy();
    }
    QCoreApplication::exit(0);
}

bool TrayHost::eventFilter(QObject *watched, QEvent *event) {
    if (watched == window) {
        if (event->type() == QEvent::Close) {
            // The event is ignored and swallowed, so the window survives a close and goes to the
            // tray or the task bar; quit() removes this filter before it calls close().
            event->ignore();
            hideToTray();
            return true;
        }
        // Clearing the flag can bring another state change, but the window is no longer minimised
        // by then, so that event does not enter this branch again. Without a tray the window
        // simply stays minimised.
        if (event->type() == QEvent::WindowStateChange && trayAvailable &&
            (window->windowStates() & Qt::WindowMinimized)) {
            // Minimising sends the window to the tray as well.
            window->setWindowStates(window->windowStates() & ~Qt::WindowMinimized);
            hideToTray();
        }
        if (event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent *>(event)->key();
            if (key == Qt::Key_Call || key == Qt::Key_Hangup || key == Qt::Key_ToggleCallHangup) {
                callKey(key);
                return true;
            }
        }
    }
    return QObject::eventFilter(watched, event);
}

void TrayHost::useMediaKeys(MediaPlayerBus *keys) {
    mediaKeys = keys;
    if (!keys)
        return;
    connect(keys, &MediaPlayerBus::answerRequested, this, &TrayHost::answerRinging);
    // Acts only on an incoming call that still rings, so a late reject press cannot end a call
    // already answered.
    connect(keys, &MediaPlayerBus::rejectRequested, this, [this] {
        const ActiveCall *call = service.activeCall();
        if (call && call->incoming && isRinging(call->state))
            service.hangup(call->id);
    });
    connect(keys, &MediaPlayerBus::hangUpRequested, this, &TrayHost::endCall);
    connect(keys, &MediaPlayerBus::raiseRequested, this, &TrayHost::showWindow);
    // A call may already be going on when the keys are attached, so the player gets its state now
    // and not only at the next change.
    followCallForMediaKeys(service.activeCall());
}

void TrayHost::followCallForMediaKeys(const ActiveCall *call) {
    if (!mediaKeys)
        return;
    if (!call) {
        mediaKeys->setCall(MediaPlayerBus::CallPhase::none, QString());
        return;
    }
    // Only an incoming call can be ringing here; an outgoing one is shown as inCall from the
    // start, even while the far end still rings.
    const bool ringing = call->incoming && isRinging(call->state);
    mediaKeys->setCall(ringing ? MediaPlayerBus::CallPhase::ringing
                               : MediaPlayerBus::CallPhase::inCall,
                       service.labelForCall(*call));
}

void TrayHost::answerRinging() {
    const ActiveCall *call = service.activeCall();
    if (!call || !call->incoming || !isRinging(call->state))
        return;
    service.answer(call->id);
    showWindow();
}

void TrayHost::endCall() {
    if (const ActiveCall *call = service.activeCall())
        service.hangup(call->id);
}

// The toggle key answers while an incoming call rings and hangs up otherwise. Key_Hangup also
// rejects a ringing call, and Key_Call during a conversation reaches answerRinging, which ignores
// it.
void TrayHost::callKey(int key) {
    const ActiveCall *call = service.activeCall();
    if (!call)
        return;
    const bool ringing = call->incoming && isRinging(call->state);
    if (key == Qt::Key_Call || (key == Qt::Key_ToggleCallHangup && ringing))
        answerRinging();
    else if (key == Qt::Key_Hangup || key == Qt::Key_ToggleCallHangup)
        endCall();
}

void TrayHost::onSipChanged() {
    refreshMenu();
    // Once a call of the run has connected the flag stays set, even if that call ends before the
    // others; onLastCallEnded needs it to tell an unanswered run, and clears it.
    for (const ActiveCall &each : service.calls())
        runConnected = runConnected || each.connectedAt.has_value();
    const ActiveCall *call = service.activeCall();
    followCallForMediaKeys(call);
    const bool ringing = call && call->incoming && isRinging(call->state);
    if (ringing) {
        if (call->id != notifiedCall)
            closeIncomingNotification();
    } else {
        closeIncomingNotification();
    }
}

// Heard before onSipChanged of the same change notification: an incoming
// notification shown here is already the notified call's when that runs.
void TrayHost::onFirstCallStarted(int id) {
    const ActiveCall *call = service.callById(id);
    if (!call)
        return;
    if (call->incoming && isRinging(call->state)) {
        if (hiddenFlag && canNotify())
            showIncomingNotification(*call);
        else
            showWindow();
    }
    callLabel = service.labelForCall(*call);
    runIncoming = call->incoming;
    runConnected = call->connectedAt.has_value();
}

void TrayHost::onLastCallEnded() {
    // Reported only while the window is hidden. An incoming run with runConnected still false
    // passes true and gets the unanswered category; an outgoing run that nobody picked up passes
    // false and counts as ended.
    if (hiddenFlag)
        showCallEndedNotification(callLabel.value_or(QString()), runIncoming && !runConnected);
    callLabel.reset();
    runIncoming = runConnected = false;
}

bool TrayHost::canNotify() const {
    // Without a notification service a call would ring unseen: the window
    // comes up instead.
    return notifier && notifier->available();
}

// Parameters are taken by value because the coroutine may run on after the caller's strings are
// gone. Callers must have checked notifier, which is used here without a test.
QCoro::Task<std::optional<uint>> TrayHost::notify(QString title, QString body, bool withButtons,
                                                  QString category) {
    QList<DesktopNotifier::Action> actions = {{bodyAction, QString()}};
    if (withButtons)
        actions += {{answerAction, T(service.language(), TextKey::answer)},
                    {rejectAction, T(service.language(), TextKey::reject)}};
    // This object may be destroyed during the co_await below; the weak pointer tells whether there
    // is still a set to record the id in.
    QPointer<TrayHost> guard(this);
    // A ringing call stays on screen until it stops ringing; the others go
    // after the server's usual time.
    const auto urgency =
        withButtons ? DesktopNotifier::Urgency::critical : DesktopNotifier::Urgency::normal;
    const std::optional<uint> id = co_await notifier->show(title, body, actions, urgency, category);
    if (id && guard)
        guard->ownNotifications.insert(*id);
    co_return id;
}

void TrayHost::showIncomingNotification(const ActiveCall &call) {
    closeIncomingNotification();
    notifiedCall = call.id;
    if (!notifier)
        return;
    // The coroutine can go on after this function has returned and the lambda object is gone. Its
    // data is therefore passed as parameters, which live in the coroutine's frame, and not
    // captured.
    auto showing = [](TrayHost *self, QString label, int callId) -> QCoro::Task<> {
        QPointer<TrayHost> guard(self);
        const std::optional<uint> id =
            co_await self->notify(T(self->service.language(), TextKey::incomingCallLabel), label,
                                  true, QStringLiteral("call.incoming"));
        if (!id || !guard)
            co_return;
        // If call 3 stops ringing before the id arrives, closeIncomingNotification has emptied
        // notifiedCall, which then differs from 3, and the notification is closed as soon as its
        // id is known.
        if (guard->notifiedCall != callId) {
            // The call stopped ringing while the notification was on its way.
            guard->notifier->close(*id);
            co_return;
        }
        guard->incomingNotification = id;
    };
    showing(this, service.labelForCall(call), call.id);
}

// If the id has not come back yet there is nothing to close here; the cleared notifiedCall then
// makes the waiting coroutine close the notification itself.
void TrayHost::closeIncomingNotification() {
    const std::optional<uint> id = incomingNotification;
    incomingNotification.reset();
    notifiedCall.reset();
    if (id && notifier)
        notifier->close(*id);
}

void TrayHost::showCallEndedNotification(const QString &label, bool unanswered) {
    if (!notifier)
        return;
    const AppLang lang = service.language();
    notify(T(lang, TextKey::callEndedTitle),
           label.isEmpty() ? T(lang, TextKey::callEndedBody) : label, false,
           unanswered ? QStringLiteral("call.unanswered") : QStringLiteral("call.ended"));
}

void TrayHost::onNotificationAction(uint id, const QString &action) {
    if (!ownNotifications.contains(id))
        return;
    if (action == bodyAction) {
        showWindow();
        return;
    }
    // A click on the notification itself is honoured for older ones too, but the buttons count
    // only on the current incoming notification: pressing answer on one left over from an earlier
    // call must not touch the present call.
    if (!incomingNotification || id != *incomingNotification || !notifiedCall)
        return;
    const int callId = *notifiedCall;
    if (action == answerAction) {
        service.answer(callId);
        showWindow();
    } else if (action == rejectAction) {
        service.hangup(callId);
    }
}
