// Calls in progress: placing, answering and ending them, focus, ring tone,
// the duration ticker and the auto-answer timer.
#include "sip_service_calls.h"
#include "sip_service.h"
#include "sip_service_lines.h"

#include "caller_id.h"
#include "contact.h"
#include "dial_target.h"
#include "failure_texts.h"
#include "number_layout.h"
#include "service_text.h"
#include "sip_ffi.h"

#include <QElapsedTimer>

// Carries out what the user asks of calls: each request goes to the engine through ffi, and the
// list in callState.calls, the focus in activeCallId and the notice in lastError follow the
// engine's answer. A number queued while the active line is not registered waits in pendingDial
// until releasePendingDial hands it to makeCall, which passes on to placeCall. The focus is read
// through activeCall, which falls back to the first listed call. The ring tone, the ticker and the
// auto-answer timer are shared by all calls, so they start once and are stopped from several
// places, the engine's events among them.
void SipService::queueDial(const QString &target) {
    const SipAccount *line = activeAccount();
    if (line && isRegistered(*line)) {
        makeCall(target);
        return;
    }
    callState.pendingDial = target;
    emit changed();
}

void SipService::dropPendingDial() {
    if (!callState.pendingDial)
        return;
    callState.pendingDial.reset();
    emit changed();
}

// The offered number takes the place of a waiting one and is not dialled here: with pendingDial
// left set, the next registration would still call the earlier number.
void SipService::offerNumber(const QString &number) {
    callState.pendingDial.reset();
    callState.offeredNumber = number;
    emit changed();
}

// Runs after each registration event that matched a line, so it has to find out for itself whether
// anything waits and whether the active line, not just the line of the event, is registered.
void SipService::releasePendingDial() {
    const SipAccount *line = activeAccount();
    if (!callState.pendingDial || !line || !isRegistered(*line))
        return;
    const QString target = *callState.pendingDial;
    // Cleared before the call is placed: a second registration event in the same batch then finds
    // nothing to dial, and the number is called once.
    callState.pendingDial.reset();
    // The call is placed from the event loop, after the events at hand have been applied. makeCall
    // looks up the active line again then, as it may have changed in between.
    QTimer::singleShot(0, this, [this, target] { makeCall(target); });
}

void SipService::makeCall(const QString &target) {
    SipAccount *line = activeAccount();
    if (!line) {
        noticeState.lastError = ServiceText::of(TextKey::noLine);
        emit changed();
        return;
    }
    placeCall(*line, target);
}

// Refuses in order: a line without the engine, a line that is not registered, an empty target
// (silently), a target that cannot be dialled. A call is listed only once the engine has given it
// an id, so a refused one leaves nothing but a notice.
void SipService::placeCall(SipAccount &line, const QString &target, bool cleanLayout) {
    if (!line.nativeId || !ffi) {
        noticeState.lastError = ServiceText::of(TextKey::noLine);
        emit changed();
        return;
    }
    if (!isRegistered(line)) {
        noticeState.lastError = ServiceText::of(TextKey::lineNotConnected, line.title());
        emit changed();
        return;
    }
    const QString cleaned = cleanLayout ? withoutNumberLayout(target) : target.trimmed();
    if (cleaned.isEmpty())
        return;
    // Checked before the engine is asked, but reported with the same words as its own badTarget
    // answer.
    const std::optional<QString> dialable = dialableTarget(cleaned);
    if (!dialable) {
        noticeState.lastError = refusal(EngineRequest::call, EngineResult::badTarget);
        emit changed();
        return;
    }

    noticeState.lastError.clear();
    const int result = ffi->makeCall(*line.nativeId, *dialable);
    // A negative result is an error code, anything else the id of the new call: 0 is a call, -1 a
    // refusal.
    if (result < 0) {
        noticeState.lastError = refusal(EngineRequest::call, result);
    } else {
        // Only after the engine has accepted the call: a refused one must not leave the running
        // conversation on hold.
        holdOthers(result);
        ActiveCall call;
        call.id = result;
        call.incoming = false;
        // The list shows what was asked for, not the form handed to the engine.
        call.remote = target.trimmed();
        call.accountTitle = line.title();
        call.state = CallState::calling;
        callState.calls.append(call);
        callState.activeCallId = result;
    }
    emit changed();
}

