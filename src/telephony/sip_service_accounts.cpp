// Storing the lines and the options in the preference store, their passwords
// in the vault.
#include "sip_service_accounts.h"
#include "sip_service.h"

#include "torvi_log.h"

#include <algorithm>
#include <utility>

QCoro::Task<> SipService::loadAccounts() {
    // The options first, shown before anything waits: an option changed
    // while the vault answers is stored together with these, not with the
    // defaults.
    readOptions();
    emit changed();
    const std::optional<QString> text = preferences.text(stored_key::accounts);
    lineState.accounts.clear();
    bool fromLegacy = false;
    // Lines of another shape (a JSON array rather than its text) the store
    // has put aside itself; an earlier start may have put them there.
    const std::optional<QString> keptByStore =
        !text ? preferences.keptValue(stored_key::accounts).value_or(stored_key::unreadableAccounts)
              : std::optional<QString>();
    if (text && !text->isEmpty()) {
        QString error;
        std::optional<QList<SipAccount>> decoded = SipAccount::listFromJson(*text, &error);
        if (!decoded) {
            // Nothing the user stored may be lost to a later save of the list.
            const std::optional<QString> kept = preferences.keepAside(stored_key::accounts, *text);
            torviLog(QStringLiteral("[Torvi] loadAccounts: stored lines unreadable (%1); kept "
                                    "under \"%2\"")
                         .arg(error, kept.value_or(stored_key::accounts)));
            noticeState.lastError =
                ServiceText::of(TextKey::accountsKeptAside, kept.value_or(stored_key::accounts),
                                preferences.fileName());
            emit changed();
            co_return;
        }
        lineState.accounts = *decoded;
    } else if (keptByStore && preferences.contains(*keptByStore)) {
        // No list under the key, but one that could not be read beside it:
        // not "no lines yet", and nothing of the earlier version is moved.
        torviLog(QStringLiteral("[Torvi] loadAccounts: stored lines of another shape kept under "
                                "\"%1\"")
                     .arg(*keptByStore));
        noticeState.lastError =
            ServiceText::of(TextKey::accountsKeptAside, *keptByStore, preferences.fileName());
        emit changed();
        co_return;
    } else if (std::optional<SipAccount> legacy = migrateLegacyAccount()) {
        lineState.accounts.append(*legacy);
        fromLegacy = true;
    }

    lineState.listRewriteWaits = false;
    lineState.legacyPasswordWaits = false;
    bool writeBack = !text && !lineState.accounts.isEmpty();
    bool legacyPasswordStored = false;
    bool everyMoveStored = true;
    const QStringList uids = [this] {
        QStringList list;
        for (const SipAccount &a : lineState.accounts)
            list.append(a.uid);
        return list;
    }();
    // Reading a stored password may wait for the keyring's unlock prompt:
    // meanwhile the lines say what they wait for, not that they are down.
    bool readsWait = false;
    for (SipAccount &line : lineState.accounts) {
        if (line.password.isEmpty() && line.isConfigured() && !line.nativeId) {
            line.status = RegistrationStatus::waitingForKeyring;
            line.setStatusText(ServiceText::of(TextKey::waitingForKeyring), optionState.language);
            readsWait = true;
        }
    }
    if (readsWait)
        emit changed();
    for (const QString &uid : uids) {
        SipAccount *line = accountByUid(uid);
        if (!line)
            continue;
        if (!line->password.isEmpty()) {
            const bool stored = co_await secrets.setPassword(uid, line->password);
            if (SipAccount *again = accountByUid(uid))
                again->passwordState = stored ? PasswordState::known : PasswordState::unsaved;
            everyMoveStored = everyMoveStored && stored;
            legacyPasswordStored = fromLegacy && stored;
            writeBack = true;
        } else {
            const std::optional<QString> password = co_await secrets.getPassword(uid);
            if (SipAccount *again = accountByUid(uid)) {
                again->password = password.value_or(QString());
                again->passwordState = password ? PasswordState::known : PasswordState::unread;
                // Read: registered below at once. Unread: it goes on waiting.
                if (password && again->status == RegistrationStatus::waitingForKeyring) {
                    again->status = RegistrationStatus::idle;
                    again->statusText.clear();
                    again->statusSource = {};
                }
            }
        }
        const SipAccount *current = accountByUid(uid);
        if (current && current->network.turn) {
            // A closed vault leaves the relay without its password.
            const std::optional<QString> turnPassword =
                co_await secrets.getPassword(turnVaultKey(uid));
            if (SipAccount *again = accountByUid(uid))
                again->network.turnPassword = turnPassword.value_or(QString());
        }
    }
    // A password that the vault could not take stays where it was: the list
    // is rewritten without passwords only once every one of them is safe.
    if (writeBack && everyMoveStored)
        saveAccounts();
    else if (writeBack)
        lineState.listRewriteWaits = true;
    if (legacyPasswordStored)
        preferences.remove(QStringLiteral("password"));
    else if (fromLegacy && !everyMoveStored)
        lineState.legacyPasswordWaits = true;
    noteKeyringProblem();
    watchKeyringWhileWaiting();

    emit changed();

    // Starts the engine when there is a line, which applies the stored
    // devices and codec order.
    co_await applyRegistrationMode();
}

