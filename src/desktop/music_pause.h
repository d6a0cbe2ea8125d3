#pragma once

#include <QDBusConnection>
#include <QDBusMessage>
#include <QObject>
#include <QSet>
#include <QString>

#include <qcoro/qcorotask.h>

// Music players on the session bus (MPRIS, org.mpris.MediaPlayer2.*) hold
// their sound during a call: the ones that play are paused, and at the end
// those of them that are still paused play again.
//
// A player is remembered by its connection (unique name), not its
// well-known name, so that a different program that took the name meanwhile
// is left alone. A player that the user starts or stops during the call is
// the user's again and is not resumed. The phone's own player (the headset
// buttons, media_player_bus) is never touched.
class MusicPause : public QObject {
    Q_OBJECT
public:
    explicit MusicPause(QDBusConnection bus = QDBusConnection::sessionBus(),
                        QObject *parent = nullptr);
    // Quitting during a call: the players paused by us play again (waiting
    // for each at most half a second).
    ~MusicPause() override;

    // Pauses every player that plays now and remembers it.
    QCoro::Task<> pausePlaying();
    // Plays again the remembered players that are still paused, and forgets
    // them all.
    QCoro::Task<> resumePaused();
    // The unique names of the players paused by us and not taken back by
    // the user.
    QSet<QString> pausedByUs() const { return ours; }

private slots:
    void onPropertiesChanged(const QDBusMessage &message);

private:
    QCoro::Task<QString> playbackStatus(QString player);
    QCoro::Task<bool> press(QString player, QString method);

    QDBusConnection bus;
    QSet<QString> ours;
    // Between pausePlaying and resumePaused: a pause that is answered after
    // the call ended is undone at once.
    bool holding = false;
};
