#pragma once

#include <QDBusConnection>
#include <QObject>
#include <QString>
#include <QVariantMap>

// The phone as a media player on the session bus (MPRIS), so that the play
// button of a headset or keyboard, which the desktop hands to the media
// player, reaches the phone during a call.
//
// The player is on the bus only while there is a call: ringing or in a call
// it owns org.mpris.MediaPlayer2.halvora_torvi with its object at
// /org/mpris/MediaPlayer2 and shows the call's label as the title; without a
// call it leaves the bus, so that it never takes the buttons from a music
// player.
//
// A ringing call is a paused track, so a desktop shows a play button that
// answers: Play and PlayPause answer, Stop rejects. A call in progress is a
// playing track, and PlayPause, Pause and Stop hang up: a headset's one
// button answers with one press and ends the call with the next, as phones
// do. Next, Previous, seeking and opening addresses do nothing.
//
// When another process holds the name the phone logs it and goes on without
// the buttons.
class MediaPlayerBus : public QObject {
    Q_OBJECT
public:
    enum class CallPhase { none, ringing, inCall };
    Q_ENUM(CallPhase)

    explicit MediaPlayerBus(QDBusConnection bus = QDBusConnection::sessionBus(),
                            QObject *parent = nullptr);
    ~MediaPlayerBus() override;

    // What the phone is doing now. Going from no call to a call takes the
    // name (a new track for the desktop); going back to no call gives it up.
    // Changes while on the bus are announced with PropertiesChanged.
    void setCall(CallPhase phase, const QString &label);
    bool onBus() const;

signals:
    void answerRequested();
    void rejectRequested();
    void hangUpRequested();
    void raiseRequested();

private:
    friend class MprisRootAdaptor;
    friend class MprisPlayerAdaptor;

    enum class Button { play, pause, playPause, stop };
    void pressed(Button button);
    QString playbackStatus() const;
    QVariantMap metadata() const;

    void enterBus();
    void leaveBus();

    QDBusConnection bus;
    CallPhase phase = CallPhase::none;
    QString label;
    quint64 callCount = 0;
    bool registered = false;
};
