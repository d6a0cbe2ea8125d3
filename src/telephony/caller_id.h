#pragma once

#include <QString>

// The caller's number or name from a SIP remote-party text: a numeric user
// part, else a numeric display name, else the user part, else the display
// name, else the trimmed text, else "Bilinmeyen".
QString callerId(const QString &remote);
