#pragma once
// What the history panel shows: the time and duration texts of a row, the
// panel's search and filter, and when a row offers "Add to contacts".

#include "call_log_entry.h"
#include "contact.h"
#include "engine_codes.h"
#include "l10n.h"

#include <QDateTime>
#include <QString>

#include <optional>

namespace screen {

// "HH:mm" for a call of today, yesterdayAt + "HH:mm" for one of the calendar
// day before, else "dd.MM HH:mm"; startedAt and now in local time.
QString historyTimeText(const QDateTime &startedAt, const QDateTime &now, AppLang lang);

// A received call that never connected.
bool historyMissed(bool incoming, bool answered);

// Under a second: "Missed" for a missed call, else "Not answered"; otherwise
// MM:SS with minutes not wrapping at 60.
QString historyDurationText(int durationSec, bool incoming, bool answered, AppLang lang);

// What the row says in place of its length for a call the phone turned away:
// "Forwarded to …" when it was sent on (during do not disturb too), else that
// it came in during do not disturb. nullopt for any other call.
std::optional<QString> historyTurnedAwayText(TurnedAway turnedAway, const QString &forwardedTo,
                                             AppLang lang);

// The panel's search text after the field changed to typed: the trimmed text,
// or none when it equals the current one (then nothing is searched).
std::optional<QString> historySearchAfter(const QString &typed, const QString &current);

// Whether a row stays in the panel's list for the search text: an empty
// search keeps every row, else the name, number or remote text contains it,
// all compared in lower case.
bool historyMatches(const QString &search, const QString &name, const QString &number,
                    const QString &remote);

// A row offers "Add to contacts" only when no contact has its number (the
// name shown is the number) and the number has digits.
bool offersAddToContacts(const QString &name, const QString &number);

} // namespace screen