void SipService::readOptions() {
    noticeState.keptPreferences = preferences.keptCopy();
    lineState.selectedUid = preferences.text(stored_key::selectedAccount);
    lineState.allLinesActive = preferences.flag(stored_key::allLinesActive).value_or(false);
    optionState.autoAnswer = preferences.flag(stored_key::autoAnswer).value_or(false);
    optionState.autoAnswerDelay = int(preferences.integer(stored_key::autoAnswerDelay).value_or(2));
    optionState.autoRecord = preferences.flag(stored_key::autoRecord).value_or(false);
    optionState.recordDir = preferences.text(stored_key::recordDir).value_or(QString());
    mediaState.captureDevice = int(preferences.integer(stored_key::captureDevice).value_or(-1));
    mediaState.playbackDevice = int(preferences.integer(stored_key::playbackDevice).value_or(-1));
    mediaState.ringDevice = int(preferences.integer(stored_key::ringDevice).value_or(-1));
    mediaState.captureIdentity = preferences.text(stored_key::captureDeviceId).value_or(QString());
    mediaState.playbackIdentity =
        preferences.text(stored_key::playbackDeviceId).value_or(QString());
    mediaState.ringIdentity = preferences.text(stored_key::ringDeviceId).value_or(QString());
    readTurnAway();
}

std::optional<SipAccount> SipService::migrateLegacyAccount() {
    const QString domain = preferences.text(QStringLiteral("domain")).value_or(QString());
    const QString user = preferences.text(QStringLiteral("user")).value_or(QString());
    if (domain.isEmpty() || user.isEmpty())
        return std::nullopt;
    SipAccount a;
    a.uid = SipAccount::newUid();
    a.domain = domain;
    a.user = user;
    a.password = preferences.text(QStringLiteral("password")).value_or(QString());
    a.displayName = preferences.text(QStringLiteral("displayName")).value_or(QString());
    a.transport = LineSettings::transportNamed(
                      preferences.text(QStringLiteral("transport")).value_or(QString()).toLower())
                      .value_or(Transport::udp);
    return a;
}

void SipService::noteKeyringProblem() {
    if (noticeState.keyringProblemShown || secrets.problem() == KeyringProblem::none)
        return;
    noticeState.keyringProblemShown = true;
    noticeState.keyringProblem = secrets.problem();
    torviLog(QStringLiteral("[Torvi] vault: %1; line passwords can be neither read nor stored "
                            "for the rest of this run")
                 .arg(secrets.problem() == KeyringProblem::locked
                          ? QStringLiteral("the keyring is locked")
                          : QStringLiteral("the vault key in the keyring is damaged")));
    emit changed();
}

