/*
 * Keeps one cached answer, dark, light or none, fed from two sources on the session bus: a single
 * Read call at construction and the SettingChanged signal afterwards. Both hand their value to
 * take(), which decodes it with fromPortalValue() and emits changed() only when the answer
 * differs. Until the first reply arrives the answer is none.
 */
#include "appearance_portal.h"

#include "torvi_log.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusVariant>

namespace {
const QString service = QStringLiteral("org.freedesktop.portal.Desktop");
const QString path = QStringLiteral("/org/freedesktop/portal/desktop");
const QString interface = QStringLiteral("org.freedesktop.portal.Settings");
const QString group = QStringLiteral("org.freedesktop.appearance");
const QString key = QStringLiteral("color-scheme");
} // namespace

AppearancePortal::AppearancePortal(QObject *parent) : QObject(parent) {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return;
    // Subscribed before the read is sent, so a change made while the reply is under way is not
    // missed.
    bus.connect(service, path, interface, QStringLiteral("SettingChanged"), this,
                SLOT(onSettingChanged(QString, QString, QDBusVariant)));
    QDBusMessage read =
        QDBusMessage::createMethodCall(service, path, interface, QStringLiteral("Read"));
    read.setArguments({group, key});
    // Asynchronous with a 2000 ms limit: a slow portal does not hold up construction, and a
    // timeout arrives as an error reply.
    auto *watcher = new QDBusPendingCallWatcher(bus.asyncCall(read, 2000), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher *w) {
        w->deleteLater();
        const QDBusPendingReply<QVariant> reply = *w;
        if (reply.isError())
            return; // no portal, or one without the appearance settings
        take(reply.value());
        torviLog(QStringLiteral("[Torvi] appearance portal: the desktop prefers %1")
                     .arg(!preference   ? QStringLiteral("nothing")
                          : *preference ? QStringLiteral("dark")
                                        : QStringLiteral("light")));
    });
}

std::optional<bool> AppearancePortal::fromPortalValue(const QVariant &value) {
    QVariant inner = value;
    // A variant in a variant, at most a few deep: what comes over the bus
    // is checked, not trusted.
    for (int depth = 0; depth < 4; ++depth) {
        // A QDBusVariant holding the unsigned number 1 is unwrapped on the first pass; the second
        // finds a plain number and stops.
        if (inner.canConvert<QDBusVariant>() && inner.userType() == qMetaTypeId<QDBusVariant>())
            inner = inner.value<QDBusVariant>().variant();
        else if (inner.userType() == qMetaTypeId<QDBusArgument>()) {
            const QDBusArgument argument = inner.value<QDBusArgument>();
            // The type is checked before the cast, since an argument may hold a structure or array
            // instead.
            if (argument.currentType() != QDBusArgument::VariantType)
                return std::nullopt;
            inner = qdbus_cast<QDBusVariant>(argument).variant();
        } else
            break;
    }
    // Only an unsigned number counts: a signed 1, a string or a value still wrapped after four
    // passes gives none.
    if (inner.userType() != QMetaType::UInt)
        return std::nullopt;
    switch (inner.toUInt()) {
    case 1:
        return true;
    case 2:
        return false;
    default:
        return std::nullopt;
    }
}

void AppearancePortal::onSettingChanged(const QString &changedGroup, const QString &changedKey,
                                        const QDBusVariant &value) {
    if (changedGroup != group || changedKey != key)
        return;
    take(value.variant());
}

void AppearancePortal::take(const QVariant &value) {
    const std::optional<bool> now = fromPortalValue(value);
    if (now == preference)
        return;
    // Stored before the signal, so a slot that calls prefersDark() reads the new answer.
    preference = now;
    emit changed();
}
