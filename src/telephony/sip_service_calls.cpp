// Calls in progress: placing, answering and ending them, focus, ring tone,
// the duration ticker and the auto-answer timer.
#include "sip_service.h"

#include "caller_id.h"
#include "contact.h"
#include "dial_target.h"
#include "failure_texts.h"
#include "number_layout.h"
#include "service_text.h"

void SipService::queueDial(const QString &target) {
    const SipAccount *line = activeAccount();
    if (line && line->status == RegistrationStatus::registered) {
        makeCall(target);
        return;
    }
    st.pendingDial = target;
    emit changed();
}

void SipService::dropPendingDial() {
    if (!st.pendingDial)
        return;
    st.pendingDial.reset();
    emit changed();
}

void SipService::offerNumber(const QString &number) {
    st.pendingDial.reset();
    st.offeredNumber = number;
    emit changed();
}

void SipService::releasePendingDial() {
    const SipAccount *line = activeAccount();
    if (!st.pendingDial || !line || line->status != RegistrationStatus::registered)
        return;
    const QString target = *st.pendingDial;
    st.pendingDial.reset();
    QTimer::singleShot(0, this, [this, target] { makeCall(target); });
}

void SipService::makeCall(const QString &target) {
    SipAccount *line = activeAccount();
    if (!line) {
        st.lastError = ServiceText::of(TextKey::noLine);
        emit changed();
        return;
    }
    placeCall(*line, target);
}

void SipService::placeCall(SipAccount &line, const QString &target, bool cleanLayout) {
    if (!line.nativeId || !ffi) {
        st.lastError = ServiceText::of(TextKey::noLine);
        emit changed();
        return;
    }
    if (line.status != RegistrationStatus::registered) {
        st.lastError = ServiceText::of(TextKey::lineNotConnected, line.title());
        emit changed();
        return;
    }
    const QString cleaned = cleanLayout ? withoutNumberLayout(target) : target.trimmed();
    if (cleaned.isEmpty())
        return;
    const std::optional<QString> dialable = dialableTarget(cleaned);
    if (!dialable) {
        st.lastError = refusal(EngineRequest::call, EngineResult::badTarget);
        emit changed();
        return;
    }

    st.lastError.clear();
    const int result = ffi->makeCall(*line.nativeId, *dialable);
    if (result < 0) {
        st.lastError = refusal(EngineRequest::call, result);
    } else {
        holdOthers(result);
        ActiveCall call;
        call.id = result;
        call.incoming = false;
        call.remote = target.trimmed();
        call.accountTitle = line.title();
        call.state = CallState::calling;
        st.calls.append(call);
        st.activeCallId = result;
    }
    emit changed();
}

void SipService::holdOthers(int keepId) {
    for (ActiveCall &call : st.calls) {
        if (call.id != keepId && call.isConfirmed() && !call.held &&
            ffi->setHold(call.id, true) == EngineResult::ok)
            call.held = true;
    }
}

void SipService::answer(int callId) {
    ActiveCall *call = callId < 0 ? activeCall() : callById(callId);
    if (!call || !ffi)
        return;
    const int id = call->id;
    cancelAutoAnswer();
    stopRing();
    holdOthers(id);
    st.activeCallId = id;
    ffi->answer(id);
    emit changed();
}

