#pragma once
// The numbers the engine reports and returns, by name. The values are the
// engine's own (torvi_sip.h) and must stay as they are.

#include "torvi_sip.h"

// The kind of an engine event.
enum class EventType {
    registration = TORVI_EVENT_REGISTRATION,  // id: the line; state 1 when registered
    callState = TORVI_EVENT_CALL_STATE,       // id: the call; state: its new CallState
    incomingCall = TORVI_EVENT_INCOMING_CALL, // id: the new call; accountId: the line it came in on
    transfer = TORVI_EVENT_TRANSFER,          // id: the transferred call; state: TransferOutcome
    hold = TORVI_EVENT_HOLD, // id: the call; state 1 when held; code non-zero: a request failed
    referredCall = TORVI_EVENT_REFERRED_CALL, // id: a new call asked for by the other party
                                              // of call `code`; accountId, text: line, party
    recording = TORVI_EVENT_RECORDING, // id: the call; state: RecordingOutcome; code: write error
    devices = TORVI_EVENT_DEVICES,     // state: DevicesGone bits of the devices in use that went
    voicemail =
        TORVI_EVENT_VOICEMAIL, // id: the line; state: new (-1 some), code: old; text: address
    lineStatus = TORVI_EVENT_LINE_STATUS, // id: the watch; state: LineActivity; text: who calls
    // Before incomingCall: the call asks to be answered after `state` seconds;
    // code 1: it came through the line's own server.
    answerAsked = TORVI_EVENT_ANSWER_ASKED,
};

// What a watched colleague's line is doing.
enum class LineActivity {
    unknown = TORVI_LINE_UNKNOWN,
    idle = TORVI_LINE_IDLE,
    ringing = TORVI_LINE_RINGING,
    busy = TORVI_LINE_BUSY,
};

// Devices in use that were unplugged (their work went to the system default).
enum DevicesGone {
    captureGone = TORVI_DEVICES_CAPTURE_GONE,
    playbackGone = TORVI_DEVICES_PLAYBACK_GONE,
    ringGone = TORVI_DEVICES_RING_GONE,
};

// What became of a recording's file.
enum RecordingOutcome {
    recordingFailed = TORVI_RECORDING_FAILED, // the disk refused samples; the file keeps the rest
    recordingSaved = TORVI_RECORDING_SAVED,   // complete and closed
};

// How a transfer ended.
enum class TransferOutcome {
    failed = TORVI_TRANSFER_FAILED,   // accepted, but the target was not reached
    done = TORVI_TRANSFER_DONE,       // the other party talks to the target; our call ends
    refused = TORVI_TRANSFER_REFUSED, // the other party would not transfer
};

// The invite state of a call.
enum class CallState {
    calling = TORVI_CALL_STATE_CALLING,
    incoming = TORVI_CALL_STATE_INCOMING,
    early = TORVI_CALL_STATE_EARLY,
    connecting = TORVI_CALL_STATE_CONNECTING,
    confirmed = TORVI_CALL_STATE_CONFIRMED,
    disconnected = TORVI_CALL_STATE_DISCONNECTED,
};

// Calling, incoming or early: the call rings or is being dialled.
constexpr bool isRinging(CallState state) {
    return state == CallState::calling || state == CallState::incoming || state == CallState::early;
}

namespace EngineResult {
// Done, or the engine started.
constexpr int ok = TORVI_RESULT_OK;
// The engine does not run (or lacks the function).
constexpr int notRunning = TORVI_RESULT_NOT_RUNNING;
// The state of a registration event for a registered line.
constexpr int registered = TORVI_REGISTRATION_REGISTERED;
// Conference: one of the two calls is not active.
constexpr int callNotActive = TORVI_RESULT_CALL_NOT_ACTIVE;
// Placing a call: the target is no address.
constexpr int badTarget = TORVI_RESULT_BAD_TARGET;
// Recording start: a recording already runs.
constexpr int alreadyRecording = TORVI_RESULT_RECORDING_RUNNING;
// Recording start: the call is not connected.
constexpr int callNotConnected = TORVI_RESULT_CALL_NOT_CONNECTED;
// Recording start: the path cannot be used.
constexpr int unusablePath = TORVI_RESULT_UNUSABLE_PATH;
// Recording start: the call was set up without a record file.
constexpr int noRecordFile = TORVI_RESULT_NO_RECORD_FILE;
// Recording start: writing the file failed with platform error n, reported
// as -(fileErrorBase + n) for n up to fileErrorLast - fileErrorBase.
constexpr int fileErrorBase = TORVI_RESULT_WRITE_ERROR_BASE;
constexpr int fileErrorLast = 169999;
} // namespace EngineResult

// SIP status codes the service treats on their own.
namespace SipStatus {
// The first code that reports a failure.
constexpr int firstFailure = 400;
// Request Terminated: a call cancelled before it was answered.
constexpr int requestTerminated = 487;
} // namespace SipStatus