// Holds each connected call but keepId, and marks only those the engine agreed to hold. With call
// 1 connected, 2 ringing and 3 held already, keeping 4 sends one request, for call 1. The callers
// must have checked ffi.
void SipService::holdOthers(int keepId) {
    for (ActiveCall &call : callState.calls) {
        if (call.id != keepId && call.isConfirmed() && !call.held &&
            ffi->setHold(call.id, true) == EngineResult::ok)
            call.held = true;
    }
}

// A negative id means the call in focus. The state is not touched here: it moves on when the
// engine reports it to applyCallState.
void SipService::answer(int callId) {
    ActiveCall *call = callId < 0 ? activeCall() : callById(callId);
    if (!call || !ffi)
        return;
    const int id = call->id;
    // The auto-answer timer and the ring tone go first, so that the call is not answered a second
    // time by the timer and does not ring into the conversation.
    cancelAutoAnswer();
    stopRing();
    holdOthers(id);
    callState.activeCallId = id;
    ffi->answer(id);
    emit changed();
}

// Needs the id of a listed call; unlike in answer, a negative one does not stand for the focus.
void SipService::hangup(int callId) {
    if (!callById(callId) || !ffi)
        return;
    cancelAutoAnswer();
    stopRing();
    // The call stays listed until the engine reports it disconnected.
    callState.endedHere.insert(callId);
    // The id is in endedHere before the engine is asked, so that applyCallState finds it there
    // however soon the end is reported.
    ffi->hangup(callId);
}

// The call shows held once the engine reports it (applyHold): a hold that
// the engine could not carry out never shows as one.
void SipService::toggleHold() {
    const ActiveCall *call = activeCall();
    if (!call || !ffi)
        return;
    ffi->setHold(call->id, !call->held);
}

void SipService::toggleMute() {
    ActiveCall *call = activeCall();
    if (!call || !ffi)
        return;
    const bool mute = !call->muted;
    // A refused request leaves the flag alone, so the call never shows as muted while it is still
    // heard.
    if (ffi->setMute(call->id, mute) != EngineResult::ok)
        return;
    call->muted = mute;
    emit changed();
}

void SipService::sendDtmf(const QString &digits) {
    const ActiveCall *call = activeCall();
    if (!call || !ffi)
        return;
    ffi->sendDtmf(call->id, digits);
}

// Hands the focused call to a number. An accepted request only sets transferring; applyTransfer
// clears it when the outcome is known.
void SipService::transferCall(const QString &target) {
    ActiveCall *call = activeCall();
    if (!call || !ffi)
        return;
    const QString trimmed = target.trimmed();
    if (trimmed.isEmpty())
        return;
    if (!call->isConfirmed()) {
        // Tied to the call by its id, so that applyCallState can take the notice away when that
        // call ends.
        noticeState.lastError =
            ServiceText::of(TextKey::transferNeedsConnectedCall).aboutCall(call->id);
    } else if (const int r = ffi->transfer(call->id, trimmed); r != EngineResult::ok) {
        noticeState.lastError = refusal(EngineRequest::transfer, r).aboutCall(call->id);
    } else {
        noticeState.lastError.clear();
        call->transferring = true;
    }
    emit changed();
}

// Connects two existing calls with each other: callId is the one handed over, the focus is the one
// that receives it and must be connected. Notices are tied to the focus, while transferring is set
// on the call handed over.
void SipService::attendedTransfer(int callId) {
    ActiveCall *handedOver = callById(callId);
    ActiveCall *focus = activeCall();
    if (!handedOver || !focus || !ffi)
        return;
    if (!focus->isConfirmed()) {
        noticeState.lastError =
            ServiceText::of(TextKey::handOverNeedsConnectedTarget).aboutCall(focus->id);
    } else if (const int r = ffi->transferReplace(handedOver->id, focus->id);
               r != EngineResult::ok) {
        noticeState.lastError = refusal(EngineRequest::handOver, r).aboutCall(focus->id);
    } else {
        noticeState.lastError.clear();
        handedOver->transferring = true;
    }
    emit changed();
}

