// Lines: lookup, the selected line and the registration summary.
#include "sip_service_lines.h"
#include "sip_service.h"

#include "failure_texts.h"
#include "service_text.h"
#include "sip_ffi.h"
#include "torvi_log.h"

#include <algorithm>
#include <utility>

// Keeps the engine's registrations in step with the lines the user wants active, and answers which
// line is in use and whether it is registered. A new selection or a change of the all-lines option
// is stored first; applyRegistrationMode then walks the lines and hands each one that is out of
// step to registerAccount or unregisterAccount. A line's nativeId links it to its engine account:
// set when the engine accepts the line, cleared when the line is taken down. Lookups return
// pointers into the account list, so after a co_await a line is found again by its uid.
SipAccount *SipService::accountByNativeId(int nativeId) {
    for (SipAccount &line : lineState.accounts) {
        if (line.nativeId == nativeId)
            return &line;
    }
    return nullptr;
}

// A selection that is missing or names a line no longer in the list falls back to the first line,
// so the result is null only when there are no lines.
const SipAccount *SipService::activeAccount() const {
    if (lineState.accounts.isEmpty())
        return nullptr;
    if (lineState.selectedUid) {
        for (const SipAccount &line : lineState.accounts) {
            if (line.uid == *lineState.selectedUid)
                return &line;
        }
    }
    return &lineState.accounts.first();
}

SipAccount *SipService::activeAccount() {
    // The same line, reached through the list's mutable access.
    const SipAccount *line = std::as_const(*this).activeAccount();
    // Non-const iteration may detach the implicitly shared list, so the mutable pointer is looked
    // up again by uid instead of casting the const one.
    return line ? accountByUid(line->uid) : nullptr;
}

// With all lines active one registered line is enough; otherwise only the active line counts. If A
// is selected and failed while B is registered, the answer is true in the first mode and false in
// the second.
bool SipService::registered() const {
    if (lineState.allLinesActive) {
        return std::any_of(lineState.accounts.cbegin(), lineState.accounts.cend(), isRegistered);
    }
    const SipAccount *line = activeAccount();
    return line && isRegistered(*line);
}

int SipService::registeredCount() const {
    return int(std::count_if(lineState.accounts.cbegin(), lineState.accounts.cend(), isRegistered));
}

SipAccount *SipService::accountByUid(const QString &uid) {
    for (SipAccount &line : lineState.accounts) {
        if (line.uid == uid)
            return &line;
    }
    return nullptr;
}

// With a single active line, a switch unregisters the old one, which a running call may be using.
// With all lines active a switch takes none down.
bool SipService::canSwitchAccount() const {
    return lineState.allLinesActive || callState.calls.isEmpty();
}

// A running engine is asked directly. Before that the library's answer is kept after the first
// success; a failed load is not kept, so the next call tries again and this one reports false.
bool SipService::tlsAvailable() {
    if (ffi)
        return ffi->hasTls();
    if (!tlsBeforeStart && !disposed) {
        // Only the library is loaded: it answers from how it was built.
        // Starting the engine would have the phone take its full memory
        // before there is a line to register.
        try {
            tlsBeforeStart = SipFfi::instance().hasTls();
            torviLog(QStringLiteral("[Torvi] tlsAvailable: asked the engine library: %1")
                         .arg(*tlsBeforeStart ? QStringLiteral("TLS") : QStringLiteral("no TLS")));
        } catch (const std::exception &e) {
            torviLog(QStringLiteral("[Torvi] tlsAvailable: engine library not loaded — %1")
                         .arg(QString::fromLocal8Bit(e.what())));
        }
    }
    return tlsBeforeStart.value_or(false);
}

QCoro::Task<> SipService::registerAccount(QString uid) {
    SipAccount *candidate = accountByUid(uid);
    if (!candidate || !candidate->isConfigured())
        co_return;
    // Never with an empty password in place of the stored one that the
    // locked keyring keeps: the server would call it wrong.
    if (candidate->passwordState == PasswordState::unread) {
        // Repeated attempts while the keyring stays locked neither log nor signal again.
        if (candidate->status != RegistrationStatus::waitingForKeyring) {
            candidate->status = RegistrationStatus::waitingForKeyring;
            candidate->setStatusText(ServiceText::of(TextKey::waitingForKeyring),
                                     optionState.language);
            torviLog(QStringLiteral("[Torvi] _registerAccount: domain=%1 user=%2 waits for the "
                                    "keyring")
                         .arg(candidate->domain, candidate->user));
            emit changed();
        }
        co_return;
    }
    // Awaited into a local: GCC 12 leaks a task awaited inside a condition.
    const bool running = co_await ensureEngine();
    if (!running)
        co_return;
    // The list may have changed while the engine started.
    SipAccount *line = accountByUid(uid);
    // Another call may have registered the same line during the wait; going on would add a second
    // engine account for it.
    if (!line || line->nativeId)
        co_return;
    line->status = RegistrationStatus::registering;
    line->statusText.clear();
    emit changed();
    torviLog(QStringLiteral("[Torvi] _registerAccount: domain=%1 user=%2 transport=%3")
                 .arg(line->domain, line->user, LineSettings::transportName(line->transport)));
    const int result =
        ffi->accountAdd(line->domain, line->user, line->password, line->displayName,
                        LineSettings::transportName(line->transport), int(line->srtp));
    torviLog(QStringLiteral("[Torvi] _registerAccount: accountAdd returned %1").arg(result));
    // Negative results are error codes; zero and above are ids. An id of 0 still counts as
    // registered with the engine, because nativeId is tested for holding a value. Success leaves
    // the status at registering: accepting the account is not yet the server's answer.
    if (result < 0) {
        line->status = RegistrationStatus::failed;
        line->setStatusText(refusal(EngineRequest::addAccount, result), optionState.language);
        torviLog(QStringLiteral("[Torvi] _registerAccount: FAILED — %1").arg(line->statusText));
    } else {
        line->nativeId = result;
        applyNetworkOptions(*line);
        torviLog(
            QStringLiteral("[Torvi] _registerAccount: OK nativeId=%1, waiting for reg state...")
                .arg(result));
        syncWatches();
    }
    emit changed();
}

