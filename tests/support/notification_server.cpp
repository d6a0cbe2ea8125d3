/*
 * Keeps a list of the notifications it was asked to show and a list of the ids it was asked to
 * close, which tests read back directly, while invoke sends a button click the other way as a
 * signal.
 */
#include "notification_server.h"

#include <QDBusMessage>

NotificationServer::NotificationServer(const QString &connectionName)
    : bus(QDBusConnection::connectToBus(QDBusConnection::SessionBus, connectionName)) {
    // The object is exported before the name is claimed, so a client that sees the name appear
    // already finds it. withdraw drops only the name, which is why restore needs no second export.
    bus.registerObject("/org/freedesktop/Notifications", this, QDBusConnection::ExportAllSlots);
    bus.registerService("org.freedesktop.Notifications");
}

void NotificationServer::invoke(uint id, const QString &action) {
    QDBusMessage signal = QDBusMessage::createSignal(
        "/org/freedesktop/Notifications", "org.freedesktop.Notifications", "ActionInvoked");
    signal << id << action;
    bus.send(signal);
}

void NotificationServer::withdraw() {
    bus.unregisterService("org.freedesktop.Notifications");
}

void NotificationServer::restore() {
    bus.registerService("org.freedesktop.Notifications");
}

std::optional<NotificationServer::Shown>
NotificationServer::lastTitled(const QString &title) const {
    for (auto it = shown.crbegin(); it != shown.crend(); ++it) {
        if (it->title == title)
            return *it;
    }
    return std::nullopt;
}

uint NotificationServer::Notify(const QString &, uint, const QString &, const QString &summary,
                                const QString &body, const QStringList &actions,
                                const QVariantMap &hints, int timeout) {
    // The hint arrives as a byte, so -1 cannot clash with a real urgency such as 0.
    const int urgency = hints.contains("urgency") ? int(hints.value("urgency").value<uchar>()) : -1;
    // Incremented before use: the first notification gets id 1.
    shown.append(
        {++lastId, summary, body, actions, urgency, hints.value("category").toString(), timeout});
    return lastId;
}

void NotificationServer::CloseNotification(uint id) {
    closed.append(id);
}

QStringList NotificationServer::GetCapabilities() {
    return capabilities;
}
