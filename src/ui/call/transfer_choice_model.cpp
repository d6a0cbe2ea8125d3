#include "transfer_choice_model.h"

#include "qml_singletons.h"

TransferChoiceModel::TransferChoiceModel(QObject *parent)
    : TransferChoiceModel(ui::service(), parent) {}

TransferChoiceModel::TransferChoiceModel(SipService &service, QObject *parent)
    : QAbstractListModel(parent), service(service) {
    reload();
}

int TransferChoiceModel::rowCount(const QModelIndex &parent) const {
    return parent.isValid() ? 0 : int(rows.size());
}

QVariant TransferChoiceModel::data(const QModelIndex &index, int role) const {
    if (!index.isValid() || index.row() >= rows.size())
        return {};
    const screen::TransferChoice &choice = rows.at(index.row());
    switch (role) {
    case Qt::DisplayRole:
    case NameRole:
        return choice.name;
    case NumberRole:
        return choice.number;
    case FromContactsRole:
        return choice.fromContacts;
    default:
        return {};
    }
}

QHash<int, QByteArray> TransferChoiceModel::roleNames() const {
    return {{NameRole, "name"}, {NumberRole, "number"}, {FromContactsRole, "fromContacts"}};
}

void TransferChoiceModel::setTyped(const QString &typed) {
    if (typed == text)
        return;
    text = typed;
    emit typedChanged();
    reload();
}

// Read when the text changes, not at every change of the service: the sheet
// is open for a few seconds, and the one-second ticker would rebuild the rows
// under the user's keys.
void TransferChoiceModel::reload() {
    const QList<screen::TransferChoice> next = screen::transferChoices(service, text);
    if (next == rows)
        return;
    beginResetModel();
    rows = next;
    endResetModel();
    emit countChanged();
}
