// Draining the engine's event queue and applying each event to the service.
#include "sip_service_events.h"
#include "sip_service.h"

#include "caller_id.h"
#include "failure_texts.h"
#include "service_text.h"
#include "sip_ffi.h"
#include "torvi_log.h"

#include <QTimer>

#include <algorithm>

// Brings the service in line with what the engine reports. drainEvents takes a batch from the
// queue, logs it and passes each event in order to apply, which picks the handler by type. A
// handler finds its line or call by the engine's id, changes the state shared with the call
// methods (the list, the focus, the notice) and returns whether anything changed, so that one
// signal can serve the whole batch. Calls enter the list through applyIncomingCall and
// applyReferredCall here, and leave it in applyCallState once disconnected.
QString remoteOfNewCall(SipFfi *ffi, const SipEvent &event) {
    const auto remote = ffi ? ffi->callRemote(event.id) : std::nullopt;
    if (remote && !remote->address.isEmpty())
        return nameAddress(remote->displayName, remote->address);
    return event.text;
}

// Event text can come from the other party, and a line break in it would split the log entry: "a",
// line feed, "b" is logged as "a?b". The control ranges 0x00 to 0x1F and 0x7F to 0x9F are replaced
// one for one; letters beyond ASCII stay.
QString printableForLog(const QString &text) {
    QString out = text;
    for (QChar &c : out) {
        if (c.unicode() < 0x20 || (c.unicode() >= 0x7F && c.unicode() < 0xA0))
            c = u'?';
    }
    return out;
}

void SipService::drainEvents() {
    if (!ffi)
        return;
    static bool firstPollLogged = false; // once in the life of the process
    if (!firstPollLogged) {
        firstPollLogged = true;
        torviLog(QStringLiteral("[Torvi] _drainEvents: first poll cycle"));
    }
    // A batch of maxEventsPerDrain may have left more in the queue, so the timer is stopped only
    // after a smaller one.
    const QList<SipEvent> events = ffi->drainEvents();
    // A drain that emptied the queue waits for the engine's word.
    if (pollsOnlyWhenTold && events.size() < SipFfi::maxEventsPerDrain && pollTimer)
        pollTimer->stop();
    if (events.isEmpty())
        return;
    // The whole batch is logged before the first event is applied, so what the handlers log comes
    // after it.
    for (const SipEvent &e : events) {
        torviLog(QStringLiteral("[Torvi] EVENT type=%1 id=%2 state=%3 code=%4 text=%5")
                     .arg(int(e.type))
                     .arg(e.id)
                     .arg(e.state)
                     .arg(e.code)
                     .arg(printableForLog(e.text)));
    }
    bool anyChange = false;
    // apply stands before the "or": the other way round, the first change would keep the rest of
    // the batch from being applied.
    for (const SipEvent &e : events)
        anyChange = apply(e) || anyChange;
    if (anyChange)
        emit changed();
}

// A running timer is left alone, as starting it again would begin its interval anew, and frequent
// notices could keep putting the poll off.
void SipService::eventsWaiting() {
    if (pollTimer && !pollTimer->isActive())
        pollTimer->start();
}

bool SipService::apply(const SipEvent &event) {
    switch (event.type) {
    case EventType::registration:
        return applyRegistration(event);
    case EventType::callState:
        return applyCallState(event);
    case EventType::incomingCall:
        return applyIncomingCall(event);
    case EventType::transfer:
        return applyTransfer(event);
    case EventType::hold:
        return applyHold(event);
    case EventType::referredCall:
        return applyReferredCall(event);
    case EventType::recording:
        return applyRecording(event);
    case EventType::devices:
        return applyDevices(event);
    case EventType::voicemail:
        return applyVoicemail(event);
    case EventType::lineStatus:
        return applyLineStatus(event);
    case EventType::answerAsked:
        return applyAnswerAsked(event);
    }
    return false; // a kind this version does not know
}

bool SipService::applyRegistration(const SipEvent &event) {
    SipAccount *line = accountByNativeId(event.id);
    if (!line)
        return false;
    line->applyRegistrationEvent(event, optionState.language);
    // After the event has been applied to the line, since the waiting number is released only if
    // the active line now counts as registered.
    releasePendingDial();
    return true;
}

