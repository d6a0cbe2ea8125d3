// The screens' entry points: one per user action, each forwarding to the
// service operation that does the work.
#include "sip_service.h"

void SipService::answerCall(int callId) {
    if (callId < 0)
        answer();
    else
        answer(callId);
}

void SipService::hangupCall(int callId) {
    hangup(callId);
}

void SipService::holdOrResume() {
    toggleHold();
}

void SipService::muteOrUnmute() {
    toggleMute();
}

void SipService::recordOrStop() {
    toggleRecording();
}

void SipService::transferTo(const QString &target) {
    transferCall(target);
}

void SipService::handOver(int heldCallId) {
    attendedTransfer(heldCallId);
}

void SipService::merge() {
    mergeCalls();
}

void SipService::switchCall(int callId) {
    switchToCall(callId);
}

void SipService::dismissError() {
    clearError();
}

void SipService::chooseLine(const QString &uid) {
    // Runs on by itself; the outcome arrives through `changed`.
    QCoro::Task<> selecting = selectAccount(uid);
    Q_UNUSED(selecting);
}
