/*
 * Mirrors the service's contact list for QML and adds the live state of watched lines. rows and
 * lines run in parallel, so both must be rebuilt together. On the service's changed signal, sync
 * either replaces both under a model reset or, with the list unchanged, lets followLines compare
 * the watched rows and report just those that differ.
 */
#include "contacts_model.h"

#include "contacts_rules.h"
#include "qml_singletons.h"
#include "same_list.h"
#include "sip_service.h"

ContactsModel::ContactsModel(const SipService &service, QObject *parent)
    : QAbstractListModel(parent), service(service) {
    rows = service.contacts();
    for (const Contact &contact : std::as_const(rows))
        lines.append(watchedOf(contact));
    connect(&service, &SipService::changed, this, &ContactsModel::sync);
}

void ContactsModel::sync() {
    if (sameList(rows, service.contacts())) {
        // The list can stay the same while a watched line starts ringing or the language changes,
        // so the line states are compared even then.
        followLines();
        return;
    }
    beginResetModel();
    rows = service.contacts();
    lines.clear();
    for (const Contact &contact : std::as_const(rows))
        lines.append(watchedOf(contact));
    ++resets;
    endResetModel();
    emit countChanged();
}

ContactsModel::Watched ContactsModel::watchedOf(const Contact &contact) const {
    if (!contact.watch)
        return {};
    const LineStatus status = service.lineStatusOf(contact.number);
    const SipAccount *line = service.activeAccount();
    // Picking up needs all of these at once: the watched line ringing, an active account, a
    // pick-up code on it and its registration. A busy line gives false whatever the account.
    return {int(status.activity), screen::lineActivityText(status.activity, service.language()),
            status.activity == LineActivity::ringing && line && !line->pickupCode.isEmpty() &&
                line->status == RegistrationStatus::registered};
}

void ContactsModel::followLines() {
    for (qsizetype i = 0; i < rows.size(); ++i) {
        if (!rows.at(i).watch)
            continue;
        Watched now = watchedOf(rows.at(i));
        if (now == lines.at(i))
            continue;
        // Stored before the signal, since views answer dataChanged by calling data, which reads
        // lines.
        lines[i] = std::move(now);
        const QModelIndex at = index(int(i));
        emit dataChanged(at, at, {LineStateRole, LineStateTextRole, CanPickUpRole});
    }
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
        // An entry without an id gives an invalid QVariant, which QML sees as undefined rather
        // than as 0.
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
    case WatchedRole:
        return contact.watch;
    case LineStateRole:
        return lines.value(index.row()).state;
    case LineStateTextRole:
        return lines.value(index.row()).text;
    case CanPickUpRole:
        return lines.value(index.row()).canPickUp;
    default:
        return {};
    }
}

QHash<int, QByteArray> ContactsModel::roleNames() const {
    return {{IdRole, "contactId"},
            {NameRole, "name"},
            {NumberRole, "number"},
            {NoteRole, "note"},
            {BadgeRole, "badge"},
            {SubtitleRole, "subtitle"},
            {WatchedRole, "watched"},
            {LineStateRole, "lineState"},
            {LineStateTextRole, "lineStateText"},
            {CanPickUpRole, "canPickUp"}};
}

ContactsModel *ContactsModel::create(QQmlEngine *, QJSEngine *) {
    // The QML engine takes ownership of the object returned here, so it gets no parent. The model
    // keeps a reference to the service, which must outlive it.
    return new ContactsModel(ui::service());
}
