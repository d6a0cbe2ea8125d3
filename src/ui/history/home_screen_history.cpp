// The history panel: its row texts, its search and filter, and the panel's
// delete and clear actions.
#include "history_contacts_rules.h"

#include "home_screen.h"
#include "sip_service.h"

#include <chrono>

namespace screen {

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
    return QStringLiteral("%1.%2 %3")
        .arg(day.day(), 2, 10, QLatin1Char('0'))
        .arg(day.month(), 2, 10, QLatin1Char('0'))
        .arg(time);
}

bool historyMissed(bool incoming, bool answered) {
    return incoming && !answered;
}

QString historyDurationText(int durationSec, bool incoming, bool answered, AppLang lang) {
    if (durationSec < 1)
        return T(lang, historyMissed(incoming, answered) ? TextKey::missed : TextKey::notAnswered);
    return durationText(std::chrono::seconds(durationSec));
}

std::optional<QString> historySearchAfter(const QString &typed, const QString &current) {
    const QString trimmed = typed.trimmed();
    if (trimmed == current)
        return std::nullopt;
    return trimmed;
}

bool historyMatches(const QString &search, const QString &name, const QString &number,
                    const QString &remote) {
    if (search.isEmpty())
        return true;
    const QString needle = search.toLower();
    return name.toLower().contains(needle) || number.toLower().contains(needle) ||
           remote.toLower().contains(needle);
}

bool offersAddToContacts(const QString &name, const QString &number) {
    return name == number && !Contact::normalize(number).isEmpty();
}

} // namespace screen

void HomeScreen::deleteHistoryEntry(const QVariant &id) {
    if (!id.isValid() || id.isNull())
        return;
    // Runs on by itself; the list changes when the service has reloaded it.
    QCoro::Task<> deleting = service.deleteHistoryEntry(id.toLongLong());
    Q_UNUSED(deleting);
}

void HomeScreen::clearHistory() {
    QCoro::Task<> clearing = service.clearHistory();
    Q_UNUSED(clearing);
}