bool SipService::applyCallState(const SipEvent &event) {
    ActiveCall *call = callById(event.id);
    // An id that is not listed may belong to a call that was turned away on arrival, which never
    // entered the list.
    if (!call)
        return applyTurnedAwayEnd(event);
    call->state = event.callState();

    // Asked over all calls after the new state is set: when one of two ringing calls is answered
    // or ends, the tone goes on for the other.
    const bool anyRingingIn = std::any_of(callState.calls.cbegin(), callState.calls.cend(),
                                          [](const ActiveCall &c) { return c.isRingingIn(); });
    if (!anyRingingIn) {
        stopRing();
        cancelAutoAnswer();
    }

    // Only the first time: a later report of the same state must neither restart the duration nor
    // the recording.
    if (call->state == CallState::confirmed && !call->connectedAt) {
        call->connectedAt = QDateTime::currentDateTime();
        startTicker();
        ActiveCall *focus = activeCall();
        // Recording starts by itself only for the call in focus.
        if (optionState.autoRecord && focus && focus->id == event.id)
            startRecording();
    } else if (call->state == CallState::disconnected) {
        if (call->recording && ffi)
            ffi->recordStop();
        // What was said about this call is over with it.
        if (noticeState.lastError.isAboutCall(event.id))
            noticeState.lastError.clear();
        // Before the removal below: call points into the list and is no longer valid after it, so
        // from there on only the event is used.
        recordHistory(*call, event.sipStatus());
        callState.calls.removeIf([&](const ActiveCall &c) { return c.id == event.id; });
        if (callState.activeCallId == event.id) {
            // The focus passes to the first call left, which is resumed if it was held; otherwise
            // the user would be left with a silent call.
            callState.activeCallId = callState.calls.isEmpty()
                                         ? std::nullopt
                                         : std::optional<int>(callState.calls.first().id);
            ActiveCall *focus = activeCall();
            if (focus && focus->held && ffi && ffi->setHold(focus->id, false) == EngineResult::ok)
                focus->held = false;
        }
        if (callState.calls.isEmpty()) {
            stopTicker();
            if (noticeState.lastError.isAboutUnpluggedDevice())
                noticeState.lastError.clear();
        }
        // A call rejected here ends with the engine's reject code (603): that
        // is the user's own choice, not a failure.
        const bool ourOwnEnd = callState.endedHere.remove(event.id);
        // A failure is shown only when the other side or the network caused it: requestTerminated
        // is how a cancelled call ends. The code and reason are kept rather than finished text, so
        // the notice can be worded in whichever language is asked for.
        const int status = event.sipStatus();
        if (status >= SipStatus::firstFailure && status != SipStatus::requestTerminated &&
            !ourOwnEnd)
            noticeState.lastError =
                ServiceText([code = status, text = event.reason()](AppLang lang) {
                    return describeCallFailure(code, text, lang);
                });
        // Sent when the call has left the list and the focus has moved, so receivers see the state
        // after it.
        emit callEnded(event.id);
    }
    return true;
}

bool SipService::applyTransfer(const SipEvent &event) {
    ActiveCall *call = callById(event.id);
    if (!call)
        return false;
    // Whatever the outcome, the request made by transferCall or attendedTransfer is over.
    call->transferring = false;
    switch (event.transferOutcome()) {
    case TransferOutcome::done:
        // The engine ends the call next.
        emit confirmed(T(optionState.language, TextKey::callTransferred));
        break;
    case TransferOutcome::failed:
        noticeState.lastError =
            ServiceText::of(TextKey::transferTargetNotReached).aboutCall(call->id);
        break;
    case TransferOutcome::refused:
        noticeState.lastError = ServiceText::of(TextKey::transferRefused).aboutCall(call->id);
        break;
    }
    return true;
}

// The engine's word on a call's hold is what the call shows.
bool SipService::applyHold(const SipEvent &event) {
    ActiveCall *call = callById(event.id);
    if (!call)
        return false;
    const bool held = event.held();
    // The state the call is still in tells which request failed: held means it could not be
    // resumed, not held means it could not be put on hold.
    if (event.holdFailed())
        noticeState.lastError =
            ServiceText::of(held ? TextKey::resumeFailed : TextKey::holdFailed).aboutCall(call->id);
    call->held = held;
    return true;
}

// The other party of a call transferred us: the engine calls the new party
// on the same line. The new call takes the focus and is listed and recorded
// like any other; the engine ends the first call once it is answered.
bool SipService::applyReferredCall(const SipEvent &event) {
    // An id already listed is not added again.
    if (callById(event.id))
        return false;
    const SipAccount *line = accountByNativeId(event.lineId());
    const ActiveCall *original = callById(event.referringCallId());
    ActiveCall call;
    call.id = event.id;
    call.remote = remoteOfNewCall(ffi, event);
    // Read before the new call is appended: original points into the list, which may move its
    // entries when it grows.
    call.accountTitle = line ? line->title() : (original ? original->accountTitle : QString());
    call.state = CallState::calling;
    callState.calls.append(call);
    callState.activeCallId = event.id;
    return true;
}

bool SipService::applyIncomingCall(const SipEvent &event) {
    const SipAccount *line = accountByNativeId(event.accountId);
    const bool anyConfirmed = hasConfirmedCall();

    ActiveCall call;
    call.id = event.id;
    call.incoming = true;
    call.remote = remoteOfNewCall(ffi, event);
    call.accountTitle = line ? line->title() : QString();
    call.state = CallState::incoming;
    // Decided before the call is listed: one that is turned away neither rings nor takes the
    // focus, and callArrived is not sent for it.
    if (turnAwayIncoming(event, line, call)) {
        turnAwayState.answerAsked.remove(event.id);
        emit changed();
        return true;
    }
    callState.calls.append(call);
    // A message from before belongs to what came before this call.
    noticeState.lastError.clear();
    // Armed for a call that waits silently as well.
    if (line)
        armNoAnswerForward(event.id, *line);

    // A call that arrives while another is connected waits silently.
    if (!anyConfirmed) {
        // The new call takes the focus even from one that is still ringing or being dialled; only
        // a connected call keeps it.
        callState.activeCallId = event.id;
        startRing();
        if (optionState.autoAnswer)
            armAutoAnswer(event.id);
        if (line)
            answerWhenAsked(event.id, *line);
    }
    // Forgotten also when the call waits silently, so the request does not linger under this id.
    turnAwayState.answerAsked.remove(event.id);
    emit callArrived(event.id);
    return true;
}
