#pragma once
// A stand-in for the desktop's file chooser portal on the private session
// bus: it takes the name org.freedesktop.portal.Desktop on a connection of
// its own, records each OpenFile and SaveFile call and answers it, after the
// call's reply, with a Response on the request object the call named.

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QList>
#include <QObject>
#include <QString>
#include <QVariantMap>

class FileChooserStandIn : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.FileChooser")

public:
    struct Call {
        QString method;
        QString title;
        QVariantMap options;
        QString handle;
    };
    QList<Call> calls;
    // What the Responses carry: 0 chosen, 1 cancelled, 2 ended otherwise.
    uint response = 0;
    QVariantMap results;

    FileChooserStandIn();
    ~FileChooserStandIn() override;
    // On the bus under the portal's name; false when that failed.
    bool start();

    // The filters option, a(sa(us)), as "name: kind pattern, ..." per filter;
    // empty when it has another type.
    static QStringList filtersText(const QVariant &filters);

public slots:
    QDBusObjectPath OpenFile(const QString &parentWindow, const QString &title,
                             const QVariantMap &options, const QDBusMessage &message);
    QDBusObjectPath SaveFile(const QString &parentWindow, const QString &title,
                             const QVariantMap &options, const QDBusMessage &message);

private:
    QDBusObjectPath take(const QString &method, const QString &title, const QVariantMap &options,
                         const QDBusMessage &message);

    QDBusConnection bus;
};
