// The phone book and the call history as list models.
#include "list_models.h"

#include "history_contacts_rules.h"
#include "l10n.h"
#include "qml_singletons.h"
#include "sip_service.h"

namespace {

// The same list: the model's copy still shares the service's storage.
template <typename T> bool sameList(const QList<T> &ours, const QList<T> &theirs) {
    // Compares addresses, not contents, so the cost does not grow with the list. While the model
    // holds its copy the storage is shared, and any write by the service must detach to a new
    // address. A list rebuilt with equal contents therefore counts as changed.
    return ours.size() == theirs.size() && ours.constData() == theirs.constData();
}

} // namespace

// The first rows are taken without a reset, as no view can be attached during construction. Later
// ones arrive through sync.
ContactsModel::ContactsModel(SipService &service, QObject *parent)
    : QAbstractListModel(parent), service(service) {
    rows = service.contacts;
    connect(&service, &SipService::changed, this, &ContactsModel::sync);
}

void ContactsModel::sync() {
    // The service has one signal for all its changes, so those that leave the contacts alone end
    // here and views keep their items and scroll position.
    if (sameList(rows, service.contacts))
        return;
    beginResetModel();
    rows = service.contacts;
    ++resets;
    endResetModel();
    emit countChanged();
}

int ContactsModel::rowCount(const QModelIndex &parent) const {
    return parent.isValid() ? 0 : int(rows.size());
}

QVariant ContactsModel::data(const QModelIndex &index, int role) const {
    if (!index.isValid() || index.row() >= rows.size())
        return {};
    const Contact &contact = rows.at(index.row());
    switch (role) {
    case IdRole:
        // An entry without an id gives an invalid QVariant, which QML sees as undefined, and not a
        // number that could pass for an id.
        return contact.id ? QVariant(*contact.id) : QVariant();
    case Qt::DisplayRole:
    case NameRole:
        return contact.name;
    case NumberRole:
        return contact.number;
    case NoteRole:
        return contact.note;
    case BadgeRole:
        return screen::contactBadge(contact.name);
    case SubtitleRole:
        return screen::contactSubtitle(contact.number, contact.note);
    default:
        return {};
    }
}

QHash<int, QByteArray> ContactsModel::roleNames() const {
    return {{IdRole, "contactId"}, {NameRole, "name"},   {NumberRole, "number"},
            {NoteRole, "note"},    {BadgeRole, "badge"}, {SubtitleRole, "subtitle"}};
}

HistoryModel::HistoryModel(SipService &service, QObject *parent)
    : QAbstractListModel(parent), service(service) {
    rows = service.history;
    connect(&service, &SipService::changed, this, &HistoryModel::sync);
}

void HistoryModel::sync() {
    // Works as in ContactsModel: only a history list with new storage resets the rows.
    if (sameList(rows, service.history))
        return;
    beginResetModel();
    rows = service.history;
    ++resets;
    endResetModel();
    emit countChanged();
}

int HistoryModel::rowCount(const QModelIndex &parent) const {
    return parent.isValid() ? 0 : int(rows.size());
}

QVariant HistoryModel::data(const QModelIndex &index, int role) const {
    if (!index.isValid() || index.row() >= rows.size())
        return {};
    const CallLogEntry &row = rows.at(index.row());
    switch (role) {
    case IdRole:
        return row.id ? QVariant(*row.id) : QVariant();
    case Qt::DisplayRole:
    case NumberRole:
        return row.number;
    case RemoteRole:
        return row.remote;
    case IncomingRole:
        return row.incoming;
    case AnsweredRole:
        return row.answered;
    case StartedAtRole:
        return row.startedAt;
    case DurationRole:
        return row.durationSec;
    case AccountTitleRole:
        return row.accountTitle;
    case RecordingPathRole:
        // No recording gives undefined in QML, so a delegate can tell it from a path.
        return row.recordingPath ? QVariant(*row.recordingPath) : QVariant();
    default:
        return {};
    }
}

QHash<int, QByteArray> HistoryModel::roleNames() const {
    return {{IdRole, "entryId"},
            {NumberRole, "number"},
            {RemoteRole, "remote"},
            {IncomingRole, "incoming"},
            {AnsweredRole, "answered"},
            {StartedAtRole, "startedAt"},
            {DurationRole, "durationSec"},
            {AccountTitleRole, "accountTitle"},
            {RecordingPathRole, "recordingPath"}};
}

HistoryPanelModel::HistoryPanelModel(QObject *parent)
    : HistoryPanelModel(ui::service(), ui::locale(), parent) {}

// source and names are copies that share the service's storage, which lets sync notice a change by
// comparing storage. rows is separate and holds only the entries that pass the search.
HistoryPanelModel::HistoryPanelModel(SipService &service, LocaleController &locale, QObject *parent)
    : QAbstractListModel(parent), service(service), locale(locale), source(service.history),
      names(service.contactNames) {
    connect(&service, &SipService::changed, this, &HistoryPanelModel::sync);
    // Every text of the rows is in the language: all rows again.
    connect(&locale, &LocaleController::changed, this, &HistoryPanelModel::rebuild);
    rebuild();
}

// The object is created without a parent, so it belongs to whoever called.
ContactsModel *ContactsModel::create(QQmlEngine *, QJSEngine *) {
    return new ContactsModel(ui::service());
}

void HistoryPanelModel::sync() {
    // Both must be unchanged. A renamed contact leaves the history as it was, yet alters the names
    // shown and which rows the search finds.
    if (sameList(source, service.history) && names.isSharedWith(service.contactNames))
        return;
    source = service.history;
    names = service.contactNames;
    rebuild();
}

// Builds the rows from source, the search text and the current names. The name is looked up once
// per entry and kept in the row, so data shows the same name the search was matched against.
void HistoryPanelModel::rebuild() {
    beginResetModel();
    rows.clear();
    // as_const matters beyond style: a plain loop over source would detach it from the service's
    // storage. sync would then find a difference at every change of the service and reset the list
    // each time.
    for (const CallLogEntry &entry : std::as_const(source)) {
        const QString name = service.displayName(entry.number);
        if (screen::historyMatches(searchText, name, entry.number, entry.remote))
            rows.append({entry, name});
    }
    ++resets;
    endResetModel();
    emit countChanged();
}

void HistoryPanelModel::typed(const QString &text) {
    // No value means the typed text calls for no new search, so neither the rows nor the service
    // are touched.
    const std::optional<QString> next = screen::historySearchAfter(text, searchText);
    if (!next)
        return;
    searchText = *next;
    emit searchChanged();
    // Filters the entries already held, so the list answers at once. The service's own search
    // starts afterwards, and a history list it replaces comes in through sync, filtered by the
    // same searchText.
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
        // Worked out against the clock at each read and not stored in the row, so the text is as
        // old as the view's last read of it.
        return screen::historyTimeText(entry.startedAt, QDateTime::currentDateTime(), lang);
    case DurationTextRole:
        return screen::historyDurationText(entry.durationSec, entry.incoming, entry.answered, lang);
    case CanAddRole:
        // Uses the name stored in the row. A change of the contact names rebuilds the rows through
        // sync, so the offer follows the phone book.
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
