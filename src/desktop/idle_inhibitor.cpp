/*
 * Keeps the screen from going idle while it is wanted, with a cookie from the session's screen
 * saver or, failing that, a lock descriptor from logind on the system bus. hold() and release()
 * record the wish at once, while request() runs asynchronously and compares its result with the
 * wish when the reply arrives. The asking flag keeps a second request from starting meanwhile.
 */
#include "idle_inhibitor.h"

#include "torvi_log.h"

#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QPointer>

#include <utility>

#include <qcoro/qcorodbuspendingcall.h>

namespace {
const QString saverService = QStringLiteral("org.freedesktop.ScreenSaver");
const QString saverPath = QStringLiteral("/org/freedesktop/ScreenSaver");
const QString loginService = QStringLiteral("org.freedesktop.login1");
const QString loginPath = QStringLiteral("/org/freedesktop/login1");
const QString loginManager = QStringLiteral("org.freedesktop.login1.Manager");
const QString appName = QStringLiteral("Halvora Torvi");
const QString reason = QStringLiteral("A call is in progress");
constexpr int replyMs = 5000;
} // namespace

IdleInhibitor::IdleInhibitor(QDBusConnection session, QDBusConnection system, QObject *parent)
    : QObject(parent), session(session), system(system) {}

// Waits up to a second for the reply, unlike release(). The logind lock needs no call, as its
// descriptor closes with the member.
IdleInhibitor::~IdleInhibitor() {
    if (cookie)
        unInhibit(*cookie, true);
}

void IdleInhibitor::hold() {
    wanted = true;
    // A request under way reads the wish when its reply comes, so hold, release and hold again
    // during the wait still send one request.
    if (held() || asking)
        return;
    request();
}

void IdleInhibitor::release() {
    wanted = false;
    // Read before cookie and lock are cleared, or the change would go unreported.
    const bool was = held();
    if (cookie)
        unInhibit(*std::exchange(cookie, std::nullopt), false);
    lock = QDBusUnixFileDescriptor(); // closing the descriptor ends the lock
    if (was)
        emit heldChanged();
}

void IdleInhibitor::unInhibit(uint value, bool wait) {
    QDBusMessage call =
        QDBusMessage::createMethodCall(saverService, saverPath, saverService, "UnInhibit");
    call << value;
    if (wait)
        session.call(call, QDBus::Block, 1000);
    else
        session.send(call);
    torviLog(QStringLiteral("[Torvi] idle: screen saver allowed again"));
}

QCoro::Task<> IdleInhibitor::request() {
    asking = true;
    // The object may be destroyed during an await, so the guard is checked before any member is
    // touched again.
    QPointer<IdleInhibitor> guard(this);
    if (session.isConnected()) {
        QDBusMessage call =
            QDBusMessage::createMethodCall(saverService, saverPath, saverService, "Inhibit");
        call << appName << reason;
        QDBusPendingCall pending = session.asyncCall(call, replyMs);
        const QDBusMessage reply = co_await pending;
        if (!guard)
            co_return;
        // An error or empty reply falls through to logind with asking still set.
        if (reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty()) {
            asking = false;
            const uint granted = reply.arguments().constFirst().toUInt();
            if (!wanted) {
                // The call ended while the request was on its way.
                unInhibit(granted, false);
                co_return;
            }
            cookie = granted;
            torviLog(QStringLiteral("[Torvi] idle: screen saver held off during the call"));
            emit heldChanged();
            co_return;
        }
    }
    if (system.isConnected()) {
        QDBusMessage call =
            QDBusMessage::createMethodCall(loginService, loginPath, loginManager, "Inhibit");
        call << QStringLiteral("idle") << appName << reason << QStringLiteral("block");
        QDBusPendingCall pending = system.asyncCall(call, replyMs);
        const QDBusMessage reply = co_await pending;
        if (!guard)
            co_return;
        asking = false;
        if (reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty()) {
            // When no longer wanted, the descriptor is simply not kept: it closes with the local
            // copies, which ends the lock.
            const auto fd = qdbus_cast<QDBusUnixFileDescriptor>(reply.arguments().constFirst());
            if (fd.isValid() && wanted) {
                lock = fd;
                torviLog(QStringLiteral("[Torvi] idle: idle sleep held off during the call"));
                emit heldChanged();
            }
            co_return;
        }
    }
    // With neither granted, the next hold() may try again; only the message is limited to once.
    asking = false;
    if (!toldMissing) {
        toldMissing = true;
        torviLog(QStringLiteral("[Torvi] idle: neither a screen saver nor logind answers; the "
                                "screen may blank during calls"));
    }
}
