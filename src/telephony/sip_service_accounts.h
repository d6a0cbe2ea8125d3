#pragma once
// Storing the lines and the options (sip_service_accounts.cpp): the names
// they have in the preference store.

#include "service_notices.h"
#include "service_options.h"

#include <QString>

namespace stored_key {
// The lines as one JSON text, and where a list that could not be read is
// put aside.
inline const QString accounts = QStringLiteral("accounts");
inline const QString unreadableAccounts = QStringLiteral("accounts.unreadable");
inline const QString selectedAccount = QStringLiteral("selectedAccount");
// The options, stored together.
inline const QString allLinesActive = QStringLiteral("allLinesActive");
inline const QString autoAnswer = QStringLiteral("autoAnswer");
inline const QString autoAnswerDelay = QStringLiteral("autoAnswerDelay");
inline const QString autoRecord = QStringLiteral("autoRecord");
inline const QString recordDir = QStringLiteral("recordDir");
inline const QString captureDevice = QStringLiteral("captureDevice");
inline const QString playbackDevice = QStringLiteral("playbackDevice");
inline const QString ringDevice = QStringLiteral("ringDevice");
inline const QString captureDeviceId = QStringLiteral("captureDeviceId");
inline const QString playbackDeviceId = QStringLiteral("playbackDeviceId");
inline const QString ringDeviceId = QStringLiteral("ringDeviceId");
} // namespace stored_key

// The vault entry of a line's TURN password, beside the line's own (a
// line's uid is base 36: no uid ends in "_turn").
inline QString turnVaultKey(const QString &uid) {
    return uid + QStringLiteral("_turn");
}
