/*
 * Turns the service's call history into list rows that QML reads by role. A service change goes
 * through sync, which compares the kept copies with the service's and rebuilds when they differ;
 * rebuild pairs each entry with a display name, filters by the search text and resets the model. A
 * change of language rebuilds without that comparison, and a new search filters the rows at hand
 * before it asks the service to reload. A timer of its own refreshes just the time texts when the
 * day turns.
 */
#include "history_panel_model.h"

#include "caller_id.h"
#include "history_rules.h"
#include "l10n.h"
#include "qml_singletons.h"
#include "same_list.h"
#include "sip_service.h"

#include <algorithm>

HistoryPanelModel::HistoryPanelModel(QObject *parent)
    : HistoryPanelModel(ui::service(), ui::locale(), parent) {}

HistoryPanelModel::HistoryPanelModel(SipService &service, LocaleController &locale, QObject *parent)
    : QAbstractListModel(parent), service(service), locale(locale), source(service.history()),
      names(service.contactNames()) {
    connect(&service, &SipService::changed, this, &HistoryPanelModel::sync);
    // Every text of the rows is in the language: all rows again.
    connect(&locale, &LocaleController::changed, this, &HistoryPanelModel::rebuild);
    rebuild();
    dayTimer.setSingleShot(true);
    connect(&dayTimer, &QTimer::timeout, this, &HistoryPanelModel::watchTheDay);
    watchTheDay();
}

void HistoryPanelModel::setClock(Clock next) {
    clock = std::move(next);
    shownDay = {};
    watchTheDay();
}

void HistoryPanelModel::watchTheDay() {
    const QDateTime now = clock();
    // The first pass has no earlier day to compare with. The check for rows keeps the range valid:
    // with none, the last index would be row -1.
    if (shownDay.isValid() && now.date() != shownDay && !rows.isEmpty())
        emit dataChanged(index(0), index(int(rows.size()) - 1), {TimeTextRole});
    shownDay = now.date();
    const QDateTime midnight(now.date().addDays(1), QTime(0, 0));
    // The extra 100 ms puts the check just after midnight. At 23:59:30 the timer gets 30,100 ms;
    // at noon the 43,200,100 ms left are cut to 60,000.
    const qint64 untilMidnight = now.msecsTo(midnight) + 100;
    dayTimer.start(int(std::clamp<qint64>(untilMidnight, 100, 60'000)));
}

void HistoryPanelModel::sync() {
    // isSharedWith compares the storage, not the contents, so it costs nothing on a large phone
    // book. An equal hash built anew counts as changed and leads to a rebuild.
    if (sameList(source, service.history()) && names.isSharedWith(service.contactNames()))
        return;
    source = service.history();
    names = service.contactNames();
    rebuild();
}

void HistoryPanelModel::rebuild() {
    beginResetModel();
    rows.clear();
    for (const CallLogEntry &entry : std::as_const(source)) {
        // An unknown caller's row holds no number: its words are the
        // panel's language's. Rows an earlier version wrote with the words
        // in them show those words.
        const QString name = callerLabel(service.displayName(entry.number), locale.lang());
        if (screen::historyMatches(searchText, name, entry.number, entry.remote))
            rows.append({entry, name});
    }
    ++resets;
    endResetModel();
    // Sent even when the count stays the same, because historyEmpty shares this signal. That one
    // reads source, not rows: a search without matches gives count 0 while historyEmpty stays
    // false.
    emit countChanged();
}

void HistoryPanelModel::typed(const QString &text) {
    const std::optional<QString> next = screen::historySearchAfter(text, searchText);
    if (!next)
        return;
    searchText = *next;
    emit searchChanged();
    // The rows at hand are filtered at once; what the reload brings comes in later through sync.
    rebuild();
    QCoro::Task<> searching =
        service.refreshHistory(searchText.isEmpty() ? std::nullopt : std::optional(searchText));
    Q_UNUSED(searching);
}

int HistoryPanelModel::rowCount(const QModelIndex &parent) const {
    return parent.isValid() ? 0 : int(rows.size());
}

QVariant HistoryPanelModel::data(const QModelIndex &index, int role) const {
    if (!index.isValid() || index.row() >= rows.size())
        return {};
    const Row &row = rows.at(index.row());
    const CallLogEntry &entry = row.entry;
    const AppLang lang = locale.lang();
    switch (role) {
    case IdRole:
        // An entry without an id gives an invalid variant, which deleteHistoryEntry ignores.
        return entry.id ? QVariant(*entry.id) : QVariant();
    case Qt::DisplayRole:
    case NumberRole:
        return entry.number;
    case RemoteRole:
        return entry.remote;
    case IncomingRole:
        return entry.incoming;
    case MissedRole:
        return screen::historyMissed(entry.incoming, entry.answered);
    case NameRole:
        return row.name;
    case TimeTextRole:
        return screen::historyTimeText(entry.startedAt, clock(), lang);
    case DurationTextRole:
        // The length, or the missed text, is shown only when the call was not turned away.
        return screen::historyTurnedAwayText(entry.turnedAway, entry.forwardedTo, lang)
            .value_or(screen::historyDurationText(entry.durationSec, entry.incoming, entry.answered,
                                                  lang));
    case CanAddRole:
        return screen::offersAddToContacts(row.name, entry.number);
    default:
        return {};
    }
}

QHash<int, QByteArray> HistoryPanelModel::roleNames() const {
    return {{IdRole, "entryId"},        {NumberRole, "number"},
            {RemoteRole, "remote"},     {IncomingRole, "incoming"},
            {MissedRole, "missed"},     {NameRole, "name"},
            {TimeTextRole, "timeText"}, {DurationTextRole, "durationText"},
            {CanAddRole, "canAdd"}};
}

void HistoryPanelModel::deleteHistoryEntry(const QVariant &id) {
    if (!id.isValid() || id.isNull())
        return;
    // Runs on by itself; the list changes when the service has reloaded it.
    QCoro::Task<> deleting = service.deleteHistoryEntry(id.toLongLong());
    Q_UNUSED(deleting);
}

void HistoryPanelModel::clearHistory() {
    QCoro::Task<> clearing = service.clearHistory();
    Q_UNUSED(clearing);
}
