#pragma once

#include <QObject>

class IdleInhibitor;
class MusicPause;
class SipService;

// The desktop holds still while there is a call: from the first call of a
// run to the end of the last one the screen saver and idle sleep are held
// off, and once a call of the run is talked on (answered here or by the
// far end) the music players that play are paused, to play again when the
// run ends. Without a call nothing is touched.
class CallStillness : public QObject {
    Q_OBJECT
public:
    // Either part may be left out.
    CallStillness(SipService &service, MusicPause *music, IdleInhibitor *idle,
                  QObject *parent = nullptr);

private:
    void onChanged();
    void onFirstCallStarted();
    void onLastCallEnded();

    SipService &service;
    MusicPause *music;
    IdleInhibitor *idle;
    bool musicHeld = false;
};
