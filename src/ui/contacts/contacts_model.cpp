#include "contacts_model.h"

#include "history_contacts_rules.h"
#include "qml_singletons.h"
#include "same_list.h"
#include "sip_service.h"

ContactsModel::ContactsModel(const SipService &service, QObject *parent)
    : QAbstractListModel(parent), service(service) {
    rows = service.contacts();
    connect(&service, &SipService::changed, this, &ContactsModel::sync);
}

void ContactsModel::sync() {
    if (sameList(rows, service.contacts()))
        return;
    beginResetModel();
    rows = service.contacts();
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

ContactsModel *ContactsModel::create(QQmlEngine *, QJSEngine *) {
    return new ContactsModel(ui::service());
}
