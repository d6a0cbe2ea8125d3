#pragma once
// One choice of the settings page (an audio device, the answer delay) as QML
// reads it: the entries as a list with the roles value and text, the entry
// shown as chosen and the text the closed choice shows.

#include "settings_rules.h"

#include <QAbstractListModel>
#include <QList>
#include <QString>
#include <QtQml/qqmlregistration.h>

class ChoiceModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("read SettingsState's choices")
    Q_PROPERTY(int currentIndex READ currentIndex NOTIFY currentChanged)
    Q_PROPERTY(QString shown READ shown NOTIFY currentChanged)

public:
    enum Role { ValueRole = Qt::UserRole + 1, TextRole };

    using QAbstractListModel::QAbstractListModel;

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;
    int currentIndex() const { return current; }
    QString shown() const { return shownText; }
    // The value of the entry at row; -1 outside the list.
    Q_INVOKABLE int valueAt(int row) const;

    // Takes the choice. The entries reset only when they differ, so an open
    // list is not rebuilt by every notification of the service.
    void set(const settings::ChoiceList &choice);

signals:
    void currentChanged();

private:
    QList<settings::Choice> rows;
    int current = -1;
    QString shownText;
};
