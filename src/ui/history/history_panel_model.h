#pragma once

#include "call_log_entry.h"

#include <QAbstractListModel>
#include <QDate>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>
#include <QTimer>
#include <QtQml/qqmlregistration.h>

#include <functional>

class LocaleController;
class SipService;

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

    // The panel's delete and clear: the rows change once the service has
    // reloaded the history.
    Q_INVOKABLE void deleteHistoryEntry(const QVariant &id);
    Q_INVOKABLE void clearHistory();

    // Takes the service's rows, names and language again when they changed.
    void sync();

    // Where the rows' "today" and "yesterday" take the time from; the
    // system clock unless a test sets another.
    using Clock = std::function<QDateTime()>;
    void setClock(Clock clock);

signals:
    void countChanged();
    void searchChanged();

private:
    void rebuild();
    // The time texts say "today" and "yesterday": when the day turns, they
    // are written again. Checked at least once a minute, so a machine that
    // slept through midnight catches up as well.
    void watchTheDay();

    Clock clock = [] {
        return QDateTime::currentDateTime();
    };
    QDate shownDay;
    QTimer dayTimer;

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
