#pragma once

#include <QDBusConnection>
#include <QObject>
#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <optional>

// Desktop notifications through the freedesktop notification service on the
// session bus. Without such a service the program goes on without them.
class DesktopNotifier : public QObject {
    Q_OBJECT
public:
    struct Action {
        QString key;
        QString text;
    };

    explicit DesktopNotifier(QDBusConnection bus = QDBusConnection::sessionBus(),
                             QObject *parent = nullptr);

    // Whether a notification service answers on the bus (logs once when not).
    bool available();

    // Shows a notification and gives its id; none when it could not be shown.
    // A click on the body arrives as the action "default".
    QCoro::Task<std::optional<uint>> show(QString title, QString body, QList<Action> actions);
    QCoro::Task<> close(uint id);

signals:
    void actionInvoked(uint id, const QString &action);
    void closed(uint id);

private slots:
    void onActionInvoked(uint id, const QString &action);
    void onClosed(uint id, uint reason);

private:
    QDBusConnection bus;
    std::optional<bool> present;
};