void SipService::applyNetworkOptions(const SipAccount &line) {
    if (!line.nativeId)
        return;
    // A stored setting that is not one the line may have (written by hand)
    // never reaches the engine: the line keeps the engine's own behaviour.
    static const QList<LineProblem> networkProblems{
        LineProblem::outboundProxyInvalid, LineProblem::authUserInvalid,
        LineProblem::expiresOutOfRange,    LineProblem::stunServerInvalid,
        LineProblem::turnNeedsServer,      LineProblem::turnUserInvalid,
        LineProblem::turnPasswordInvalid,  LineProblem::keepaliveOutOfRange};
    const QList<LineProblem> problems = line.problems();
    // One bad network setting holds back all of them: with an expiry out of range, a valid proxy
    // is not sent either. Problems outside this list do not matter here.
    if (std::any_of(problems.cbegin(), problems.cend(),
                    [](LineProblem p) { return networkProblems.contains(p); })) {
        torviLog(QStringLiteral("[Torvi] line %1: stored network settings refused, none applied")
                     .arg(*line.nativeId));
        return;
    }
    // Options are set one by one, so a refusal by the engine is logged and the remaining ones are
    // still tried.
    for (const auto &[key, value] : line.network.engineOptions()) {
        const int result = ffi->accountSetOption(*line.nativeId, key, value);
        // The value of a credential stays out of the log.
        if (result != 0)
            torviLog(QStringLiteral("[Torvi] line %1: network setting %2 not taken (%3)")
                         .arg(*line.nativeId)
                         .arg(key)
                         .arg(result));
    }
}

// The engine account is removed while its id is still known. No change is signalled here; that is
// left to the caller, so a pass over several lines can signal once at its end.
void SipService::unregisterAccount(SipAccount &line) {
    if (line.nativeId && ffi)
        ffi->accountRemove(*line.nativeId);
    line.nativeId.reset();
    line.status = RegistrationStatus::idle;
    line.voicemailNew.reset();
    line.voicemailAccount.clear();
    syncWatches();
}

QCoro::Task<> SipService::applyRegistrationMode() {
    if (lineState.accounts.isEmpty()) {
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
    // The uids are copied because registerAccount can suspend inside the loop and the list may
    // change meanwhile; a line that has gone is skipped.
    for (const SipAccount &line : lineState.accounts)
        uids.append(line.uid);
    for (const QString &uid : uids) {
        SipAccount *line = accountByUid(uid);
        if (!line)
            continue;
        const bool wanted = lineState.allLinesActive || uid == selectedLine;
        // A line the engine refused has no nativeId, so each pass tries it again. With B selected
        // out of A, B and C, turning all-lines off takes down A and C and leaves a registered B
        // untouched.
        if (wanted && !line->nativeId) {
            co_await registerAccount(uid);
        } else if (!wanted &&
                   (line->nativeId || line->status == RegistrationStatus::waitingForKeyring)) {
            unregisterAccount(*line);
        }
    }
    syncWatches();
    emit changed();
}

QCoro::Task<> SipService::selectAccount(QString uid) {
    if (lineState.selectedUid == uid)
        co_return;
    // Checked before anything is changed, so a refused switch leaves the selection and the
    // registrations as they were.
    if (!canSwitchAccount()) {
        noticeState.lastError = ServiceText::of(TextKey::cannotSwitchDuringCall);
        emit changed();
        co_return;
    }
    lineState.selectedUid = uid;
    noticeState.lastError.clear();
    saveSelection();
    releasePendingDial();
    co_await applyRegistrationMode();
}

QCoro::Task<> SipService::setAllLinesActive(bool on) {
    if (on == lineState.allLinesActive)
        co_return;
    lineState.allLinesActive = on;
    if (!storeOptions()) {
        // The early return above ensures the old value was the opposite of the new one, so
        // negating restores it. Registrations have not been touched yet.
        lineState.allLinesActive = !on;
        emit changed();
        co_return;
    }
    co_await applyRegistrationMode();
}
