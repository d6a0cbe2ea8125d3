// Calls in progress: placing, answering and ending them, focus, ring tone,
// the duration ticker and the auto-answer timer.
#include "sip_service.h"

#include <QRegularExpression>

// Dials at once when registered, otherwise keeps the target in pendingDial. There is one slot, so
// a later target replaces an earlier one.
void SipService::queueDial(const QString &target) {
    if (registered()) {
        makeCall(target);
        return;
    }
    pendingDial = target;
    emit changed();
}

void SipService::makeCall(const QString &target) {
    SipAccount *line = activeAccount();
    if (!line || !line->nativeId || !ffi) {
        lastError = QStringLiteral("Önce bir hesaba bağlanmalısınız");
        emit changed();
        return;
    }
    // Having a native id is not enough, since a line can hold one while its registration is
    // pending or failed.
    if (line->status != RegistrationStatus::registered) {
        lastError = line->title() + QStringLiteral(" hattı bağlı değil");
        emit changed();
        return;
    }
    // Strips spaces, hyphens and parentheses, so "12-34 (5)" is dialled as "12345". A leading plus
    // stays. Being static, the pattern is built once.
    static const QRegularExpression separators(QStringLiteral("[\\s\\-\\(\\)]"));
    const QString cleaned = QString(target).remove(separators).trimmed();
    if (cleaned.isEmpty())
        return;

    lastError.clear();
    const int result = ffi->makeCall(*line->nativeId, cleaned);
    if (result < 0) {
        // A result of -5 is shown as 5. Widening to 64 bits first keeps the negation from
        // overflowing at the smallest int.
        lastError = QStringLiteral("Arama başlatılamadı (hata kodu: %1)").arg(-qint64(result));
    } else {
        // Runs only after the engine has accepted the call, so a failed attempt leaves the other
        // calls off hold.
        holdOthers(result);
        ActiveCall call;
        call.id = result;
        call.incoming = false;
        // Keeps the number as it was typed; only the engine gets the cleaned form.
        call.remote = target.trimmed();
        call.accountTitle = line->title();
        call.state = CallState::calling;
        calls.append(call);
        activeCallId = result;
    }
    emit changed();
}

// Callers must have checked ffi. A call is marked held only when the engine returns 0, so one that
// was refused is tried again next time.
void SipService::holdOthers(int keepId) {
    for (ActiveCall &call : calls) {
        if (call.id != keepId && call.isConfirmed() && !call.held &&
            ffi->setHold(call.id, true) == 0)
            call.held = true;
    }
}

// Without an id the active call is answered. The ring stops and the others go on hold before the
// engine answers, so two conversations do not overlap. The call's state is not changed here.
void SipService::answer(std::optional<int> callId) {
    ActiveCall *call = callId ? callById(*callId) : activeCall();
    if (!call || !ffi)
        return;
    const int id = call->id;
    cancelAutoAnswer();
    stopRing();
    holdOthers(id);
    activeCallId = id;
    ffi->answer(id);
    emit changed();
}

void SipService::hangup(int callId) {
    if (!callById(callId) || !ffi)
        return;
    cancelAutoAnswer();
    stopRing();
    // The call stays listed until the engine reports it disconnected.
    ffi->hangup(callId);
}

// The pointer leads into the calls list, so do not keep it across an append or removal.
ActiveCall *SipService::callById(int id) {
    for (ActiveCall &call : calls) {
        if (call.id == id)
            return &call;
    }
    return nullptr;
}

ActiveCall *SipService::activeCall() {
    if (calls.isEmpty())
        return nullptr;
    // The stored id may name a call that is gone; the first call in the list then stands in.
    if (activeCallId) {
        if (ActiveCall *call = callById(*activeCallId))
            return call;
    }
    return &calls.first();
}

// The same code can read differently from a registration failure: 404 here means the number was
// not found, not the account. Unlisted codes show the engine's text, if there is one.
QString SipService::describeCallFailure(int code, const QString &text) {
    QString message;
    switch (code) {
    case 401:
    case 403:
        message = QStringLiteral("Arama yetkiniz yok");
        break;
    case 404:
        message = QStringLiteral("Numara bulunamadı");
        break;
    case 408:
        message = QStringLiteral("Karşı taraf yanıt vermedi");
        break;
    case 486:
        message = QStringLiteral("Hat meşgul");
        break;
    case 487:
        message = QStringLiteral("Arama iptal edildi");
        break;
    case 503:
        message = QStringLiteral("Sunucu aramayı yönlendiremedi");
        break;
    default:
        message = text.isEmpty() ? QStringLiteral("Arama başarısız") : text;
        break;
    }
    return message + QStringLiteral(" (SIP %1)").arg(code);
}

void SipService::startRing() {
    // The ringing flag keeps a second incoming call from starting the tone again.
    if (ringing || !ringtonePath || !ffi)
        return;
    ffi->ringStart(*ringtonePath);
    ringing = true;
}

void SipService::stopRing() {
    // Lets answer and hangup call this even when no tone was started.
    if (!ringing)
        return;
    if (ffi) {
        ffi->ringStop();
        ringing = false;
    }
}

void SipService::startTicker() {
    if (tickTimer)
        return;
    tickTimer = std::make_unique<QTimer>();
    tickTimer->setInterval(1000);
    connect(tickTimer.get(), &QTimer::timeout, this, [this] {
        // Emits only while some call is confirmed, so ringing or dialling alone causes no refresh
        // each second.
        if (std::any_of(calls.cbegin(), calls.cend(),
                        [](const ActiveCall &c) { return c.isConfirmed(); }))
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
    // The delay is held in seconds: 3 becomes 3000 ms.
    timer->setInterval(autoAnswerDelay * 1000);
    connect(timer, &QTimer::timeout, this, [this, timer, callId] {
        timer->deleteLater();
        // A newer timer may have taken the slot, and clearing it then would leave that one
        // impossible to cancel.
        if (autoAnswerTimer == timer)
            autoAnswerTimer = nullptr;
        const ActiveCall *call = callById(callId);
        if (call && CallState::isRinging(call->state))
            answer(callId);
    });
    autoAnswerTimer = timer;
    timer->start();
}

void SipService::cancelAutoAnswer() {
    if (autoAnswerTimer) {
        // Deletion waits for the event loop, so the timer is stopped first to keep it from firing
        // in between.
        autoAnswerTimer->stop();
        autoAnswerTimer->deleteLater();
    }
    autoAnswerTimer = nullptr;
}