void SipService::hangup(int callId) {
    if (!callById(callId) || !ffi)
        return;
    cancelAutoAnswer();
    stopRing();
    // The call stays listed until the engine reports it disconnected.
    endedHere.insert(callId);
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

void SipService::transferCall(const QString &target) {
    ActiveCall *call = activeCall();
    if (!call || !ffi)
        return;
    const QString trimmed = target.trimmed();
    if (trimmed.isEmpty())
        return;
    if (!call->isConfirmed()) {
        st.lastError = ServiceText::of(TextKey::transferNeedsConnectedCall).aboutCall(call->id);
    } else if (const int r = ffi->transfer(call->id, trimmed); r != EngineResult::ok) {
        st.lastError = refusal(EngineRequest::transfer, r).aboutCall(call->id);
    } else {
        st.lastError.clear();
        call->transferring = true;
    }
    emit changed();
}

void SipService::attendedTransfer(int callId) {
    ActiveCall *handedOver = callById(callId);
    ActiveCall *focus = activeCall();
    if (!handedOver || !focus || !ffi)
        return;
    if (!focus->isConfirmed()) {
        st.lastError = ServiceText::of(TextKey::handOverNeedsConnectedTarget).aboutCall(focus->id);
    } else if (const int r = ffi->transferReplace(handedOver->id, focus->id);
               r != EngineResult::ok) {
        st.lastError = refusal(EngineRequest::handOver, r).aboutCall(focus->id);
    } else {
        st.lastError.clear();
        handedOver->transferring = true;
    }
    emit changed();
}

void SipService::mergeCalls() {
    if (!ffi)
        return;
    QList<ActiveCall *> confirmed;
    for (ActiveCall &call : st.calls) {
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
    if (r == EngineResult::callNotActive) {
        st.lastError = ServiceText::of(TextKey::conferenceNeedsActiveCalls);
    } else if (r != EngineResult::ok) {
        st.lastError = refusal(EngineRequest::conference, r);
    } else {
        st.lastError.clear();
        for (ActiveCall *call : confirmed)
            call->inConference = true;
    }
    emit changed();
}

void SipService::switchToCall(int callId) {
    ActiveCall *call = callById(callId);
    if (!call || !ffi)
        return;
    holdOthers(callId);
    if (call->held && ffi->setHold(callId, false) == EngineResult::ok)
        call->held = false;
    st.activeCallId = callId;
    emit changed();
}

QList<ActiveCall> SipService::otherCalls() const {
    const ActiveCall *focus = activeCall();
    QList<ActiveCall> out;
    for (const ActiveCall &call : st.calls) {
        if (!focus || call.id != focus->id)
            out.append(call);
    }
    return out;
}

QList<ActiveCall> SipService::heldCalls() const {
    const ActiveCall *focus = activeCall();
    QList<ActiveCall> out;
    for (const ActiveCall &call : st.calls) {
        if (call.isConfirmed() && (!focus || call.id != focus->id))
            out.append(call);
    }
    return out;
}

std::optional<ActiveCall> SipService::waitingCall() const {
    for (const ActiveCall &call : st.calls) {
        if (call.isRingingIn() && call.id != st.activeCallId)
            return call;
    }
    return std::nullopt;
}

bool SipService::canConference() const {
    return std::count_if(st.calls.cbegin(), st.calls.cend(),
                         [](const ActiveCall &c) { return c.isConfirmed(); }) > 1;
}

bool SipService::hasConfirmedCall() const {
    return std::any_of(st.calls.cbegin(), st.calls.cend(),
                       [](const ActiveCall &c) { return c.isConfirmed(); });
}

QString SipService::displayName(const QString &number) const {
    const QString normalized = Contact::normalize(number);
    if (normalized.isEmpty())
        return number;
    return st.contactNames.value(normalized, number);
}

QString SipService::labelForCall(const ActiveCall &call) const {
    return callerLabel(displayName(callerId(call.remote)), st.language);
}

void SipService::playCallStartSound() {
    if (st.callStartSoundPath && ffi)
        ffi->playSound(*st.callStartSoundPath);
}

void SipService::playCallEndSound() {
    if (st.callEndSoundPath && ffi)
        ffi->playSound(*st.callEndSoundPath);
}

void SipService::followCallRun() {
    const ActiveCall *call = activeCall();
    if (call && !inCallRun) {
        inCallRun = true;
        playCallStartSound();
        emit firstCallStarted(call->id);
    } else if (!call && inCallRun) {
        inCallRun = false;
        playCallEndSound();
        emit lastCallEnded();
    }
}

const ActiveCall *SipService::callById(int id) const {
    for (const ActiveCall &call : st.calls) {
        if (call.id == id)
            return &call;
    }
    return nullptr;
}

ActiveCall *SipService::callById(int id) {
    // Through the list's mutable access, so that a copy sharing it is not
    // changed with it.
    for (ActiveCall &call : st.calls) {
        if (call.id == id)
            return &call;
    }
    return nullptr;
}

const ActiveCall *SipService::activeCall() const {
    if (st.calls.isEmpty())
        return nullptr;
    if (st.activeCallId) {
        if (const ActiveCall *call = callById(*st.activeCallId))
            return call;
    }
    return &st.calls.first();
}

ActiveCall *SipService::activeCall() {
    if (st.calls.isEmpty())
        return nullptr;
    if (st.activeCallId) {
        if (ActiveCall *call = callById(*st.activeCallId))
            return call;
    }
    return &st.calls.first();
}

void SipService::startRing() {
    if (st.ringing || !st.ringtonePath || !ffi)
        return;
    ffi->ringStart(*st.ringtonePath);
    st.ringing = true;
}

void SipService::stopRing() {
    if (!st.ringing)
        return;
    if (ffi) {
        ffi->ringStop();
        st.ringing = false;
    }
}

void SipService::startTicker() {
    if (tickTimer)
        return;
    tickTimer = std::make_unique<QTimer>();
    tickTimer->setInterval(1000);
    connect(tickTimer.get(), &QTimer::timeout, this, [this] {
        if (hasConfirmedCall())
            emit changed();
    });
    tickTimer->start();
}

void SipService::stopTicker() {
    tickTimer.reset();
}

void SipService::armAutoAnswer(int callId) {
    // A timer armed earlier for another call keeps running; it answers only
    // if its own call still rings when it fires.
    auto *timer = new QTimer(this);
    timer->setSingleShot(true);
    timer->setInterval(st.autoAnswerDelay * 1000);
    connect(timer, &QTimer::timeout, this, [this, timer, callId] {
        timer->deleteLater();
        if (autoAnswerTimer == timer)
            autoAnswerTimer = nullptr;
        const ActiveCall *call = callById(callId);
        if (call && isRinging(call->state))
            answer(callId);
    });
    autoAnswerTimer = timer;
    timer->start();
}

void SipService::cancelAutoAnswer() {
    if (autoAnswerTimer) {
        autoAnswerTimer->stop();
        autoAnswerTimer->deleteLater();
    }
    autoAnswerTimer = nullptr;
}
