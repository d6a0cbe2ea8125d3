#pragma once

#include "call_log_entry.h"
#include "contact.h"
#include "contacts_csv.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QVariantMap>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

class Database;
class QSqlQuery;

// What a CSV import read and wrote.
struct ContactsCsvImport {
    int read = 0;   // entries in the text
    int stored = 0; // entries written, kept even when a later write failed
    // Records of the text that the phone book does not take, by reason.
    CsvSkipped skipped;
    // Why writing stopped before the end: the database's own words.
    std::optional<QString> error;
};

// The history and phone-book store: one SQLite file, torvi.db, in the
// per-user application-support folder, schema version 4. Every operation runs
// on the database's own worker thread. Before open and after close, reads
// give empty results and writes are dropped.
class CallLogRepository {
public:
    CallLogRepository();
    ~CallLogRepository();

    static constexpr int schemaVersion = 4;

    // Opens (creating folder, file and schema as needed) the file at path, by
    // default torvi.db in the application-support folder. Throws
    // std::runtime_error with the reason when it cannot; the file is then
    // left exactly as it was.
    //
    // A file that opens but whose pages are damaged (found when it is
    // opened, or by any statement later) is copied aside as it was, with its
    // write-ahead log, before anything more is written into it:
    // "torvi.db.unreadable-<UTC time>" beside it. The program goes on using
    // the file as far as it can.
    QCoro::Task<> open(QString path = QString());
    // Where the damaged file was copied, once it was.
    std::optional<QString> keptCopy() const;
    QCoro::Task<> close();
    bool isOpen() const { return db != nullptr; }
    static QString defaultPath();

    // Newest first, at most 200. A query matches number or remote with LIKE,
    // and also the rows whose number (normalised) is that of a contact whose
    // name matches it with LIKE, as the phone book's search does.
    QCoro::Task<QList<CallLogEntry>> recent(std::optional<QString> query = std::nullopt);
    // Received calls never connected that started strictly after since (ms).
    QCoro::Task<int> missedCount(qint64 since);
    // The new row id, -1 when not open.
    QCoro::Task<qint64> insert(CallLogEntry entry);
    QCoro::Task<> remove(qint64 id);
    // Empties the history; the phone book stays.
    QCoro::Task<> clear();

    // Ordered by name regardless of case. A query with digits also matches
    // the normalised numbers.
    QCoro::Task<QList<Contact>> contacts(std::optional<QString> query = std::nullopt);
    // Inserts (no id) or updates; the row id, -1 when not open.
    QCoro::Task<qint64> upsertContact(Contact contact);
    QCoro::Task<> deleteContact(qint64 id);
    QCoro::Task<std::optional<Contact>> findByNumber(QString number);
    // Reads the entries of a CSV text (see contactsFromCsv) and writes them in
    // file order, each replacing the contact with its normalised number or
    // added, as one transaction on the database's thread. The first refused
    // write ends it; the entries before it stay. progress(written, read) is
    // called on the database's thread every few thousand entries. Not open:
    // nothing read, nothing written, no error.
    QCoro::Task<ContactsCsvImport> importContactsCsv(QString text,
                                                     std::function<void(int, int)> progress = {});

    static QVariantList toRow(const CallLogEntry &entry);
    static CallLogEntry entryFromRow(const QSqlQuery &row);
    static Contact contactFromRow(const QSqlQuery &row);

    // What is known of damage to the file (the copy, once made).
    struct Damage;

private:
    std::unique_ptr<Database> db;
    std::shared_ptr<Damage> damage;
};
