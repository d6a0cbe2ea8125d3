#pragma once

#include "call_log_entry.h"
#include "contact.h"
#include "contact_book.h"

#include <QHash>
#include <QList>
#include <QString>

#include <optional>

// The telephony service's call history and phone book as the screens see them.
struct ServiceHistory {
    QList<CallLogEntry> history; // newest first
    int missedCount = 0;
    qint64 missedSeenAt = 0;              // ms since the epoch
    QList<Contact> contacts;              // by name; filtered after a search
    QHash<QString, QString> contactNames; // normalised number -> name
    std::optional<double> importProgress;
    // The whole phone book as last read, current when no write happened
    // since; searches are answered from it.
    ContactBook book;
    bool bookCurrent = false;
    bool namesOfBook = false;     // contactNames was made from `book`
    quint64 bookWrites = 0;       // writes begun so far
    quint64 contactsRequests = 0; // refreshContacts calls so far
};
