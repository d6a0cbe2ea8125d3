/*
 * Turns the call service's signals into two holds of different length: idle is held for the whole
 * run, music only from the first connected call. musicHeld records that a resume is owed.
 */
#include "call_stillness.h"

#include "idle_inhibitor.h"
#include "music_pause.h"
#include "sip_service.h"

CallStillness::CallStillness(SipService &service, MusicPause *music, IdleInhibitor *idle,
                             QObject *parent)
    : QObject(parent), service(service), music(music), idle(idle) {
    connect(&service, &SipService::firstCallStarted, this, &CallStillness::onFirstCallStarted);
    connect(&service, &SipService::lastCallEnded, this, &CallStillness::onLastCallEnded);
    connect(&service, &SipService::changed, this, &CallStillness::onChanged);
}

void CallStillness::onFirstCallStarted() {
    if (idle)
        idle->hold();
}

void CallStillness::onChanged() {
    if (musicHeld || !music)
        return;
    for (const ActiveCall &call : service.calls()) {
        // A call that only rings has no connection time and leaves the music playing.
        if (call.connectedAt) {
            musicHeld = true;
            music->pausePlaying();
            return;
        }
    }
}

void CallStillness::onLastCallEnded() {
    if (idle)
        idle->release();
    // Set only after onChanged() found music non-null, so no further null check is needed.
    if (musicHeld) {
        musicHeld = false;
        music->resumePaused();
    }
}
