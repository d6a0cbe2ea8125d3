#pragma once

#include "engine_codes.h"

#include <QString>

#include <algorithm>

// One engine event, copied out of the engine's record. The record's numbers
// mean different things for each kind of event; the readers below name them,
// each for the kinds it is listed with, and the service reads events only
// through them. The raw fields stay as the binding fills them.
struct SipEvent {
    EventType type = EventType::registration;
    int id = 0;
    int state = 0;
    int code = 0;
    int accountId = 0;
    QString text;

    // registration: whether the line is registered now.
    bool registered() const { return state == EngineResult::registered; }
    // registration, callState: the SIP status of the answer (a failed
    // registration, a call's end); 0 when there was none.
    int sipStatus() const { return code; }
    // registration, callState: the reason phrase that came with it.
    const QString &reason() const { return text; }
    // callState: the call's new state.
    CallState callState() const { return CallState(state); }
    // incomingCall, referredCall: the engine's id of the line the call is on.
    int lineId() const { return accountId; }
    // transfer: how the transfer of call `id` ended.
    TransferOutcome transferOutcome() const { return TransferOutcome(state); }
    // hold: whether call `id` is held now, and whether the request to hold
    // or resume it failed (it then stays as it was).
    bool held() const { return state == 1; }
    bool holdFailed() const { return code != 0; }
    // referredCall: the call whose other party asked for the new call `id`.
    int referringCallId() const { return code; }
    // recording: what became of the file; after a failure, the write error.
    RecordingOutcome recordingOutcome() const { return RecordingOutcome(state); }
    int writeError() const { return code; }
    // devices: the DevicesGone bits of the devices in use that went.
    int devicesGone() const { return state; }
    // voicemail: the new messages (-1: some, not how many) and the old ones
    // (none when the server gave a negative count).
    int newMessages() const { return state; }
    int oldMessages() const { return std::max(code, 0); }
    // lineStatus: what the watched line does; unknown for a value this
    // version does not know.
    LineActivity lineActivity() const {
        return state >= int(LineActivity::unknown) && state <= int(LineActivity::busy)
                   ? LineActivity(state)
                   : LineActivity::unknown;
    }

    QString toString() const;
};
