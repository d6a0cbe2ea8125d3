#pragma once
// The service's long lists as QML models. Each one follows the service's
// `changed` signal but resets only when its list really changed: the service
// replaces or edits a list only through copy-on-write, so a list that still
// shares its storage with the model's copy is the same list, and the
// once-a-second call ticker costs the models one pointer comparison.

#include "call_log.h"
#include "contact.h"

#include <QAbstractListModel>
#include <QList>

class SipService;

class ContactsModel : public QAbstractListModel {
    Q_OBJECT
    Q_PROPERTY(int count READ rowCountProperty NOTIFY countChanged)

public:
    enum Role { IdRole = Qt::UserRole + 1, NameRole, NumberRole, NoteRole };

    explicit ContactsModel(SipService &service, QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;
    int rowCountProperty() const { return int(rows.size()); }
    // How often the rows were replaced, for tests and the benchmark.
    int resetCount() const { return resets; }

    void sync();

signals:
    void countChanged();

private:
    SipService &service;
    QList<Contact> rows;
    int resets = 0;
};

class HistoryModel : public QAbstractListModel {
    Q_OBJECT
    Q_PROPERTY(int count READ rowCountProperty NOTIFY countChanged)

public:
    enum Role {
        IdRole = Qt::UserRole + 1,
        NumberRole,
        RemoteRole,
        IncomingRole,
        AnsweredRole,
        StartedAtRole,
        DurationRole,
        AccountTitleRole,
        RecordingPathRole,
    };

    explicit HistoryModel(SipService &service, QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;
    int rowCountProperty() const { return int(rows.size()); }
    int resetCount() const { return resets; }

    void sync();

signals:
    void countChanged();

private:
    SipService &service;
    QList<CallLogEntry> rows;
    int resets = 0;
};
