// The phone book and the call history as list models.
#include "list_models.h"

#include "sip_service.h"

namespace {

// The same list: the model's copy still shares the service's storage.
template <typename T> bool sameList(const QList<T> &ours, const QList<T> &theirs) {
    // Compares size and address, not elements, so the cost does not grow with the list. The
    // model's copy keeps its old storage alive, so a new list cannot turn up at the same address.
    // An equal list rebuilt elsewhere counts as changed.
    return ours.size() == theirs.size() && ours.constData() == theirs.constData();
}

} // namespace

ContactsModel::ContactsModel(SipService &service, QObject *parent)
    : QAbstractListModel(parent), service(service) {
    // Filled before any view can attach, so this first load needs no reset and resets stays 0.
    rows = service.contacts;
    connect(&service, &SipService::changed, this, &ContactsModel::sync);
}

void ContactsModel::sync() {
    if (sameList(rows, service.contacts))
        return;
    // Rows may change only between the begin and end calls, because attached views drop their old
    // indexes there.
    beginResetModel();
    // Shares storage with the service again, which lets the next sync return early.
    rows = service.contacts;
    ++resets;
    endResetModel();
    // Sent on every replacement, even when the count stays the same, such as after one of three
    // contacts is renamed.
    emit countChanged();
}

int ContactsModel::rowCount(const QModelIndex &parent) const {
    // A flat list: only the invisible root has rows, so a valid parent gets 0.
    return parent.isValid() ? 0 : int(rows.size());
}

QVariant ContactsModel::data(const QModelIndex &index, int role) const {
    if (!index.isValid() || index.row() >= rows.size())
        return {};
    const Contact &contact = rows.at(index.row());
    switch (role) {
    case IdRole:
        // A contact without an id gives an invalid QVariant, which QML sees as undefined.
        return contact.id ? QVariant(*contact.id) : QVariant();
    case Qt::DisplayRole:
    case NameRole:
        return contact.name;
    case NumberRole:
        return contact.number;
    case NoteRole:
        return contact.note;
    default:
        return {};
    }
}

QHash<int, QByteArray> ContactsModel::roleNames() const {
    // QML delegates read the roles by these names, so renaming one here breaks its bindings.
    return {{IdRole, "contactId"}, {NameRole, "name"}, {NumberRole, "number"}, {NoteRole, "note"}};
}

HistoryModel::HistoryModel(SipService &service, QObject *parent)
    : QAbstractListModel(parent), service(service) {
    rows = service.history;
    connect(&service, &SipService::changed, this, &HistoryModel::sync);
}

// Works like the contacts sync: an unchanged history returns before any reset, so views keep their
// position.
void HistoryModel::sync() {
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
    // isValid() already rules out negative rows, leaving only the upper bound to check.
    if (!index.isValid() || index.row() >= rows.size())
        return {};
    const CallLogEntry &row = rows.at(index.row());
    switch (role) {
    case IdRole:
        return row.id ? QVariant(*row.id) : QVariant();
    // Plain Qt views ask for the display role and so show the number, not the remote party.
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
        // An entry without a recording gives an invalid QVariant rather than an empty string, so
        // the two cases stay distinct.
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
