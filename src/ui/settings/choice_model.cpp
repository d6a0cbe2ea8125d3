#include "choice_model.h"

int ChoiceModel::rowCount(const QModelIndex &parent) const {
    return parent.isValid() ? 0 : int(rows.size());
}

QVariant ChoiceModel::data(const QModelIndex &index, int role) const {
    if (!index.isValid() || index.row() >= rows.size())
        return {};
    const settings::Choice &choice = rows.at(index.row());
    switch (role) {
    case ValueRole:
        return choice.value;
    case Qt::DisplayRole:
    case TextRole:
        return choice.text;
    default:
        return {};
    }
}

QHash<int, QByteArray> ChoiceModel::roleNames() const {
    return {{ValueRole, "value"}, {TextRole, "text"}};
}

int ChoiceModel::valueAt(int row) const {
    // The system default entry also has the value -1, so the result alone does not tell it from a
    // row outside the list.
    return row >= 0 && row < rows.size() ? rows.at(row).value : -1;
}

void ChoiceModel::set(const settings::ChoiceList &choice) {
    if (choice.entries != rows) {
        beginResetModel();
        rows = choice.entries;
        endResetModel();
    }
    if (choice.currentIndex != current || choice.shown != shownText) {
        current = choice.currentIndex;
        shownText = choice.shown;
        emit currentChanged();
    }
}
