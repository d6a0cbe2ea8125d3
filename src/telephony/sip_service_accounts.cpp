// Storing the lines and the options in the preference store, their passwords
// in the vault.
#include "sip_service.h"

#include "torvi_log.h"

#include <algorithm>
#include <utility>

namespace {
const QString accountsKey = QStringLiteral("accounts");
const QString unreadableAccountsKey = QStringLiteral("accounts.unreadable");
const QString selectedKey = QStringLiteral("selectedAccount");
} // namespace

QCoro::Task<> SipService::loadAccounts() {
    // The options first, shown before anything waits: an option changed
    // while the vault answers is stored together with these, not with the
    // defaults.
    readOptions();
    emit changed();
    const std::optional<QString> text = preferences.text(accountsKey);
    st.accounts.clear();
    bool fromLegacy = false;
    // Lines of another shape (a JSON array rather than its text) the store
    // has put aside itself; an earlier start may have put them there.
    const std::optional<QString> keptByStore =
        !text ? preferences.keptValue(accountsKey).value_or(unreadableAccountsKey)
              : std::optional<QString>();
    if (text && !text->isEmpty()) {
        QString error;
        std::optional<QList<SipAccount>> decoded = SipAccount::listFromJson(*text, &error);
        if (!decoded) {
            // Nothing the user stored may be lost to a later save of the list.
            const std::optional<QString> kept = preferences.keepAside(accountsKey, *text);
            torviLog(QStringLiteral("[Torvi] loadAccounts: stored lines unreadable (%1); kept "
                                    "under \"%2\"")
                         .arg(error, kept.value_or(accountsKey)));
            st.lastError = ServiceText::of(TextKey::accountsKeptAside, kept.value_or(accountsKey),
                                           preferences.fileName());
            emit changed();
            co_return;
        }
        st.accounts = *decoded;
    } else if (keptByStore && preferences.contains(*keptByStore)) {
        // No list under the key, but one that could not be read beside it:
        // not "no lines yet", and nothing of the earlier version is moved.
        torviLog(QStringLiteral("[Torvi] loadAccounts: stored lines of another shape kept under "
                                "\"%1\"")
                     .arg(*keptByStore));
        st.lastError =
            ServiceText::of(TextKey::accountsKeptAside, *keptByStore, preferences.fileName());
        emit changed();
        co_return;
    } else if (std::optional<SipAccount> legacy = migrateLegacyAccount()) {
        st.accounts.append(*legacy);
        fromLegacy = true;
    }

    listRewriteWaits = false;
    legacyPasswordWaits = false;
    bool writeBack = !text && !st.accounts.isEmpty();
    bool legacyPasswordStored = false;
    bool everyMoveStored = true;
    const QStringList uids = [this] {
        QStringList list;
        for (const SipAccount &a : st.accounts)
            list.append(a.uid);
        return list;
    }();
    // Reading a stored password may wait for the keyring's unlock prompt:
    // meanwhile the lines say what they wait for, not that they are down.
    bool readsWait = false;
    for (SipAccount &line : st.accounts) {
        if (line.password.isEmpty() && line.isConfigured() && !line.nativeId) {
            line.status = RegistrationStatus::waitingForKeyring;
            line.setStatusText(ServiceText::of(TextKey::waitingForKeyring), st.language);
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
    }
    // A password that the vault could not take stays where it was: the list
    // is rewritten without passwords only once every one of them is safe.
    if (writeBack && everyMoveStored)
        saveAccounts();
    else if (writeBack)
        listRewriteWaits = true;
    if (legacyPasswordStored)
        preferences.remove(QStringLiteral("password"));
    else if (fromLegacy && !everyMoveStored)
        legacyPasswordWaits = true;
    noteKeyringProblem();
    watchKeyringWhileWaiting();

    emit changed();

    // Starts the engine when there is a line, which applies the stored
    // devices and codec order.
    co_await applyRegistrationMode();
}

void SipService::readOptions() {
    st.keptPreferences = preferences.keptCopy();
    st.selectedUid = preferences.text(selectedKey);
    st.allLinesActive = preferences.flag(QStringLiteral("allLinesActive")).value_or(false);
    st.autoAnswer = preferences.flag(QStringLiteral("autoAnswer")).value_or(false);
    st.autoAnswerDelay = int(preferences.integer(QStringLiteral("autoAnswerDelay")).value_or(2));
    st.autoRecord = preferences.flag(QStringLiteral("autoRecord")).value_or(false);
    st.recordDir = preferences.text(QStringLiteral("recordDir")).value_or(QString());
    st.captureDevice = int(preferences.integer(QStringLiteral("captureDevice")).value_or(-1));
    st.playbackDevice = int(preferences.integer(QStringLiteral("playbackDevice")).value_or(-1));
    st.ringDevice = int(preferences.integer(QStringLiteral("ringDevice")).value_or(-1));
    st.captureIdentity = preferences.text(QStringLiteral("captureDeviceId")).value_or(QString());
    st.playbackIdentity = preferences.text(QStringLiteral("playbackDeviceId")).value_or(QString());
    st.ringIdentity = preferences.text(QStringLiteral("ringDeviceId")).value_or(QString());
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
    a.transport = preferences.text(QStringLiteral("transport")).value_or(QStringLiteral("udp"));
    return a;
}

void SipService::noteKeyringProblem() {
    if (keyringProblemShown || secrets.problem() == KeyringProblem::none)
        return;
    keyringProblemShown = true;
    st.keyringProblem = secrets.problem();
    torviLog(QStringLiteral("[Torvi] vault: %1; line passwords can be neither read nor stored "
                            "for the rest of this run")
                 .arg(secrets.problem() == KeyringProblem::locked
                          ? QStringLiteral("the keyring is locked")
                          : QStringLiteral("the vault key in the keyring is damaged")));
    emit changed();
}

void SipService::saveAccounts() {
    preferences.setText(accountsKey, SipAccount::listToJson(st.accounts));
}

void SipService::saveSelection() {
    if (st.selectedUid)
        preferences.setText(selectedKey, *st.selectedUid);
}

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
        st.accounts.append(account);
        st.selectedUid = uid;
        saveSelection();
    }
    if (!st.selectedUid)
        st.selectedUid = uid;
    if (!keepStored) {
        const bool stored = co_await secrets.setPassword(uid, account.password);
        // Kept in memory, and stored once the vault opens.
        SipAccount *line = accountByUid(uid);
        if (!stored && line && line->password == account.password)
            line->passwordState = PasswordState::unsaved;
    }
    saveAccounts();
    noteKeyringProblem();
    watchKeyringWhileWaiting();
    co_await applyRegistrationMode();
}

