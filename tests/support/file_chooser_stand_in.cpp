/*
 * Plays the portal's side of a file dialog without showing one. start puts the object and the name
 * on the bus; OpenFile and SaveFile then both go through take, which records the call, returns the
 * request's path and queues the Response signal. A test sets response and results before the call
 * they are meant for.
 */
#include "file_chooser_stand_in.h"

#include <QDBusArgument>
#include <QTimer>

namespace {
const QString portalName = QStringLiteral("org.freedesktop.portal.Desktop");
const QString portalPath = QStringLiteral("/org/freedesktop/portal/desktop");
} // namespace

FileChooserStandIn::FileChooserStandIn()
    : bus(QDBusConnection::connectToBus(QDBusConnection::SessionBus,
                                        QStringLiteral("file-chooser-stand-in"))) {}

// Closing the connection by name lets a later instance open a new one instead of getting this one
// back.
FileChooserStandIn::~FileChooserStandIn() {
    bus.unregisterObject(portalPath);
    bus.unregisterService(portalName);
    QDBusConnection::disconnectFromBus(bus.name());
}

bool FileChooserStandIn::start() {
    // The object is registered before the name, so a caller that sees the name finds the object
    // there. Each step runs only if the one before succeeded.
    return bus.isConnected() &&
           bus.registerObject(portalPath, this, QDBusConnection::ExportAllSlots) &&
           bus.registerService(portalName);
}

// Qt fills in the trailing QDBusMessage itself; it is not part of the D-Bus signature. take needs
// it to learn the caller's name.
QDBusObjectPath FileChooserStandIn::OpenFile(const QString &, const QString &title,
                                             const QVariantMap &options,
                                             const QDBusMessage &message) {
    return take(QStringLiteral("OpenFile"), title, options, message);
}

QDBusObjectPath FileChooserStandIn::SaveFile(const QString &, const QString &title,
                                             const QVariantMap &options,
                                             const QDBusMessage &message) {
    return take(QStringLiteral("SaveFile"), title, options, message);
}

QDBusObjectPath FileChooserStandIn::take(const QString &method, const QString &title,
                                         const QVariantMap &options, const QDBusMessage &message) {
    // The request object's path as the portal forms it: the caller's unique
    // name without ':' and with '_' for '.', then its token.
    QString sender = message.service().mid(1);
    // A caller :1.42 with the token t1 gets /org/freedesktop/portal/desktop/request/1_42/t1.
    sender.replace(QLatin1Char('.'), QLatin1Char('_'));
    const QString handle = portalPath + QStringLiteral("/request/") + sender + QLatin1Char('/') +
                           options.value(QStringLiteral("handle_token")).toString();
    calls.append({method, title, options, handle});
    // Copied now, so that a test may set the answer to its next call before this one's signal goes
    // out.
    const uint code = response;
    const QVariantMap values = results;
    QTimer::singleShot(0, this, [this, handle, code, values] {
        QDBusMessage signal = QDBusMessage::createSignal(
            handle, QStringLiteral("org.freedesktop.portal.Request"), QStringLiteral("Response"));
        signal.setArguments({code, values});
        bus.send(signal);
    });
    return QDBusObjectPath(handle);
}

QStringList FileChooserStandIn::filtersText(const QVariant &filters) {
    if (filters.userType() != qMetaTypeId<QDBusArgument>())
        return {};
    const QDBusArgument argument = filters.value<QDBusArgument>();
    // The reads below follow this signature step by step, so any other layout is turned away
    // first.
    if (argument.currentSignature() != QLatin1String("a(sa(us))"))
        return {};
    QStringList texts;
    argument.beginArray();
    while (!argument.atEnd()) {
        QString name;
        argument.beginStructure();
        argument >> name;
        QStringList rules;
        argument.beginArray();
        while (!argument.atEnd()) {
            uint kind = 0;
            QString pattern;
            argument.beginStructure();
            argument >> kind >> pattern;
            argument.endStructure();
            // A filter Images with the rules (0, *.png) and (1, image/png) becomes "Images: 0
            // *.png, 1 image/png".
            rules.append(QString::number(kind) + QLatin1Char(' ') + pattern);
        }
        argument.endArray();
        argument.endStructure();
        texts.append(name + QStringLiteral(": ") + rules.join(QStringLiteral(", ")));
    }
    argument.endArray();
    return texts;
}
