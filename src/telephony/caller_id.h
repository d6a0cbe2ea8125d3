#pragma once

#include "l10n.h"

#include <QString>

// The caller's number or name from a SIP remote-party text: a numeric user
// part, else a numeric display name, else the user part, else the display
// name, else the trimmed text, else nothing (an unknown caller). The text is
// read as a display name (quoted with backslash escapes or not) followed by
// the SIP address in angle brackets, or as a bare SIP address, and the user
// part comes from the address alone, never from inside the quoted name. The
// result is screenSafe.
QString callerId(const QString &remote);

// What is drawn for a caller: its name or number as given, or the words for an
// unknown number in lang when there is none. Stored data keeps the caller
// empty; only drawing puts the words in.
QString callerLabel(const QString &shown, AppLang lang);

// text as it may be drawn on one line: control characters and line or
// paragraph separators become blanks, and the characters that set or
// override the writing direction (embeddings, overrides, isolates, marks)
// are removed, so that nothing a caller sends can reorder a number or break
// the line. Everything else is kept.
QString screenSafe(const QString &text);

// A name-address from a display name (quoted, with its quotes and
// backslashes escaped; left out when empty) and an address: what callerId
// reads back as that name and that address, however long the name.
QString nameAddress(const QString &displayName, const QString &address);
