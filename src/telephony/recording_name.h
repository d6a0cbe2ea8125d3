#pragma once
// The file name of a call recording:
// "gelen|giden" _ caller _ YYYY-MM-DD_hh-mm-ss ".wav", in local time.

#include <QDateTime>
#include <QString>

namespace RecordingName {
// "2024-03-05_09-07-02" for the local time of `time`.
QString timestamp(const QDateTime &time);
// The text with everything outside [A-Za-z0-9_+-] removed.
QString fileSafe(const QString &text);
// The caller part keeps only [A-Za-z0-9_+-], so the name can never name
// another folder, whatever the remote party sent; the fixed word
// "bilinmeyen" when nothing is left of it or the caller is unknown, in
// whatever language the UI is.
QString fileName(bool incoming, const QString &remote, const QDateTime &startedAt);
} // namespace RecordingName
