/*
 * Holds a copy of the line entries and serves it to QML: views ask rowCount for the size and data
 * for each value, under the names roleNames gives. New content comes in through set, which
 * compares it with the copy and signals no more than has changed: nothing, single rows, or the
 * whole list.
 */
#include "switcher_entry_model.h"

#include <algorithm>

int SwitcherEntryModel::rowCount(const QModelIndex &parent) const {
    return parent.isValid() ? 0 : int(rows.size());
}

QVariant SwitcherEntryModel::data(const QModelIndex &index, int role) const {
    if (!index.isValid() || index.row() >= rows.size())
        return {};
    const screen::SwitcherEntry &entry = rows.at(index.row());
    switch (role) {
    case UidRole:
        return entry.uid;
    case Qt::DisplayRole:
    case TitleRole:
        return entry.title;
    case DotRole:
        return entry.dot;
    case ActiveRole:
        return entry.active;
    case VoicemailShownRole:
        return entry.voicemail.shown;
    case VoicemailCountRole:
        return entry.voicemail.count;
    case VoicemailTextRole:
        return entry.voicemailText;
    default:
        return {};
    }
}

QHash<int, QByteArray> SwitcherEntryModel::roleNames() const {
    return {{UidRole, "uid"},
            {TitleRole, "title"},
            {DotRole, "dot"},
            {ActiveRole, "active"},
            {VoicemailShownRole, "voicemailShown"},
            {VoicemailCountRole, "voicemailCount"},
            {VoicemailTextRole, "voicemailText"}};
}

void SwitcherEntryModel::set(const QList<screen::SwitcherEntry> &entries) {
    if (entries == rows)
        return;
    const auto uid = [](const screen::SwitcherEntry &entry) {
        return entry.uid;
    };
    // Compares only the uids, in order and in number. Lines A, B turning into B, A or into A, B, C
    // reset the list, while a new title or dot on A does not.
    if (!std::ranges::equal(entries, rows, {}, uid, uid)) {
        beginResetModel();
        rows = entries;
        endResetModel();
        return;
    }
    // The same lines: their rows change in place, so the menu item the user
    // just chose lives on and its menu closes as usual.
    for (qsizetype row = 0; row < rows.size(); ++row) {
        if (rows[row] == entries[row])
            continue;
        rows[row] = entries[row];
        // No roles are named, so a view reads all of the row's roles again.
        emit dataChanged(index(int(row)), index(int(row)));
    }
}
