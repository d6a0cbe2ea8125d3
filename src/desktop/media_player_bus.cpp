/*
 * Shows the current call on the session bus as a media player and turns the player's buttons into
 * requests to the phone. setCall drives it: a new call enters the bus, a change during the call is
 * announced, and the end of the call leaves the bus. The two adaptors hold no state of their own;
 * they read the owner's phase and label and hand presses to pressed, which answers with a signal
 * according to the phase. registered is true only while both the object and the name are held.
 */
#include "media_player_bus.h"

#include "torvi_log.h"

#include <QDBusAbstractAdaptor>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusReply>
#include <QStringList>

namespace {

const QString busName = QStringLiteral("org.mpris.MediaPlayer2.halvora_torvi");
const QString objectPath = QStringLiteral("/org/mpris/MediaPlayer2");
// Sent as the first argument of PropertiesChanged, so it has to stay equal to the interface named
// in MprisPlayerAdaptor's class info.
const QString playerInterface = QStringLiteral("org.mpris.MediaPlayer2.Player");

} // namespace

// org.mpris.MediaPlayer2: who the player is. The desktop may raise the
// window; quitting the phone from a media applet is not offered.
class MprisRootAdaptor : public QDBusAbstractAdaptor {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.mpris.MediaPlayer2")
    Q_PROPERTY(bool CanQuit READ canQuit)
    Q_PROPERTY(bool CanRaise READ canRaise)
    Q_PROPERTY(bool HasTrackList READ hasTrackList)
    Q_PROPERTY(QString Identity READ identity)
    Q_PROPERTY(QString DesktopEntry READ desktopEntry)
    Q_PROPERTY(QStringList SupportedUriSchemes READ supportedUriSchemes)
    Q_PROPERTY(QStringList SupportedMimeTypes READ supportedMimeTypes)
public:
    explicit MprisRootAdaptor(MediaPlayerBus &owner) : QDBusAbstractAdaptor(&owner), owner(owner) {}

    bool canQuit() const { return false; }
    bool canRaise() const { return true; }
    bool hasTrackList() const { return false; }
    QString identity() const { return QStringLiteral("Halvora Torvi"); }
    QString desktopEntry() const { return QStringLiteral("io.halvora.torvi"); }
    QStringList supportedUriSchemes() const { return {}; }
    QStringList supportedMimeTypes() const { return {}; }

public slots:
    void Raise() { emit owner.raiseRequested(); }
    void Quit() {}

private:
    MediaPlayerBus &owner;
};

// org.mpris.MediaPlayer2.Player: the call as the one track, paused while it
// rings and playing while it is in progress.
class MprisPlayerAdaptor : public QDBusAbstractAdaptor {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.mpris.MediaPlayer2.Player")
    Q_PROPERTY(QString PlaybackStatus READ playbackStatus)
    Q_PROPERTY(double Rate READ rate)
    Q_PROPERTY(double MinimumRate READ rate)
    Q_PROPERTY(double MaximumRate READ rate)
    Q_PROPERTY(QVariantMap Metadata READ metadata)
    Q_PROPERTY(double Volume READ volume)
    Q_PROPERTY(qlonglong Position READ position)
    Q_PROPERTY(bool CanGoNext READ no)
    Q_PROPERTY(bool CanGoPrevious READ no)
    Q_PROPERTY(bool CanPlay READ yes)
    Q_PROPERTY(bool CanPause READ yes)
    Q_PROPERTY(bool CanSeek READ no)
    Q_PROPERTY(bool CanControl READ yes)
public:
    explicit MprisPlayerAdaptor(MediaPlayerBus &owner)
        : QDBusAbstractAdaptor(&owner), owner(owner) {}

    QString playbackStatus() const { return owner.playbackStatus(); }
    QVariantMap metadata() const { return owner.metadata(); }
    // Serves the minimum and maximum rate as well, which tells the desktop that the speed cannot
    // be changed.
    double rate() const { return 1.0; }
    double volume() const { return 1.0; }
    qlonglong position() const { return 0; }
    // The Can properties read these two constants whatever the phase, so setCall never has to
    // announce a change in them.
    bool yes() const { return true; }
    bool no() const { return false; }

public slots:
    void Play() { owner.pressed(MediaPlayerBus::Button::play); }
    void Pause() { owner.pressed(MediaPlayerBus::Button::pause); }
    void PlayPause() { owner.pressed(MediaPlayerBus::Button::playPause); }
    void Stop() { owner.pressed(MediaPlayerBus::Button::stop); }
    // A call has no next track and no place to seek to.
    void Next() {}
    void Previous() {}
    void Seek(qlonglong) {}
    void SetPosition(const QDBusObjectPath &, qlonglong) {}
    void OpenUri(const QString &) {}

private:
    MediaPlayerBus &owner;
};

MediaPlayerBus::MediaPlayerBus(QDBusConnection bus, QObject *parent) : QObject(parent), bus(bus) {
    // Neither pointer is kept: as children of this object the adaptors are found by ExportAdaptors
    // when the object is registered, and are deleted with it.
    new MprisRootAdaptor(*this);
    new MprisPlayerAdaptor(*this);
}

MediaPlayerBus::~MediaPlayerBus() {
    // Runs before QObject deletes the children, so the object is off the bus while its adaptors
    // still exist.
    leaveBus();
}

