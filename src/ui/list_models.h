#pragma once
// The service's long lists as QML models. Each one follows the service's
// `changed` signal but resets only when its list really changed: the service
// replaces or edits a list only through copy-on-write, so a list that still
// shares its storage with the model's copy is the same list, and the
// once-a-second call ticker costs the models one pointer comparison.

#include "call_log.h"
#include "contact.h"

#include <QAbstractListModel>
#include <QHash>
#include <QList>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

class LocaleController;
class QJSEngine;
class QQmlEngine;
class SipService;

// The phone book, as the QML singleton `Contacts`.
class ContactsModel : public QAbstractListModel {
    Q_OBJECT
    QML_NAMED_ELEMENT(Contacts)
    QML_SINGLETON
    Q_PROPERTY(int count READ rowCountProperty NOTIFY countChanged)

public:
    enum Role {
        IdRole = Qt::UserRole + 1,
        NameRole,
        NumberRole,
        NoteRole,
        BadgeRole,
        SubtitleRole
    };

    explicit ContactsModel(SipService &service, QObject *parent = nullptr);
    // The engine's instance, for the service handed to QML.
    static ContactsModel *create(QQmlEngine *, QJSEngine *);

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

// The history panel's list: the service's history filtered by the panel's
// search text, one row per entry with what its tile shows. The panel creates
// it and with it its search text, which starts empty and goes with the panel.
// Created by QML it works with the service and the language handed to QML (see
// provideQmlSingletons); created directly it takes both.
class HistoryPanelModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(int count READ rowCountProperty NOTIFY countChanged)
    Q_PROPERTY(bool historyEmpty READ historyEmpty NOTIFY countChanged)
    Q_PROPERTY(QString search READ search NOTIFY searchChanged)

public:
    enum Role {
        IdRole = Qt::UserRole + 1,
        NumberRole,
        RemoteRole,
        IncomingRole,
        MissedRole,
        NameRole,
        TimeTextRole,
        DurationTextRole,
        CanAddRole,
    };

    explicit HistoryPanelModel(QObject *parent = nullptr);
    HistoryPanelModel(SipService &service, LocaleController &locale, QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;
    int rowCountProperty() const { return int(rows.size()); }
    bool historyEmpty() const { return source.isEmpty(); }
    QString search() const { return searchText; }
    int resetCount() const { return resets; }

    // The search field's text changed: trimmed, and when it differs from the
    // current search text, stored and searched in the database.
    Q_INVOKABLE void typed(const QString &text);

    // Takes the service's rows, names and language again when they changed.
    void sync();

signals:
    void countChanged();
    void searchChanged();

private:
    void rebuild();

    SipService &service;
    LocaleController &locale;
    QList<CallLogEntry> source;
    QHash<QString, QString> names;
    struct Row {
        CallLogEntry entry;
        QString name;
    };
    QList<Row> rows;
    QString searchText;
    int resets = 0;
};
