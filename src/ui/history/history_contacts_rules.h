#pragma once
// What the history panel and the contacts page show: the time and duration
// texts of a history row, the panel's filter, the contact badge and subtitle,
// the contact editor's checks and the file an export writes.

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

// The contact badge: the first character of the name in upper case, "?" for
// an empty name.
QString contactBadge(const QString &name);

// The number, then " · " and the note when there is one.
QString contactSubtitle(const QString &number, const QString &note);

// The contact editor's check of a required field (name or number): the
// message when its trimmed text is empty, else none.
std::optional<TextKey> requiredFieldError(TextKey missingMessage, const QString &text);

// The entry the editor saves: the existing id (none when adding) and the
// trimmed texts.
Contact contactToSave(std::optional<qint64> id, const QString &name, const QString &number,
                      const QString &note, bool watch = false);
// What a watched contact's line is doing, in words (for the dot's screen
// reader name and its tip).
QString lineActivityText(LineActivity activity, AppLang lang);

// Where an export into folder writes, in the platform's own spelling.
QString exportFilePath(const QString &folder);
inline constexpr char exportFileName[] = "torvi-rehber.csv";

} // namespace screen
