// The history panel's row texts, search and filter.
#include "history_rules.h"

#include "home_screen_rules.h"
#include "search_fold.h"

#include <chrono>

namespace screen {

// Days are compared by calendar date, not by hours passed: at 00:10 on 2 March a call from 23:55
// on 1 March is yesterday's, though it is 15 minutes old.
QString historyTimeText(const QDateTime &startedAt, const QDateTime &now, AppLang lang) {
    const QDateTime local = startedAt.toLocalTime();
    const QDate day = local.date();
    const QDate today = now.toLocalTime().date();
    const QString time = QStringLiteral("%1:%2")
                             .arg(local.time().hour(), 2, 10, QLatin1Char('0'))
                             .arg(local.time().minute(), 2, 10, QLatin1Char('0'));
    if (day == today)
        return time;
    // The calendar day before, also across a change of daylight saving time,
    // when that day is 23 or 25 hours long.
    if (day == today.addDays(-1))
        return T(lang, TextKey::yesterdayAt) + time;
    // The year is not shown, and a date later than today lands here too. A call on 7 March at
    // 09:05 reads "07.03 09:05".
    return QStringLiteral("%1.%2 %3")
        .arg(day.day(), 2, 10, QLatin1Char('0'))
        .arg(day.month(), 2, 10, QLatin1Char('0'))
        .arg(time);
}

bool historyMissed(bool incoming, bool answered) {
    return incoming && !answered;
}

QString historyDurationText(int durationSec, bool incoming, bool answered, AppLang lang) {
    // Zero and negative lengths both end here, so durationText gets at least one second.
    if (durationSec < 1)
        return T(lang, historyMissed(incoming, answered) ? TextKey::missed : TextKey::notAnswered);
    return durationText(std::chrono::seconds(durationSec));
}

std::optional<QString> historyTurnedAwayText(TurnedAway turnedAway, const QString &forwardedTo,
                                             AppLang lang) {
    if (turnedAway == TurnedAway::no)
        return std::nullopt;
    if (!forwardedTo.isEmpty())
        return T(lang, TextKey::historyForwardedTo).arg(forwardedTo);
    return T(lang, TextKey::historyDoNotDisturb);
}

std::optional<QString> historySearchAfter(const QString &typed, const QString &current) {
    const QString trimmed = typed.trimmed();
    // With "12" as the current search, " 12 " gives nullopt, so a stray space starts no search.
    // Clearing the field gives an empty string instead, which counts as a change.
    if (trimmed == current)
        return std::nullopt;
    return trimmed;
}

bool historyMatches(const QString &search, const QString &name, const QString &number,
                    const QString &remote) {
    if (search.isEmpty())
        return true;
    // The search and the texts must go through the same fold; folding one side alone would miss
    // matches that differ just in what the fold evens out.
    const QString needle = foldForSearch(search);
    return foldForSearch(name).contains(needle) || foldForSearch(number).contains(needle) ||
           foldForSearch(remote).contains(needle);
}

bool offersAddToContacts(const QString &name, const QString &number) {
    return name == number && !Contact::normalize(number).isEmpty();
}

} // namespace screen
