/*
 * Pauses MPRIS players over D-Bus and starts them again afterwards. pausePlaying lists the bus
 * names, resolves each player to its connection, asks for its status and pauses it if it plays;
 * what it puts in ours is what resumePaused and the destructor work through later. In between,
 * onPropertiesChanged takes players out of ours. Control returns to the event loop at co_await, so
 * ours, holding and even the object's life can change across a wait.
 */
#include "music_pause.h"

#include "torvi_log.h"

#include <QDBusArgument>
#include <QDBusConnectionInterface>
#include <QDBusPendingCall>
#include <QDBusVariant>
#include <QPointer>
#include <QVariantMap>

#include <utility>

#include <qcoro/qcorodbuspendingcall.h>

namespace {
const QString prefix = QStringLiteral("org.mpris.MediaPlayer2.");
const QString ownName = QStringLiteral("org.mpris.MediaPlayer2.halvora_torvi");
const QString objectPath = QStringLiteral("/org/mpris/MediaPlayer2");
const QString playerInterface = QStringLiteral("org.mpris.MediaPlayer2.Player");
const QString propertiesInterface = QStringLiteral("org.freedesktop.DBus.Properties");
const QString busService = QStringLiteral("org.freedesktop.DBus");
const QString busPath = QStringLiteral("/org/freedesktop/DBus");
// A player that does not answer within this is passed over.
constexpr int replyMs = 2000;
// No desktop runs more players than this; a bus that lists more is not
// waited on for each of them.
constexpr int mostPlayers = 16;
} // namespace

MusicPause::MusicPause(QDBusConnection bus, QObject *parent) : QObject(parent), bus(bus) {
    // An empty service name subscribes to this signal from any sender, since the players are not
    // known yet; onPropertiesChanged picks out the ones in ours.
    this->bus.connect(QString(), objectPath, propertiesInterface,
                      QStringLiteral("PropertiesChanged"), this,
                      SLOT(onPropertiesChanged(QDBusMessage)));
}

MusicPause::~MusicPause() {
    // No time to ask each first: a player the user started or stopped since
    // is no longer among ours (onPropertiesChanged).
    for (const QString &player : std::as_const(ours))
        bus.call(QDBusMessage::createMethodCall(player, objectPath, playerInterface, "Play"),
                 QDBus::Block, 500);
}

// Gives an empty string on an error, a timeout or an empty reply; that matches neither "Playing"
// nor "Paused", so both callers pass the player over. The argument is taken by value because it
// must outlive the wait.
QCoro::Task<QString> MusicPause::playbackStatus(QString player) {
    QDBusMessage get =
        QDBusMessage::createMethodCall(player, objectPath, propertiesInterface, "Get");
    get << playerInterface << QStringLiteral("PlaybackStatus");
    QDBusPendingCall pending = bus.asyncCall(get, replyMs);
    const QDBusMessage reply = co_await pending;
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        co_return QString();
    co_return reply.arguments().constFirst().value<QDBusVariant>().variant().toString();
}

// True means the player answered without an error, not that its playback changed. After the wait
// no member is used, so a call whose task is dropped may finish after the object has gone.
QCoro::Task<bool> MusicPause::press(QString player, QString method) {
    QDBusPendingCall pending = bus.asyncCall(
        QDBusMessage::createMethodCall(player, objectPath, playerInterface, method), replyMs);
    const QDBusMessage reply = co_await pending;
    if (reply.type() != QDBusMessage::ReplyMessage) {
        torviLog(QStringLiteral("[Torvi] music: %1 refused %2: %3")
                     .arg(player, method, reply.errorMessage()));
        co_return false;
    }
    co_return true;
}

QCoro::Task<> MusicPause::pausePlaying() {
    holding = true;
    if (!bus.isConnected())
        co_return;
    QPointer<MusicPause> guard(this);
    QDBusPendingCall listing = bus.asyncCall(
        QDBusMessage::createMethodCall(busService, busPath, busService, "ListNames"), replyMs);
    const QDBusMessage names = co_await listing;
    if (!guard || names.type() != QDBusMessage::ReplyMessage || names.arguments().isEmpty())
        co_return;
    int asked = 0;
    for (const QString &name : names.arguments().constFirst().toStringList()) {
        if (!name.startsWith(prefix) || name == ownName)
            continue;
        // Idle players count too, as this comes before the status is asked: with 17 names the
        // first 16 are looked at and the 17th ends the loop.
        if (++asked > mostPlayers) {
            torviLog(QStringLiteral("[Torvi] music: more than %1 players; the rest play on")
                         .arg(mostPlayers));
            break;
        }
        QDBusMessage ask =
            QDBusMessage::createMethodCall(busService, busPath, busService, "GetNameOwner");
        ask << name;
        QDBusPendingCall owning = bus.asyncCall(ask, replyMs);
        const QDBusMessage owner = co_await owning;
        if (!guard || !holding)
            co_return;
        if (owner.type() != QDBusMessage::ReplyMessage || owner.arguments().isEmpty())
            continue;
        const QString player = owner.arguments().constFirst().toString();
        // A player that owns two names resolves to the same connection twice; once it is in ours,
        // the second name is skipped.
        if (player == bus.baseService() || ours.contains(player))
            continue;
        const QString status = co_await playbackStatus(player);
        if (!guard || !holding)
            co_return;
        if (status != QLatin1String("Playing"))
            continue;
        const bool paused = co_await press(player, QStringLiteral("Pause"));
        if (!guard)
            co_return;
        if (!paused)
            continue;
        // resumePaused has already emptied ours, so nothing else would start this player again.
        if (!holding) {
            // The call ended while the pause was on its way.
            press(player, QStringLiteral("Play"));
            co_return;
        }
        torviLog(QStringLiteral("[Torvi] music: paused %1 for the call").arg(name));
        ours.insert(player);
    }
}

QCoro::Task<> MusicPause::resumePaused() {
    holding = false;
    // Emptied before the first wait, so the loop runs over its own set while signals or a new
    // pausePlaying change ours.
    const QSet<QString> players = std::exchange(ours, {});
    QPointer<MusicPause> guard(this);
    for (const QString &player : players) {
        const QString status = co_await playbackStatus(player);
        if (!guard)
            co_return;
        // Stopped, gone or playing: the user or the player decided since.
        if (status == QLatin1String("Paused"))
            press(player, QStringLiteral("Play"));
    }
}

// A signal's sender is given by its unique name, which is what ours holds. The change to "Paused"
// that our own press causes keeps the player, as does a message without PlaybackStatus, such as
// one about the volume.
void MusicPause::onPropertiesChanged(const QDBusMessage &message) {
    if (!ours.contains(message.service()) || message.arguments().size() < 2 ||
        message.arguments().at(0).toString() != playerInterface)
        return;
    const QVariantMap changed = qdbus_cast<QVariantMap>(message.arguments().at(1));
    const auto status = changed.constFind(QStringLiteral("PlaybackStatus"));
    if (status != changed.constEnd() && status->toString() != QLatin1String("Paused"))
        ours.remove(message.service()); // the user took it back
}
