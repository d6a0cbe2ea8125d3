#pragma once
// The whole phone book in memory, as the database last gave it, so that a
// search or its clearing needs no trip to the disk.

#include "contact.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

class ContactBook {
public:
    ContactBook() = default;
    // entries: every contact, in the database's order (by name, case
    // ignored).
    explicit ContactBook(QList<Contact> entries);

    const QList<Contact> &entries() const { return all; }
    // Normalised number -> name, a later entry replacing an earlier one.
    QHash<QString, QString> names() const;
    // What CallLogRepository::contacts(query) gives for the same rows, in the
    // same order: every entry for a query that is blank, otherwise the
    // entries whose folded name (search_fold.h) is LIKE "%query%", the query
    // folded too, or, when the query has digits,
    // whose normalised number is LIKE "%normalize(query)%".
    QList<Contact> search(const QString &query) const;

private:
    QList<Contact> all;
    QStringList normalized; // of each entry's number
    QStringList folded;     // each entry's name folded for searching
};
