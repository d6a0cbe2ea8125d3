/*
 * Builds the file name of a recording from the call's direction, the caller id cut down by
 * fileSafe(), and the start time in local time.
 */
#include "recording_name.h"

#include "caller_id.h"

#include <QRegularExpression>

namespace RecordingName {

QString timestamp(const QDateTime &time) {
    const QDateTime local = time.toLocalTime();
    const QDate d = local.date();
    const QTime t = local.time();
    // Pads to two digits, 7 becoming "07", so that names with four-digit years sort by time.
    const auto two = [](int v) {
        return QStringLiteral("%1").arg(v, 2, 10, QLatin1Char('0'));
    };
    return QStringLiteral("%1-%2-%3_%4-%5-%6")
        .arg(QString::number(d.year()), two(d.month()), two(d.day()), two(t.hour()),
             two(t.minute()), two(t.second()));
}

QString fileSafe(const QString &text) {
    // Static, so the pattern is compiled once; "+90 (532)" comes out as "+90532".
    static const QRegularExpression unsafe(QStringLiteral("[^A-Za-z0-9_+-]"));
    return QString(text).remove(unsafe);
}

QString fileName(bool incoming, const QString &remote, const QDateTime &startedAt) {
    QString caller = fileSafe(callerId(remote));
    // Tested after the filtering, because a caller id written wholly in other characters, such as
    // Cyrillic letters, is empty only then.
    if (caller.isEmpty())
        caller = QStringLiteral("bilinmeyen");
    return (incoming ? QStringLiteral("gelen") : QStringLiteral("giden")) + QLatin1Char('_') +
           caller + QLatin1Char('_') + timestamp(startedAt) + QStringLiteral(".wav");
}

} // namespace RecordingName
