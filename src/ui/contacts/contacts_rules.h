#pragma once
// What the contacts page shows: the contact badge and subtitle, the contact
// editor's checks and the entry it saves, a watched line's state in words,
// and the file an export writes.

#include "contact.h"
#include "engine_codes.h"
#include "l10n.h"

#include <QString>

#include <optional>

namespace screen {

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
