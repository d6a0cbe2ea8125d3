#pragma once

#include "keyring_watch.h"
#include "line_status.h"
#include "sip_account.h"

#include <QHash>
#include <QList>
#include <QPointer>
#include <QString>

#include <optional>

// The telephony service's lines: the stored lines, which one places calls,
// the watched colleagues' lines, and the passwords that wait for the vault.
struct ServiceLines {
    QList<SipAccount> accounts;
    std::optional<QString> selectedUid;
    bool allLinesActive = false;
    // The engine's watches of the watched numbers (watch id -> normalised
    // number), the line they go through, and what each number's line does.
    QHash<int, QString> watches;
    std::optional<int> watchingLine;
    QHash<QString, LineStatus> lineStatus;
    // While a line's password waits for the vault (unread or unsaved): the
    // watch that tells when the keyring may be open.
    QPointer<KeyringWatch> keyringWatch;
    bool reopeningVault = false;
    bool reopenVaultAgain = false;
    // What loadAccounts left for the vault to open: the list to be written
    // without the passwords of earlier versions, and their old key removed.
    bool listRewriteWaits = false;
    bool legacyPasswordWaits = false;
};