void SipService::saveAccounts() {
    preferences.setText(stored_key::accounts, SipAccount::listToJson(lineState.accounts));
}

void SipService::saveSelection() {
    if (lineState.selectedUid)
        preferences.setText(stored_key::selectedAccount, *lineState.selectedUid);
}

// The template is not in the list yet. Given to upsertAccount(), its new uid matches no line, so
// it is appended and selected.
SipAccount SipService::newAccountTemplate() {
    SipAccount a;
    a.uid = SipAccount::newUid();
    return a;
}

QCoro::Task<> SipService::upsertAccount(SipAccount account) {
    const QString uid = account.uid;
    // The editor holds an empty password for a line whose stored one could
    // not be read: that empty field is no wish to remove the stored one.
    const SipAccount *before = accountByUid(uid);
    const bool keepStored =
        account.password.isEmpty() && before && before->passwordState == PasswordState::unread;
    account.passwordState = keepStored ? PasswordState::unread : PasswordState::known;
    if (SipAccount *old = accountByUid(uid)) {
        unregisterAccount(*old);
        *old = account;
    } else {
        lineState.accounts.append(account);
        lineState.selectedUid = uid;
        saveSelection();
    }
    if (!lineState.selectedUid)
        lineState.selectedUid = uid;
    if (!keepStored) {
        const bool stored = co_await secrets.setPassword(uid, account.password);
        // Kept in memory, and stored once the vault opens.
        SipAccount *line = accountByUid(uid);
        if (!stored && line && line->password == account.password)
            line->passwordState = PasswordState::unsaved;
    }
    // The TURN password is kept in the vault only, like the line's.
    if (account.network.turn && !account.network.turnPassword.isEmpty())
        co_await secrets.setPassword(turnVaultKey(uid), account.network.turnPassword);
    else
        co_await secrets.deletePassword(turnVaultKey(uid));
    saveAccounts();
    noteKeyringProblem();
    watchKeyringWhileWaiting();
    co_await applyRegistrationMode();
}

void SipService::watchKeyringWhileWaiting() {
    const bool waits = std::any_of(
        lineState.accounts.cbegin(), lineState.accounts.cend(),
        [](const SipAccount &line) { return line.passwordState != PasswordState::known; });
    if (!waits) {
        // Possibly from within the watch's own signal.
        if (lineState.keyringWatch)
            lineState.keyringWatch->deleteLater();
        lineState.keyringWatch = nullptr;
        return;
    }
    if (lineState.keyringWatch)
        return;
    lineState.keyringWatch = new KeyringWatch(this);
    connect(lineState.keyringWatch, &KeyringWatch::mayHaveOpened, this, [this] {
        // Runs on by itself; the outcome arrives through `changed`.
        QCoro::Task<> reopening = reopenVault();
        Q_UNUSED(reopening);
    });
}

QCoro::Task<> SipService::reopenVault() {
    if (disposed)
        co_return;
    // One at a time; a signal meanwhile asks once more when it is done.
    if (lineState.reopeningVault) {
        lineState.reopenVaultAgain = true;
        co_return;
    }
    lineState.reopeningVault = true;
    do {
        lineState.reopenVaultAgain = false;
        co_await reopenVaultOnce();
    } while (lineState.reopenVaultAgain && !disposed);
    lineState.reopeningVault = false;
}

