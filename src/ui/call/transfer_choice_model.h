#pragma once
// The transfer sheet's picks for the text typed so far: phone-book entries
// and history numbers (screen::transferChoices), as a QML list.

#include "call_rules.h"

#include <QAbstractListModel>
#include <QList>
#include <QString>
#include <QtQml/qqmlregistration.h>

class SipService;

class TransferChoiceModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    // The text in the sheet's field; the rows follow it.
    Q_PROPERTY(QString typed READ typed WRITE setTyped NOTIFY typedChanged)
    Q_PROPERTY(int count READ count NOTIFY countChanged)

public:
    enum Role { NameRole = Qt::UserRole + 1, NumberRole, FromContactsRole };

    explicit TransferChoiceModel(QObject *parent = nullptr);
    TransferChoiceModel(SipService &service, QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    QString typed() const { return text; }
    void setTyped(const QString &typed);
    int count() const { return int(rows.size()); }
    // Reads the phone book and the history again (the sheet opens).
    Q_INVOKABLE void reload();

signals:
    void typedChanged();
    void countChanged();

private:
    SipService &service;
    QString text;
    QList<screen::TransferChoice> rows;
};
