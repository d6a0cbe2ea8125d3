/*
 * Serves the rows last given to set() to QML by role name, and tells the views either that single
 * rows changed or that the whole list did.
 */
#include "call_tile_model.h"

#include <algorithm>

int CallTileModel::rowCount(const QModelIndex &parent) const {
    // A flat list: rows have no children of their own.
    return parent.isValid() ? 0 : int(rows.size());
}

QVariant CallTileModel::data(const QModelIndex &index, int role) const {
    if (!index.isValid() || index.row() >= rows.size())
        return {};
    const screen::CallPanelView::Other &call = rows.at(index.row());
    switch (role) {
    case CallIdRole:
        return call.id;
    case Qt::DisplayRole:
    case NameRole:
        return call.name;
    case StatusRole:
        return call.status;
    default:
        return {};
    }
}

QHash<int, QByteArray> CallTileModel::roleNames() const {
    return {{CallIdRole, "callId"}, {NameRole, "name"}, {StatusRole, "status"}};
}

void CallTileModel::set(const QList<screen::CallPanelView::Other> &calls) {
    const auto sameCall = [](const auto &a, const auto &b) {
        return a.id == b.id;
    };
    // This form of std::equal compares the lengths too, so the loop below can index both lists by
    // the same row.
    if (!std::equal(rows.begin(), rows.end(), calls.begin(), calls.end(), sameCall)) {
        beginResetModel();
        rows = calls;
        endResetModel();
        return;
    }
    // Unchanged rows send no signal; the id is not among the changed roles, as it was just found
    // equal.
    for (int row = 0; row < rows.size(); ++row) {
        if (rows[row].name == calls[row].name && rows[row].status == calls[row].status)
            continue;
        rows[row] = calls[row];
        emit dataChanged(index(row), index(row), {NameRole, StatusRole});
    }
}
