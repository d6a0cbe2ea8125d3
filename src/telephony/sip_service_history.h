#pragma once
// The call history and the phone book (sip_service_history.cpp): loading,
// the row of a finished call, missed-call counting and the CSV exchange.

#include "call_log.h"
#include "service_history.h"
#include "service_text.h"

#include <QString>

namespace stored_key {
// When the user last saw the missed calls, in ms since the epoch.
inline const QString missedSeenAt = QStringLiteral("missedSeenAt");
} // namespace stored_key

// Why the history or the phone book cannot be read: where the damaged file
// was copied, when it was, rather than the database's words alone.
ServiceText historyFailure(const CallLogRepository &callLog, const QString &reason);