void SipService::mergeCalls() {
    if (!ffi)
        return;
    // These pointers lead into callState.calls and hold only while no call is added or removed, so
    // the list must stay as it is until the end of this method.
    QList<ActiveCall *> confirmed;
    for (ActiveCall &call : callState.calls) {
        if (call.isConfirmed())
            confirmed.append(&call);
    }
    if (confirmed.size() < 2)
        return;
    // A held call is joined as it is: the engine resumes it into the
    // conference itself, and its hold event clears the flag. Resuming it
    // here first would have the engine pause the other call for it while
    // the conference is asked for, and the request refused as an update
    // under way.
    const int r = ffi->conference(confirmed[0]->id, confirmed[1]->id);
    // This answer has a notice of its own, which tells the user what the calls lack; the other
    // refusals get the general wording.
    if (r == EngineResult::callNotActive) {
        noticeState.lastError = ServiceText::of(TextKey::conferenceNeedsActiveCalls);
    } else if (r != EngineResult::ok) {
        noticeState.lastError = refusal(EngineRequest::conference, r);
    } else {
        noticeState.lastError.clear();
        for (ActiveCall *call : confirmed)
            call->inConference = true;
    }
    emit changed();
}

// The others are held before this one is resumed, so that two conversations are not open at once.
// If the engine refuses to resume it, the focus moves all the same and the call goes on showing
// held.
void SipService::switchToCall(int callId) {
    ActiveCall *call = callById(callId);
    if (!call || !ffi)
        return;
    holdOthers(callId);
    if (call->held && ffi->setHold(callId, false) == EngineResult::ok)
        call->held = false;
    callState.activeCallId = callId;
    emit changed();
}

QList<ActiveCall> SipService::otherCalls() const {
    const ActiveCall *focus = activeCall();
    QList<ActiveCall> out;
    for (const ActiveCall &call : callState.calls) {
        if (!focus || call.id != focus->id)
            out.append(call);
    }
    return out;
}

// Chosen by being connected and out of focus; the held flag itself is not asked, so a call whose
// hold was refused is listed too.
QList<ActiveCall> SipService::heldCalls() const {
    const ActiveCall *focus = activeCall();
    QList<ActiveCall> out;
    for (const ActiveCall &call : callState.calls) {
        if (call.isConfirmed() && (!focus || call.id != focus->id))
            out.append(call);
    }
    return out;
}

// Compares with the stored id, not with activeCall: while no focus is stored, even the first call
// of the list counts as waiting if it rings.
std::optional<ActiveCall> SipService::waitingCall() const {
    for (const ActiveCall &call : callState.calls) {
        if (call.isRingingIn() && call.id != callState.activeCallId)
            return call;
    }
    return std::nullopt;
}

// The same condition as in mergeCalls: two connected calls, held or not.
bool SipService::canConference() const {
    return std::count_if(callState.calls.cbegin(), callState.calls.cend(),
                         [](const ActiveCall &c) { return c.isConfirmed(); }) > 1;
}

bool SipService::hasConfirmedCall() const {
    return std::any_of(callState.calls.cbegin(), callState.calls.cend(),
                       [](const ActiveCall &c) { return c.isConfirmed(); });
}

QString SipService::displayName(const QString &number) const {
    const QString normalized = Contact::normalize(number);
    // Text that normalizes to nothing has no key to look up and is shown as it came, as is a
    // number without a contact.
    if (normalized.isEmpty())
        return number;
    return historyState.contactNames.value(normalized, number);
}

QString SipService::labelForCall(const ActiveCall &call) const {
    return callerLabel(displayName(callerId(call.remote)), optionState.language);
}

void SipService::playCallStartSound() {
    if (mediaState.callStartSoundPath && ffi)
        ffi->playSound(*mediaState.callStartSoundPath);
}

void SipService::playCallEndSound() {
    if (mediaState.callEndSoundPath && ffi)
        ffi->playSound(*mediaState.callEndSoundPath);
}