void MediaPlayerBus::setCall(CallPhase newPhase, const QString &newLabel) {
    if (newPhase == CallPhase::none) {
        // Cleared even when the bus was never entered, so that the next call counts as new.
        phase = CallPhase::none;
        label.clear();
        leaveBus();
        return;
    }
    const bool newCall = phase == CallPhase::none;
    // Taken before phase and label are overwritten, because playbackStatus works from the current
    // phase. When a ringing call is answered under the same label, the status goes from Paused to
    // Playing and only PlaybackStatus is announced.
    const QString oldStatus = playbackStatus();
    const QString oldLabel = label;
    phase = newPhase;
    label = newLabel;
    if (newCall) {
        // Counted once per call, not per phase, so the track id stays the same when a ringing call
        // is answered. Phase and label are already set here, ready for an applet that reads them
        // as soon as the name appears.
        ++callCount;
        enterBus();
        return;
    }
    // If entering the bus failed, the state is still kept up to date but nothing is sent; the next
    // attempt comes with the next new call.
    if (!registered)
        return;
    QVariantMap changed;
    if (playbackStatus() != oldStatus)
        changed.insert(QStringLiteral("PlaybackStatus"), playbackStatus());
    if (label != oldLabel)
        changed.insert(QStringLiteral("Metadata"), metadata());
    if (changed.isEmpty())
        return;
    // Qt does not send this signal for adaptor properties by itself. The empty list at the end
    // names properties changed without a value; here the values go along.
    QDBusMessage signal =
        QDBusMessage::createSignal(objectPath, QStringLiteral("org.freedesktop.DBus.Properties"),
                                   QStringLiteral("PropertiesChanged"));
    signal << playerInterface << changed << QStringList();
    bus.send(signal);
}

bool MediaPlayerBus::onBus() const {
    return registered;
}

// Only emits a request and leaves phase alone, so the meaning of a button changes when setCall is
// next called. PlayPause while ringing asks to answer; once setCall has reported inCall, the same
// button asks to hang up.
void MediaPlayerBus::pressed(Button button) {
    switch (phase) {
    case CallPhase::none:
        // A press that arrives after the call ended.
        return;
    case CallPhase::ringing:
        // Pause falls through without effect, since a ringing call is already shown as paused.
        if (button == Button::play || button == Button::playPause)
            emit answerRequested();
        else if (button == Button::stop)
            emit rejectRequested();
        return;
    case CallPhase::inCall:
        // Play is left out because the call is already shown as playing.
        if (button != Button::play)
            emit hangUpRequested();
        return;
    }
}

QString MediaPlayerBus::playbackStatus() const {
    switch (phase) {
    case CallPhase::ringing:
        return QStringLiteral("Paused");
    case CallPhase::inCall:
        return QStringLiteral("Playing");
    case CallPhase::none:
        break;
    }
    return QStringLiteral("Stopped");
}

QVariantMap MediaPlayerBus::metadata() const {
    // The track id is wrapped as an object path so that it travels as that D-Bus type and not as a
    // string. The third call gets a path ending in call/3.
    if (phase == CallPhase::none)
        return {};
    // The label is data: it goes out as it is, never read as markup here.
    return {{QStringLiteral("mpris:trackid"),
             QVariant::fromValue(
                 QDBusObjectPath(QStringLiteral("/io/halvora/torvi/call/%1").arg(callCount)))},
            {QStringLiteral("xesam:title"), label}};
}

// Every early return leaves registered false, so leaveBus then has nothing to undo.
void MediaPlayerBus::enterBus() {
    QDBusConnectionInterface *names = bus.isConnected() ? bus.interface() : nullptr;
    if (!names) {
        torviLog(QStringLiteral("[Torvi] media keys: no session bus; headset buttons do not "
                                "reach the phone"));
        return;
    }
    // The object first: a media applet asks for it as soon as the name
    // appears.
    if (!bus.registerObject(objectPath, this, QDBusConnection::ExportAdaptors)) {
        torviLog(QStringLiteral("[Torvi] media keys: the object %1 is taken on this connection; "
                                "headset buttons do not reach the phone during this call")
                     .arg(objectPath));
        return;
    }
    // Without queueing, a name that is taken is refused at once instead of arriving at some later
    // time, perhaps after the call.
    const QDBusReply<QDBusConnectionInterface::RegisterServiceReply> reply =
        names->registerService(busName, QDBusConnectionInterface::DontQueueService,
                               QDBusConnectionInterface::DontAllowReplacement);
    if (!reply.isValid() || reply.value() != QDBusConnectionInterface::ServiceRegistered) {
        torviLog(QStringLiteral("[Torvi] media keys: could not take the name %1 (%2); headset "
                                "buttons do not reach the phone during this call")
                     .arg(busName, reply.isValid() ? QStringLiteral("another program holds it")
                                                   : reply.error().message()));
        // Undoes the first step; otherwise the path would still be taken when the next call tries
        // to register it.
        bus.unregisterObject(objectPath);
        return;
    }
    registered = true;
}

void MediaPlayerBus::leaveBus() {
    // Makes a second call harmless, as when the destructor runs after setCall has already ended
    // the call.
    if (!registered)
        return;
    registered = false;
    // The name goes before the object, the reverse of enterBus, so the name is not left pointing
    // at a missing object. The object is removed even when the connection is gone.
    if (QDBusConnectionInterface *names = bus.isConnected() ? bus.interface() : nullptr)
        names->unregisterService(busName);
    bus.unregisterObject(objectPath);
}

#include "media_player_bus.moc"
