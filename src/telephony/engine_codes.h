#pragma once
// The numbers the engine reports and returns, by name. The values are the
// engine's own (engine/include/torvi_sip.h) and must stay as they are.

// The kind of an engine event.
enum class EventType {
    registration = 1, // id: the line; state 1 when registered
    callState = 2,    // id: the call; state: its new CallState
    incomingCall = 3, // id: the new call; accountId: the line it came in on
};

// The invite state of a call.
enum class CallState {
    calling = 1,
    incoming = 2,
    early = 3,
    connecting = 4,
    confirmed = 5,
    disconnected = 6,
};

// Calling, incoming or early: the call rings or is being dialled.
constexpr bool isRinging(CallState state) {
    return state == CallState::calling || state == CallState::incoming || state == CallState::early;
}

namespace EngineResult {
// Done, or the engine started.
constexpr int ok = 0;
// The state of a registration event for a registered line.
constexpr int registered = 1;
// Conference: one of the two calls is not active.
constexpr int callNotActive = -2;
// Recording start: a recording already runs.
constexpr int alreadyRecording = -2;
// Recording start: the call is not connected.
constexpr int callNotConnected = -3;
// Recording start: the path cannot be used.
constexpr int unusablePath = -4;
// Recording start: writing the file failed with platform error n, reported
// as -(fileErrorBase + n) for n up to fileErrorLast - fileErrorBase.
constexpr int fileErrorBase = 120000;
constexpr int fileErrorLast = 169999;
} // namespace EngineResult

// SIP status codes the service treats on their own.
namespace SipStatus {
// The first code that reports a failure.
constexpr int firstFailure = 400;
// Request Terminated: a call cancelled before it was answered.
constexpr int requestTerminated = 487;
} // namespace SipStatus