// A run lasts from the first listed call until the list is empty. With call 1 up, the arrival of
// call 2 and the end of either change nothing; the end of the last one plays the end sound. The
// flag is turned before the signal, so a receiver that leads back here does not start the run
// twice.
void SipService::followCallRun() {
    const ActiveCall *call = activeCall();
    if (call && !callState.inCallRun) {
        callState.inCallRun = true;
        playCallStartSound();
        emit firstCallStarted(call->id);
    } else if (!call && callState.inCallRun) {
        callState.inCallRun = false;
        playCallEndSound();
        emit lastCallEnded();
    }
}

// Null for an id that is not listed. The pointer leads into the list and must not be used after a
// call is added or removed.
const ActiveCall *SipService::callById(int id) const {
    return findCall(callState.calls, id);
}

ActiveCall *SipService::callById(int id) {
    return findCall(callState.calls, id);
}

// Null only when there are no calls. A stored id that is no longer listed falls back to the first
// call: with focus 7 and calls 3 and 5, the answer is call 3.
const ActiveCall *SipService::activeCall() const {
    if (callState.calls.isEmpty())
        return nullptr;
    if (callState.activeCallId) {
        if (const ActiveCall *call = callById(*callState.activeCallId))
            return call;
    }
    return &callState.calls.first();
}

ActiveCall *SipService::activeCall() {
    if (callState.calls.isEmpty())
        return nullptr;
    if (callState.activeCallId) {
        if (ActiveCall *call = callById(*callState.activeCallId))
            return call;
    }
    return &callState.calls.first();
}

void SipService::startRing() {
    // One tone serves all ringing calls; a second one must not start it over.
    if (callState.ringing || !mediaState.ringtonePath || !ffi)
        return;
    ffi->ringStart(*mediaState.ringtonePath);
    callState.ringing = true;
}

void SipService::stopRing() {
    if (!callState.ringing)
        return;
    if (ffi) {
        ffi->ringStop();
        callState.ringing = false;
    }
}

// Asked for at each newly connected call; a ticker already running is kept, so its rhythm is not
// disturbed.
void SipService::startTicker() {
    if (tickTimer)
        return;
    tickTimer = std::make_unique<QTimer>();
    tickTimer->setInterval(1000);
    connect(tickTimer.get(), &QTimer::timeout, this, [this] {
        if (!hasConfirmedCall())
            return;
        // Started at the first tick with a connected call and kept for the life of the process:
        // the milliseconds given to pollCallQuality go on rising when the ticker is stopped and
        // made again.
        static const QElapsedTimer clock = [] {
            QElapsedTimer started;
            started.start();
            return started;
        }();
        pollCallQuality(clock.elapsed());
        emit changed();
    });
    tickTimer->start();
}

void SipService::stopTicker() {
    tickTimer.reset();
}

void SipService::armAutoAnswer(int callId, std::optional<int> seconds) {
    // A timer armed earlier for another call keeps running; it answers only
    // if its own call still rings when it fires.
    auto *timer = new QTimer(this);
    timer->setSingleShot(true);
    // Seconds given by the caller win over the option: with none given and the option at 2, the
    // timer fires after 2000 ms.
    timer->setInterval(seconds.value_or(optionState.autoAnswerDelay) * 1000);
    connect(timer, &QTimer::timeout, this, [this, timer, callId] {
        timer->deleteLater();
        // Only if no later call has armed its own timer: clearing the pointer then would put that
        // timer out of reach of cancelAutoAnswer.
        if (autoAnswerTimer == timer)
            autoAnswerTimer = nullptr;
        const ActiveCall *call = callById(callId);
        // Looked up by id when the timer fires, since the call may have ended or been answered
        // during the delay.
        if (call && isRinging(call->state))
            answer(callId);
    });
    autoAnswerTimer = timer;
    timer->start();
}

// Reaches the timer armed last. The pointer is cleared too, so that a second cancel does not touch
// a timer about to be deleted.
void SipService::cancelAutoAnswer() {
    if (autoAnswerTimer) {
        autoAnswerTimer->stop();
        autoAnswerTimer->deleteLater();
    }
    autoAnswerTimer = nullptr;
}
