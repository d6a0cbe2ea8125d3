#pragma once
// The phone book as a QML list. It follows the service's `changed` signal but
// resets only when the list really changed: the service replaces or edits a
// list only through copy-on-write, so a list that still shares its storage
// with the model's copy is the same list, and the once-a-second call ticker
// costs the model one pointer comparison.

#include "contact.h"

#include <QAbstractListModel>
#include <QHash>
#include <QList>
#include <QtQml/qqmlregistration.h>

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
        SubtitleRole,
        WatchedRole,       // the user watches this number's line
        LineStateRole,     // LineActivity as a number: 0 unknown, 1 idle, 2 ringing, 3 busy
        LineStateTextRole, // the same in words
        CanPickUpRole,     // ringing there, and the line has a pick-up code
    };

    explicit ContactsModel(const SipService &service, QObject *parent = nullptr);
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
    struct Watched {
        int state = 0;
        QString text;
        bool canPickUp = false;
        bool operator==(const Watched &) const = default;
    };
    Watched watchedOf(const Contact &contact) const;
    // A watched line's change touches its row only.
    void followLines();

    const SipService &service;
    QList<Contact> rows;
    QList<Watched> lines; // per row
    int resets = 0;
};
