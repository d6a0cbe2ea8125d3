#pragma once
// The line menu's entries as a QML list: one row per line with its title, its
// dot's colour, whether it is the line in use and its waiting voice messages.

#include "home_screen_rules.h"

#include <QAbstractListModel>
#include <QList>
#include <QtQml/qqmlregistration.h>

class SwitcherEntryModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("read LineSwitcher.entries")

public:
    enum Role {
        UidRole = Qt::UserRole + 1,
        TitleRole,
        DotRole,
        ActiveRole,
        VoicemailShownRole,
        VoicemailCountRole,
        VoicemailTextRole
    };

    using QAbstractListModel::QAbstractListModel;

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    // Takes the entries. Rows of the same lines change in place; only another
    // set of lines resets the list, so neither the call timer's ticks nor a
    // choice in the menu rebuild its items.
    void set(const QList<screen::SwitcherEntry> &entries);

private:
    QList<screen::SwitcherEntry> rows;
};
