// Storing the lines and the options in the preference store, their passwords
// in the vault.
#include "sip_service.h"

#include "torvi_log.h"

namespace {
const QString accountsKey = QStringLiteral("accounts");
const QString unreadableAccountsKey = QStringLiteral("accounts.unreadable");
const QString selectedKey = QStringLiteral("selectedAccount");
} // namespace

QCoro::Task<> SipService::loadAccounts() {
    const std::optional<QString> text = preferences.text(accountsKey);
    accounts.clear();
    bool fromLegacy = false;
    if (text && !text->isEmpty()) {
        QString error;
        std::optional<QList<SipAccount>> decoded = SipAccount::listFromJson(*text, &error);
        if (!decoded) {
            // Nothing the user stored may be lost to a later save of the list.
            preferences.setText(unreadableAccountsKey, *text);
            torviLog(QStringLiteral("[Torvi] loadAccounts: stored lines unreadable (%1); kept "
                                    "under \"%2\"")
                         .arg(error, unreadableAccountsKey));
            co_return;
        }
        accounts = *decoded;
    } else if (std::optional<SipAccount> legacy = migrateLegacyAccount()) {
        accounts.append(*legacy);
        fromLegacy = true;
    }

    bool writeBack = !text && !accounts.isEmpty();
    bool legacyPasswordStored = false;
    bool everyMoveStored = true;
    const QStringList uids = [this] {
        QStringList list;
        for (const SipAccount &a : accounts)
            list.append(a.uid);
        return list;
    }();
    for (const QString &uid : uids) {
        SipAccount *line = accountByUid(uid);
        if (!line)
            continue;
        if (!line->password.isEmpty()) {
            const bool stored = co_await secrets.setPassword(uid, line->password);
            everyMoveStored = everyMoveStored && stored;
            legacyPasswordStored = fromLegacy && stored;
            writeBack = true;
        } else {
            const QString password = co_await secrets.getPassword(uid);
            if (SipAccount *again = accountByUid(uid))
                again->password = password;
        }
    }
    // A password that the vault could not take stays where it was: the list
    // is rewritten without passwords only once every one of them is safe.
    if (writeBack && everyMoveStored)
        saveAccounts();
    if (legacyPasswordStored)
        preferences.remove(QStringLiteral("password"));

    selectedUid = preferences.text(selectedKey);
    allLinesActive = preferences.flag(QStringLiteral("allLinesActive")).value_or(false);
    autoAnswer = preferences.flag(QStringLiteral("autoAnswer")).value_or(false);
    autoAnswerDelay = int(preferences.integer(QStringLiteral("autoAnswerDelay")).value_or(2));
    autoRecord = preferences.flag(QStringLiteral("autoRecord")).value_or(false);
    recordDir = preferences.text(QStringLiteral("recordDir")).value_or(QString());
    captureDevice = int(preferences.integer(QStringLiteral("captureDevice")).value_or(-1));
    playbackDevice = int(preferences.integer(QStringLiteral("playbackDevice")).value_or(-1));
    ringDevice = int(preferences.integer(QStringLiteral("ringDevice")).value_or(-1));
    emit changed();

    co_await applyRegistrationMode();
    applyStoredAudioDevices();
    applyStoredCodecs();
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

void SipService::saveAccounts() {
    preferences.setText(accountsKey, SipAccount::listToJson(accounts));
}

void SipService::saveSelection() {
    if (selectedUid)
        preferences.setText(selectedKey, *selectedUid);
}

SipAccount SipService::newAccountTemplate() {
    SipAccount a;
    a.uid = SipAccount::newUid();
    return a;
}

QCoro::Task<> SipService::upsertAccount(SipAccount account) {
    const QString uid = account.uid;
    if (SipAccount *old = accountByUid(uid)) {
        unregisterAccount(*old);
        *old = account;
    } else {
        accounts.append(account);
        selectedUid = uid;
        saveSelection();
    }
    if (!selectedUid)
        selectedUid = uid;
    co_await secrets.setPassword(uid, account.password);
    saveAccounts();
    co_await applyRegistrationMode();
}

QCoro::Task<> SipService::deleteAccount(QString uid) {
    if (!accountByUid(uid))
        co_return;
    co_await secrets.deletePassword(uid);
    if (SipAccount *line = accountByUid(uid)) {
        unregisterAccount(*line);
        accounts.removeIf([&](const SipAccount &a) { return a.uid == uid; });
    }
    if (selectedUid == uid) {
        selectedUid = accounts.isEmpty() ? std::nullopt : std::optional(accounts.first().uid);
        saveSelection();
    }
    saveAccounts();
    co_await applyRegistrationMode();
}

void SipService::saveOptions() {
    preferences.setFlag(QStringLiteral("allLinesActive"), allLinesActive);
    preferences.setFlag(QStringLiteral("autoAnswer"), autoAnswer);
    preferences.setInteger(QStringLiteral("autoAnswerDelay"), autoAnswerDelay);
    preferences.setFlag(QStringLiteral("autoRecord"), autoRecord);
    preferences.setText(QStringLiteral("recordDir"), recordDir);
    preferences.setInteger(QStringLiteral("captureDevice"), captureDevice);
    preferences.setInteger(QStringLiteral("playbackDevice"), playbackDevice);
    preferences.setInteger(QStringLiteral("ringDevice"), ringDevice);
}