void SipService::watchKeyringWhileWaiting() {
    const bool waits =
        std::any_of(st.accounts.cbegin(), st.accounts.cend(), [](const SipAccount &line) {
            return line.passwordState != PasswordState::known;
        });
    if (!waits) {
        // Possibly from within the watch's own signal.
        if (keyringWatch)
            keyringWatch->deleteLater();
        keyringWatch = nullptr;
        return;
    }
    if (keyringWatch)
        return;
    keyringWatch = new KeyringWatch(this);
    connect(keyringWatch, &KeyringWatch::mayHaveOpened, this, [this] {
        // Runs on by itself; the outcome arrives through `changed`.
        QCoro::Task<> reopening = reopenVault();
        Q_UNUSED(reopening);
    });
}

QCoro::Task<> SipService::reopenVault() {
    if (disposed)
        co_return;
    // One at a time; a signal meanwhile asks once more when it is done.
    if (reopeningVault) {
        reopenVaultAgain = true;
        co_return;
    }
    reopeningVault = true;
    do {
        reopenVaultAgain = false;
        co_await reopenVaultOnce();
    } while (reopenVaultAgain && !disposed);
    reopeningVault = false;
}

QCoro::Task<> SipService::reopenVaultOnce() {
    QStringList waiting;
    for (const SipAccount &line : st.accounts) {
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
    if (everyStored && listRewriteWaits) {
        listRewriteWaits = false;
        saveAccounts();
    }
    if (everyStored && legacyPasswordWaits) {
        legacyPasswordWaits = false;
        preferences.remove(QStringLiteral("password"));
    }
    // The notice's reason is gone.
    if (st.keyringProblem == KeyringProblem::locked)
        st.keyringProblem = KeyringProblem::none;
    watchKeyringWhileWaiting();
    emit changed();
    co_await applyRegistrationMode();
}

QCoro::Task<> SipService::deleteAccount(QString uid) {
    if (!accountByUid(uid))
        co_return;
    co_await secrets.deletePassword(uid);
    if (SipAccount *line = accountByUid(uid)) {
        unregisterAccount(*line);
        st.accounts.removeIf([&](const SipAccount &a) { return a.uid == uid; });
    }
    if (st.selectedUid == uid) {
        st.selectedUid =
            st.accounts.isEmpty() ? std::nullopt : std::optional(st.accounts.first().uid);
        saveSelection();
    }
    saveAccounts();
    co_await applyRegistrationMode();
}

// One write: the options are stored together or not at all.
bool SipService::saveOptions() {
    return preferences.setValues({
        {QStringLiteral("allLinesActive"), st.allLinesActive},
        {QStringLiteral("autoAnswer"), st.autoAnswer},
        {QStringLiteral("autoAnswerDelay"), qint64(st.autoAnswerDelay)},
        {QStringLiteral("autoRecord"), st.autoRecord},
        {QStringLiteral("recordDir"), st.recordDir},
        {QStringLiteral("captureDevice"), qint64(st.captureDevice)},
        {QStringLiteral("playbackDevice"), qint64(st.playbackDevice)},
        {QStringLiteral("ringDevice"), qint64(st.ringDevice)},
        {QStringLiteral("captureDeviceId"), st.captureIdentity},
        {QStringLiteral("playbackDeviceId"), st.playbackIdentity},
        {QStringLiteral("ringDeviceId"), st.ringIdentity},
    });
}

bool SipService::storeOptions() {
    if (saveOptions())
        return true;
    st.lastError = ServiceText::of(TextKey::settingNotSaved, preferences.fileName());
    return false;
}

// Each option is stored with the others; one that the store refuses stays as
// it was, and the switch shows it so.
void SipService::setAutoAnswer(bool on) {
    const bool before = std::exchange(st.autoAnswer, on);
    if (!storeOptions())
        st.autoAnswer = before;
    emit changed();
}

void SipService::setAutoAnswerDelay(int seconds) {
    const int before = std::exchange(st.autoAnswerDelay, seconds);
    if (!storeOptions())
        st.autoAnswerDelay = before;
    emit changed();
}

void SipService::setAutoRecord(bool on) {
    const bool before = std::exchange(st.autoRecord, on);
    if (!storeOptions())
        st.autoRecord = before;
    emit changed();
}

void SipService::setRecordDir(const QString &dir) {
    const QString before = std::exchange(st.recordDir, dir);
    if (!storeOptions())
        st.recordDir = before;
    emit changed();
}
