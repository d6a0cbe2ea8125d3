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
    // The hint of the same name: a critical notification stays until it is
    // closed, the others go after the server's own time.
    enum class Urgency : uchar { low = 0, normal = 1, critical = 2 };

    explicit DesktopNotifier(QDBusConnection bus = QDBusConnection::sessionBus(),
                             QObject *parent = nullptr);

    // Whether a notification service answers on the bus (logs once when not).
    bool available();

    // Shows a notification and gives its id; none when it could not be shown.
    // A click on the body arrives as the action "default". The body is plain
    // text: where the server reads markup in bodies, it is escaped first.
    // The category ("call.incoming" and the like) tells the desktop what
    // kind of news it is; none when empty.
    QCoro::Task<std::optional<uint>> show(QString title, QString body, QList<Action> actions,
                                          Urgency urgency, QString category = {});
    QCoro::Task<> close(uint id);

signals:
    void actionInvoked(uint id, const QString &action);
    void closed(uint id);

private slots:
    void onActionInvoked(uint id, const QString &action);
    void onClosed(uint id, uint reason);

private:
    // Whether the server reads markup in bodies; asked once.
    QCoro::Task<bool> bodyIsMarkup();

    QDBusConnection bus;
    std::optional<bool> present;
    std::optional<bool> markupBodies;
};
