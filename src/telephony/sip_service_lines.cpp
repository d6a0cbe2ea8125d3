// Lines: lookup, the selected line and the registration summary.
#include "sip_service.h"

#include "service_texts.h"
#include "torvi_log.h"

#include <algorithm>

SipAccount *SipService::accountByNativeId(int nativeId) {
    for (SipAccount &line : accounts) {
        if (line.nativeId == nativeId)
            return &line;
    }
    return nullptr;
}

const SipAccount *SipService::activeAccountConst() const {
    if (accounts.isEmpty())
        return nullptr;
    if (selectedUid) {
        for (const SipAccount &line : accounts) {
            if (line.uid == *selectedUid)
                return &line;
        }
    }
    return &accounts.first();
}

SipAccount *SipService::activeAccount() {
    return const_cast<SipAccount *>(activeAccountConst());
}

bool SipService::registered() const {
    if (allLinesActive) {
        return std::any_of(accounts.cbegin(), accounts.cend(), [](const SipAccount &line) {
            return line.status == RegistrationStatus::registered;
        });
    }
    const SipAccount *line = activeAccountConst();
    return line && line->status == RegistrationStatus::registered;
}

int SipService::registeredCount() const {
    return int(std::count_if(accounts.cbegin(), accounts.cend(), [](const SipAccount &line) {
        return line.status == RegistrationStatus::registered;
    }));
}

SipAccount *SipService::accountByUid(const QString &uid) {
    for (SipAccount &line : accounts) {
        if (line.uid == uid)
            return &line;
    }
    return nullptr;
}

bool SipService::canSwitchAccount() const {
    return allLinesActive || calls.isEmpty();
}

bool SipService::tlsAvailable() const {
    return ffi && ffi->hasTls();
}

QCoro::Task<> SipService::registerAccount(QString uid) {
    const SipAccount *candidate = accountByUid(uid);
    if (!candidate || !candidate->isConfigured())
        co_return;
    // Awaited into a local: GCC 12 leaks a task awaited inside a condition.
    const bool running = co_await ensureEngine();
    if (!running)
        co_return;
    // The list may have changed while the engine started.
    SipAccount *line = accountByUid(uid);
    if (!line || line->nativeId)
        co_return;
    line->status = RegistrationStatus::registering;
    line->statusText.clear();
    emit changed();
    torviLog(QStringLiteral("[Torvi] _registerAccount: domain=%1 user=%2 transport=%3")
                 .arg(line->domain, line->user, line->transport));
    const int result = ffi->accountAdd(line->domain, line->user, line->password, line->displayName,
                                       line->transport, int(line->srtp));
    torviLog(QStringLiteral("[Torvi] _registerAccount: accountAdd returned %1").arg(result));
    if (result < 0) {
        line->status = RegistrationStatus::failed;
        line->statusText = ServiceTexts::accountAddFailed.arg(-qint64(result));
        torviLog(QStringLiteral("[Torvi] _registerAccount: FAILED — %1").arg(line->statusText));
    } else {
        line->nativeId = result;
        torviLog(
            QStringLiteral("[Torvi] _registerAccount: OK nativeId=%1, waiting for reg state...")
                .arg(result));
    }
    emit changed();
}

void SipService::unregisterAccount(SipAccount &line) {
    if (line.nativeId && ffi)
        ffi->accountRemove(*line.nativeId);
    line.nativeId.reset();
    line.status = RegistrationStatus::idle;
}

QCoro::Task<> SipService::applyRegistrationMode() {
    if (accounts.isEmpty()) {
        emit changed();
        co_return;
    }
    // Awaited into a local: GCC 12 leaks a task awaited inside a condition.
    const bool running = co_await ensureEngine();
    if (!running)
        co_return;
    const SipAccount *selected = activeAccount();
    const QString selectedLine = selected ? selected->uid : QString();
    QStringList uids;
    for (const SipAccount &line : accounts)
        uids.append(line.uid);
    for (const QString &uid : uids) {
        SipAccount *line = accountByUid(uid);
        if (!line)
            continue;
        const bool wanted = allLinesActive || uid == selectedLine;
        if (wanted && !line->nativeId) {
            co_await registerAccount(uid);
        } else if (!wanted && line->nativeId) {
            ffi->accountRemove(*line->nativeId);
            line->nativeId.reset();
            line->status = RegistrationStatus::idle;
        }
    }
    emit changed();
}

QCoro::Task<> SipService::selectAccount(QString uid) {
    if (selectedUid == uid)
        co_return;
    if (!canSwitchAccount()) {
        lastError = ServiceTexts::noLineSwitchDuringCall;
        emit changed();
        co_return;
    }
    selectedUid = uid;
    lastError.clear();
    saveSelection();
    co_await applyRegistrationMode();
}

QCoro::Task<> SipService::setAllLinesActive(bool on) {
    if (on == allLinesActive)
        co_return;
    allLinesActive = on;
    saveOptions();
    co_await applyRegistrationMode();
}
