#pragma once
// The Turkish texts shown when a call or a recording fails.

#include <QString>

// The text for a call that ended with SIP code `code`, with " (SIP code)"
// appended; the engine's reason text for a code without a text of its own.
QString describeCallFailure(int code, const QString &text);
// The text for a refused recording start: the engine's own codes, and the
// Windows file errors it passes up as -(120000 + error).
QString describeRecordFailure(int code, const QString &path);
