#pragma once

#include "l10n.h"

#include <QString>

// The caller's number or name from a SIP remote-party text: a numeric user
// part, else a numeric display name, else the user part, else the display
// name, else the trimmed text, else "Unknown" in lang.
QString callerId(const QString &remote, AppLang lang = AppLang::tr);
