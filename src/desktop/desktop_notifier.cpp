/*
 * Talks to the notification server through asynchronous bus calls and passes its two signals on to
 * this object's own listeners. A notification goes through the availability check, the question
 * about markup and then Notify, whose reply carries the id that close() and both signals refer to.
 * What was learned about the server is kept in two optionals, so later notifications skip those
 * questions. Members are used again after an await, so the object has to outlive a call in
 * progress.
 */
#include "desktop_notifier.h"

#include "torvi_log.h"

#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QDBusPendingReply>
#include <QVariantMap>

#include <qcoro/qcorodbuspendingcall.h>

namespace {
const QString service = QStringLiteral("org.freedesktop.Notifications");
const QString path = QStringLiteral("/org/freedesktop/Notifications");
const QString interface = QStringLiteral("org.freedesktop.Notifications");
} // namespace

// The slots are given as strings and matched at run time: their parameter lists must stay in step
// with the slot declarations, or the signals stop arriving without a compile error. No id is
// filtered here, so a listener has to compare with the ids it got from show().
DesktopNotifier::DesktopNotifier(QDBusConnection bus, QObject *parent) : QObject(parent), bus(bus) {
    this->bus.connect(service, path, interface, QStringLiteral("ActionInvoked"), this,
                      SLOT(onActionInvoked(uint, QString)));
    this->bus.connect(service, path, interface, QStringLiteral("NotificationClosed"), this,
                      SLOT(onClosed(uint, uint)));
}

bool DesktopNotifier::available() {
    // The first answer, yes or no, is kept for the life of the object; a service that appears
    // later is not noticed.
    if (!present) {
        const QDBusConnectionInterface *names = bus.isConnected() ? bus.interface() : nullptr;
        // A service that is not running but can be activated counts as present, since the bus
        // starts it on the first call.
        present = names && (names->isServiceRegistered(service).value() ||
                            names->activatableServiceNames().value().contains(service));
        if (!*present)
            torviLog(QStringLiteral("[Torvi] notifications: no notification service on the "
                                    "session bus; going on without notifications"));
    }
    return *present;
}

QCoro::Task<bool> DesktopNotifier::bodyIsMarkup() {
    if (!markupBodies) {
        const QDBusMessage call = QDBusMessage::createMethodCall(service, path, interface,
                                                                 QStringLiteral("GetCapabilities"));
        QDBusPendingCall pending = bus.asyncCall(call);
        const QDBusMessage reply = co_await pending;
        // A server that does not say is taken to read markup for this
        // notification: escaped text shown as plain text costs less than
        // markup taken from a caller's name.
        if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
            co_return true;
        // Only a real reply is stored, so after a failed one the next notification asks again.
        markupBodies =
            reply.arguments().constFirst().toStringList().contains(QStringLiteral("body-markup"));
    }
    co_return *markupBodies;
}

QCoro::Task<std::optional<uint>> DesktopNotifier::show(QString title, QString body,
                                                       QList<Action> actions, Urgency urgency,
                                                       QString category) {
    if (!available())
        co_return std::nullopt;
    const bool markup = co_await bodyIsMarkup();
    if (markup)
        body = body.toHtmlEscaped();
    // Notify takes key and text in turn in one list: two actions make four strings.
    QStringList flatActions;
    for (const Action &a : actions)
        flatActions << a.key << a.text;
    QDBusMessage call =
        QDBusMessage::createMethodCall(service, path, interface, QStringLiteral("Notify"));
    // The urgency has to travel as a D-Bus byte, hence the cast to uchar.
    QVariantMap hints{{QStringLiteral("urgency"), QVariant::fromValue(uchar(urgency))},
                      {QStringLiteral("desktop-entry"), QStringLiteral("halvora-torvi")}};
    if (!category.isEmpty())
        hints.insert(QStringLiteral("category"), category);
    // Order and types form the signature of Notify. The 0 replaces no earlier notification, and -1
    // leaves the display time to the server.
    call << QStringLiteral("Halvora Torvi") << uint(0) << QStringLiteral("halvora-torvi") << title
         << body << flatActions << hints << int(-1);
    QDBusPendingCall pending = bus.asyncCall(call);
    const QDBusMessage reply = co_await pending;
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) {
        torviLog(
            QStringLiteral("[Torvi] notifications: Notify failed: %1").arg(reply.errorMessage()));
        co_return std::nullopt;
    }
    co_return reply.arguments().constFirst().toUInt();
}

QCoro::Task<> DesktopNotifier::close(uint id) {
    if (!available())
        co_return;
    QDBusMessage call = QDBusMessage::createMethodCall(service, path, interface,
                                                       QStringLiteral("CloseNotification"));
    call << id;
    QDBusPendingCall pending = bus.asyncCall(call);
    co_await pending; // a failure to close is of no consequence
}

void DesktopNotifier::onActionInvoked(uint id, const QString &action) {
    emit actionInvoked(id, action);
}

void DesktopNotifier::onClosed(uint id, uint) {
    emit closed(id);
}
