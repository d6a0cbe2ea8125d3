#pragma once
// The desktop's notification service, as a desktop would run it, on a
// connection of its own to the (private) session bus: it records what it is
// asked to show and to close, and sends what a click on a button sends.

#include <QDBusConnection>
#include <QList>
#include <QObject>
#include <QStringList>
#include <QVariantMap>

#include <optional>

class NotificationServer : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")
public:
    struct Shown {
        uint id;
        QString title;
        QString body;
        QStringList actions;
        int urgency;      // the hint; -1 when not given
        QString category; // the hint; empty when not given
        int timeout;
    };
    QList<Shown> shown;
    QList<uint> closed;
    // What GetCapabilities answers.
    QStringList capabilities = {QStringLiteral("actions"), QStringLiteral("body"),
                                QStringLiteral("body-markup")};

    // Registers on a new connection of the given name to the session bus.
    explicit NotificationServer(
        const QString &connectionName = QStringLiteral("notification-server"));

    // What a click on a button of the notification sends.
    void invoke(uint id, const QString &action);
    // Leaves the bus as a desktop without notifications would be, and comes
    // back.
    void withdraw();
    void restore();
    // The latest notification with this title.
    std::optional<Shown> lastTitled(const QString &title) const;

public slots:
    uint Notify(const QString &appName, uint replacesId, const QString &icon,
                const QString &summary, const QString &body, const QStringList &actions,
                const QVariantMap &hints, int timeout);
    void CloseNotification(uint id);
    QStringList GetCapabilities();

private:
    QDBusConnection bus;
    uint lastId = 0;
};