QCoro::Task<> SipService::reopenVaultOnce() {
    QStringList waiting;
    for (const SipAccount &line : lineState.accounts) {
        if (line.passwordState != PasswordState::known)
            waiting.append(line.uid);
    }
    if (waiting.isEmpty())
        co_return;
    const bool open = co_await secrets.reopen();
    if (!open || disposed)
        co_return;
    torviLog(QStringLiteral("[Torvi] vault: the keyring is open; %1 line(s) waited for it")
                 .arg(waiting.size()));
    bool everyStored = true;
    for (const QString &uid : waiting) {
        const SipAccount *line = accountByUid(uid);
        if (!line)
            continue;
        if (line->passwordState == PasswordState::unsaved) {
            const QString password = line->password;
            const bool stored = co_await secrets.setPassword(uid, password);
            everyStored = everyStored && stored;
            // Unless the line was saved again meanwhile.
            SipAccount *again = accountByUid(uid);
            if (stored && again && again->passwordState == PasswordState::unsaved &&
                again->password == password)
                again->passwordState = PasswordState::known;
        } else if (line->passwordState == PasswordState::unread) {
            const std::optional<QString> password = co_await secrets.getPassword(uid);
            SipAccount *again = accountByUid(uid);
            if (password && again && again->passwordState == PasswordState::unread) {
                again->password = *password;
                again->passwordState = PasswordState::known;
            }
        }
    }
    if (everyStored && lineState.listRewriteWaits) {
        lineState.listRewriteWaits = false;
        saveAccounts();
    }
    if (everyStored && lineState.legacyPasswordWaits) {
        lineState.legacyPasswordWaits = false;
        preferences.remove(QStringLiteral("password"));
    }
    // The notice's reason is gone.
    if (noticeState.keyringProblem == KeyringProblem::locked)
        noticeState.keyringProblem = KeyringProblem::none;
    watchKeyringWhileWaiting();
    emit changed();
    co_await applyRegistrationMode();
}

QCoro::Task<> SipService::deleteAccount(QString uid) {
    if (!accountByUid(uid))
        co_return;
    co_await secrets.deletePassword(uid);
    co_await secrets.deletePassword(turnVaultKey(uid));
    if (SipAccount *line = accountByUid(uid)) {
        unregisterAccount(*line);
        lineState.accounts.removeIf([&](const SipAccount &a) { return a.uid == uid; });
    }
    if (lineState.selectedUid == uid) {
        lineState.selectedUid = lineState.accounts.isEmpty()
                                    ? std::nullopt
                                    : std::optional(lineState.accounts.first().uid);
        saveSelection();
    }
    saveAccounts();
    co_await applyRegistrationMode();
}

// One write: the options are stored together or not at all.
bool SipService::saveOptions() {
    return preferences.setValues({
        {stored_key::allLinesActive, lineState.allLinesActive},
        {stored_key::autoAnswer, optionState.autoAnswer},
        {stored_key::autoAnswerDelay, qint64(optionState.autoAnswerDelay)},
        {stored_key::autoRecord, optionState.autoRecord},
        {stored_key::recordDir, optionState.recordDir},
        {stored_key::captureDevice, qint64(mediaState.captureDevice)},
        {stored_key::playbackDevice, qint64(mediaState.playbackDevice)},
        {stored_key::ringDevice, qint64(mediaState.ringDevice)},
        {stored_key::captureDeviceId, mediaState.captureIdentity},
        {stored_key::playbackDeviceId, mediaState.playbackIdentity},
        {stored_key::ringDeviceId, mediaState.ringIdentity},
    });
}

bool SipService::storeOptions() {
    if (saveOptions())
        return true;
    noticeState.lastError = ServiceText::of(TextKey::settingNotSaved, preferences.fileName());
    return false;
}

// Each option is stored with the others; one that the store refuses stays as
// it was, and the switch shows it so.
void SipService::setAutoAnswer(bool on) {
    const bool before = std::exchange(optionState.autoAnswer, on);
    if (!storeOptions())
        optionState.autoAnswer = before;
    emit changed();
}

void SipService::setAutoAnswerDelay(int seconds) {
    const int before = std::exchange(optionState.autoAnswerDelay, seconds);
    if (!storeOptions())
        optionState.autoAnswerDelay = before;
    emit changed();
}

void SipService::setAutoRecord(bool on) {
    const bool before = std::exchange(optionState.autoRecord, on);
    if (!storeOptions())
        optionState.autoRecord = before;
    emit changed();
}

void SipService::setRecordDir(const QString &dir) {
    const QString before = std::exchange(optionState.recordDir, dir);
    if (!storeOptions())
        optionState.recordDir = before;
    emit changed();
}
