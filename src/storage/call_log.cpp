/*
 * Keeps the call history and the phone book in one SQLite file and searches both. Each operation
 * that needs the file packs its values into a job, hands it to the Database object's worker and
 * awaits the future, so the SQL runs there and not in the caller. open() must have succeeded
 * first; until then reads come back empty and writes do nothing. The opening job registers the
 * fold function on the connection before it migrates the schema, and the text searches depend on
 * that function. The damage record is shared: jobs on the worker fill it, and keptCopy() reads it
 * under its mutex.
 */
#include "call_log.h"

#include "app_paths.h"
#include "contacts_csv.h"
#include "database.h"
#include "search_fold.h"
#include "torvi_log.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QMutex>
#include <QSet>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

#include <qcoro/qcorofuture.h>
#include <sqlite3.h>

namespace {

// entryFromRow() reads these columns by position, so the order here and the indexes there must
// change together; a new column belongs at the end. The text stops after the table name so that
// each query of recent() can add its own WHERE and ORDER BY.
const QString selectEntries = QStringLiteral(
    "SELECT id, number, remote, incoming, answered, started_at, duration_sec, account_title, "
    "recording_path, end_code, turned_away, forwarded_to FROM call_log");
// The most calls recent() returns. Two of its queries apply it as an SQL LIMIT, the search by
// contact name applies it while collecting ids.
constexpr int recentLimit = 200;

// The table as it was before version 4. A new file gets the later columns from addTurnedAway() in
// the same migration, so a further column needs its own upgrade step to reach existing files too.
// AUTOINCREMENT keeps the id of a deleted call from being given out again.
void createCallLog(QSqlDatabase &db) {
    Database::exec(db, QStringLiteral("CREATE TABLE call_log ("
                                      "id INTEGER PRIMARY KEY AUTOINCREMENT, "
                                      "number TEXT NOT NULL, "
                                      "remote TEXT NOT NULL, "
                                      "incoming INTEGER NOT NULL, "
                                      "answered INTEGER NOT NULL, "
                                      "started_at INTEGER NOT NULL, "
                                      "duration_sec INTEGER NOT NULL, "
                                      "account_title TEXT, "
                                      "recording_path TEXT, "
                                      "end_code INTEGER)"));
    // Lets the newest-first list stop after its limit instead of sorting the whole table.
    Database::exec(
        db, QStringLiteral("CREATE INDEX idx_call_log_started ON call_log(started_at DESC)"));
}

// Version 4: an incoming call the phone turned away (do not disturb, or
// forwarded) says so, and where it was forwarded to. A file that an older
// program opened after this one carries the columns already.
void addTurnedAway(QSqlDatabase &db) {
    QSqlQuery columns = Database::exec(db, QStringLiteral("PRAGMA table_info(call_log)"));
    bool present = false;
    while (columns.next())
        present = present || columns.value(1).toString() == QLatin1String("turned_away");
    // Ends the read, so that no statement is still open on the table when it is altered.
    columns.finish();
    if (present)
        return;
    // SQLite adds a NOT NULL column only together with a default that is not NULL; the default is
    // also what the rows already stored get.
    Database::exec(db, QStringLiteral("ALTER TABLE call_log ADD COLUMN turned_away INTEGER NOT "
                                      "NULL DEFAULT 0"));
    Database::exec(db, QStringLiteral("ALTER TABLE call_log ADD COLUMN forwarded_to TEXT"));
}

// Already includes the watch column of version 3, which is why the migration adds that column only
// to files of version 2. number_norm holds Contact::normalize() of number, and whatever writes one
// must write the other: number lookups compare the normalised form only.
void createContacts(QSqlDatabase &db) {
    Database::exec(db, QStringLiteral("CREATE TABLE contacts ("
                                      "id INTEGER PRIMARY KEY AUTOINCREMENT, "
                                      "name TEXT NOT NULL, "
                                      "number TEXT NOT NULL, "
                                      "number_norm TEXT NOT NULL, "
                                      "note TEXT, "
                                      "watch INTEGER NOT NULL DEFAULT 0)"));
    // Serves the exact lookups by number. It is not unique, so several contacts may share a
    // number.
    Database::exec(db, QStringLiteral("CREATE INDEX idx_contacts_norm ON contacts(number_norm)"));
}

} // namespace

// What is known of damage to the open file; written on the worker, read on
// the UI thread.
struct CallLogRepository::Damage {
    // Set by open() before the job is queued and not changed afterwards, so it is read without the
    // lock.
    QString path;
    // Guards handled and copy.
    QMutex mutex;
    // Set at the first report of damage, so that later reports make no second copy.
    bool handled = false;
    // Where the copy lies. Empty while no damage is known, and also when copying failed.
    std::optional<QString> copy;
};

namespace {

// Runs on the worker, once per file: copies the damaged file and its
// write-ahead log aside as they are. Without a copy nothing more may be
// written into the file: the connection becomes read-only.
void keepDamagedFile(QSqlDatabase &db, CallLogRepository::Damage &damage) {
    // Held for the whole copying, so keptCopy() on another thread waits for the outcome instead of
    // seeing a half-finished one.
    const QMutexLocker lock(&damage.mutex);
    if (damage.handled)
        return;
    // Set before the copying starts, so a copy that fails is not tried again at the next report.
    damage.handled = true;
    // The time goes down to the millisecond because QFile::copy refuses to overwrite: each copy
    // needs a name of its own.
    const QString where =
        damage.path + QStringLiteral(".unreadable-") +
        QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMddHHmmsszzz"));
    // The log can hold committed pages that are not yet in the main file, so the main file alone
    // could lack the latest calls. A missing log has size 0 and is skipped like an empty one. The
    // copy keeps the "-wal" ending because SQLite looks for the log under the database's name plus
    // that ending.
    const QString wal = damage.path + QStringLiteral("-wal");
    bool copied = QFile::copy(damage.path, where);
    if (copied && QFileInfo(wal).size() > 0)
        copied = QFile::copy(wal, where + QStringLiteral("-wal"));
    if (copied) {
        damage.copy = QDir::toNativeSeparators(where);
        torviLog(QStringLiteral("[Torvi] call log: %1 is damaged; copied as it was to %2")
                     .arg(damage.path, where));
        return;
    }
    // A main file whose log could not be copied is an incomplete copy, so it does not stay behind.
    QFile::remove(where);
    QSqlQuery(db).exec(QStringLiteral("PRAGMA query_only = ON"));
    torviLog(QStringLiteral("[Torvi] call log: %1 is damaged and could not be copied aside; "
                            "nothing more is written into it")
                 .arg(damage.path));
}

// Whether SQLite finds every page of the file whole. Reads only.
bool pagesAreWhole(QSqlDatabase &db) {
    try {
        QSqlQuery check = Database::exec(db, QStringLiteral("PRAGMA quick_check"));
        // A whole file gives exactly one row, "ok"; otherwise the rows describe the problems
        // found. Hence the second next() has to fail.
        const bool whole =
            check.next() && check.value(0).toString() == QLatin1String("ok") && !check.next();
        check.finish();
        return whole;
    } catch (const DatabaseError &e) {
        // Damage that stops the check itself is an answer too. Other errors say nothing about the
        // pages and go on to the caller, which ends the opening.
        if (e.damaged)
            return false;
        throw;
    }
}

// torvi_fold(text): the text folded as searches compare it (search_fold.h),
// so that a search folds the stored side as it folds the typed one. NULL
// stays NULL; a number or a blob is read as text.
void foldText(sqlite3_context *context, int, sqlite3_value **values) {
    // LIKE on NULL is not true, so an empty column simply does not match.
    if (sqlite3_value_type(values[0]) == SQLITE_NULL) {
        sqlite3_result_null(context);
        return;
    }
    // The text is asked for before its size: this call may convert the value, and only then does
    // sqlite3_value_bytes() give the length of the converted text.
    const auto *text = reinterpret_cast<const char *>(sqlite3_value_text(values[0]));
    const int size = sqlite3_value_bytes(values[0]);
    const QByteArray folded = foldForSearch(QString::fromUtf8(text, size)).toUtf8();
    // SQLITE_TRANSIENT makes SQLite take its own copy of the bytes, which is needed because folded
    // is gone when this function returns.
    sqlite3_result_text(context, folded.constData(), int(folded.size()), SQLITE_TRANSIENT);
}

// A function of this kind belongs to the connection and is not stored in the file, so it has to be
// added at every opening and before the first search.
void addFoldFunction(QSqlDatabase &db) {
    // Qt hands out the driver's own handle inside a QVariant. The type name is compared before the
    // cast, so a driver with another kind of handle ends in the error below and not in a wrong
    // pointer.
    const QVariant handle = db.driver()->handle();
    sqlite3 *connection = handle.isValid() && qstrcmp(handle.typeName(), "sqlite3*") == 0
                              ? *static_cast<sqlite3 *const *>(handle.constData())
                              : nullptr;
    // SQLITE_DETERMINISTIC promises SQLite the same result for the same text, so foldForSearch()
    // must depend on its argument alone.
    if (!connection ||
        sqlite3_create_function_v2(connection, "torvi_fold", 1,
                                   SQLITE_UTF8 | SQLITE_DETERMINISTIC | SQLITE_INNOCUOUS, nullptr,
                                   foldText, nullptr, nullptr, nullptr) != SQLITE_OK) {
        // Closed here because openAndMigrate() calls this function before its own try block, which
        // closes the connection for later failures.
        db.close();
        throw DatabaseError(std::string("torvi_fold: the search function could not be added"));
    }
}

// Runs on the worker: opens the file and brings the schema to version 4. The
// version is read before anything is written, so a file that is not a
// database fails here untouched; so are the pages, and a damaged file is
// copied aside before the first write.
void openAndMigrate(QSqlDatabase &db, const QString &path, CallLogRepository::Damage &damage) {
    // SQLite creates a missing file but not the folders above it.
    if (!QDir().mkpath(QFileInfo(path).absolutePath()))
        throw DatabaseError(QStringLiteral("%1: klasör oluşturulamadı")
                                .arg(QFileInfo(path).absolutePath())
                                .toStdString());
    db.setDatabaseName(path);
    if (!db.open())
        throw DatabaseError(db.lastError().text().toStdString());
    addFoldFunction(db);
    try {
        QSqlQuery version = Database::exec(db, QStringLiteral("PRAGMA user_version"));
        // A file that has just been created reports 0, so 0 stands for "no tables yet".
        const int stored = version.next() ? version.value(0).toInt() : 0;
        version.finish();
        // A file at version 0 has no history to save, so the check, whose time grows with the
        // file, is left out for it.
        if (stored != 0 && !pagesAreWhole(db))
            keepDamagedFile(db, damage);
        // A history row must survive the program being killed right after a
        // call; WAL with NORMAL sync keeps every committed row without a
        // flush per statement.
        Database::exec(db, QStringLiteral("PRAGMA journal_mode=WAL"));
        Database::exec(db, QStringLiteral("PRAGMA synchronous=NORMAL"));
        if (stored != CallLogRepository::schemaVersion) {
            // All schema steps and the new version number go into one transaction. If the program
            // ends halfway, the file still has its old number with its old tables, and the next
            // start repeats the whole migration.
            if (!db.transaction())
                throw DatabaseError(db.lastError().text().toStdString());
            try {
                // The steps follow the stored version. From 0: both tables, then the version 4
                // columns. From 1: contacts, then those columns. From 2: the watch column, then
                // those columns. From 3: only those columns.
                if (stored == 0)
                    createCallLog(db);
                if (stored < 2)
                    createContacts(db);
                // Version 3: a contact can be watched (its line's state shown).
                if (stored == 2)
                    Database::exec(db, QStringLiteral("ALTER TABLE contacts ADD COLUMN watch "
                                                      "INTEGER NOT NULL DEFAULT 0"));
                if (stored < 4)
                    addTurnedAway(db);
                // A newer schema than ours is left as it is; only the number
                // is written, as it always was.
                Database::exec(db, QStringLiteral("PRAGMA user_version = %1")
                                       .arg(CallLogRepository::schemaVersion));
                if (!db.commit())
                    throw DatabaseError(db.lastError().text().toStdString());
            } catch (...) {
                db.rollback();
                throw;
            }
        }
        // Outside the version test above, so a file already at the current version gets the index
        // as well. The test uses the number read at the start, not the one just written, and so
        // still recognises a newer file.
        if (stored <= CallLogRepository::schemaVersion) {
            // Counting missed calls reads only the received, unanswered rows.
            Database::exec(db, QStringLiteral("CREATE INDEX IF NOT EXISTS idx_call_log_missed ON "
                                              "call_log(started_at) WHERE incoming = 1 AND "
                                              "answered = 0"));
        }
    } catch (...) {
        // A failed opening leaves no open connection behind; the error reaches open() through the
        // job's future.
        db.close();
        throw;
    }
}

} // namespace

CallLogRepository::CallLogRepository() = default;
CallLogRepository::~CallLogRepository() = default;

QString CallLogRepository::defaultPath() {
    return QDir::toNativeSeparators(
        QDir(AppPaths::appSupportDir()).filePath(QStringLiteral("torvi.db")));
}

// Opens the given file, or the default one for an empty path. Once a file is open a further call
// does nothing, even with another path; close() has to come first.
QCoro::Task<> CallLogRepository::open(QString path) {
    if (db)
        co_return;
    if (path.isEmpty())
        path = defaultPath();
    // Stays local until the job has succeeded. After a failure db is still empty, so the other
    // methods keep treating the repository as closed and open() can be called again.
    auto database = std::make_unique<Database>();
    // Shared by the damage handler, the opening job and later this object, so it lives until the
    // last of them lets go.
    auto found = std::make_shared<Damage>();
    found->path = path;
    // Set before the first job is queued, so the handler is already in place for the opening
    // itself.
    database->onDamage([found](QSqlDatabase &c) { keepDamagedFile(c, *found); });
    QFuture<void> opening =
        database->run<void>([path, found](QSqlDatabase &c) { openAndMigrate(c, path, *found); });
    co_await opening; // rethrows a failure of the job
    damage = found;
    db = std::move(database);
}

// Empty when no file was opened, when no damage is known, or when the copy could not be made.
// close() keeps the record, so the answer is still there after closing.
std::optional<QString> CallLogRepository::keptCopy() const {
    if (!damage)
        return std::nullopt;
    const QMutexLocker lock(&damage->mutex);
    return damage->copy;
}

// Afterwards the other operations behave as before open(), and open() may be called again.
QCoro::Task<> CallLogRepository::close() {
    // The database finishes its queued jobs before it goes.
    db.reset();
    co_return;
}

// Gives the eleven values in the order of the column list in insert(). The id is left out because
// SQLite assigns it, so position 0 here is position 1 in entryFromRow(). Times are stored as
// milliseconds since the epoch, and a missing recording or forwarding target as a typed null
// QVariant, which is bound as SQL NULL.
QVariantList CallLogRepository::toRow(const CallLogEntry &e) {
    return {e.number,
            e.remote,
            e.incoming ? 1 : 0,
            e.answered ? 1 : 0,
            e.startedAt.toMSecsSinceEpoch(),
            e.durationSec,
            e.accountTitle,
            e.recordingPath ? QVariant(*e.recordingPath) : QVariant(QMetaType(QMetaType::QString)),
            e.endCode,
            static_cast<int>(e.turnedAway),
            e.forwardedTo.isEmpty() ? QVariant(QMetaType(QMetaType::QString))
                                    : QVariant(e.forwardedTo)};
}

// The counterpart of toRow(); the indexes follow selectEntries. NULL columns become empty strings,
// no recording path or an end code of 0.
CallLogEntry CallLogRepository::entryFromRow(const QSqlQuery &row) {
    CallLogEntry e;
    e.id = row.value(0).toLongLong();
    e.number = row.value(1).toString();
    e.remote = row.value(2).toString();
    e.incoming = row.value(3).toLongLong() == 1;
    e.answered = row.value(4).toLongLong() == 1;
    e.startedAt = QDateTime::fromMSecsSinceEpoch(row.value(5).toLongLong()).toLocalTime();
    e.durationSec = row.value(6).toInt();
    e.accountTitle = row.value(7).isNull() ? QString() : row.value(7).toString();
    if (!row.value(8).isNull())
        e.recordingPath = row.value(8).toString();
    e.endCode = row.value(9).isNull() ? 0 : row.value(9).toInt();
    // Only the two values known here are cast. Any other number leaves turnedAway at its default,
    // so no invalid enum value gets into the program.
    const int turned = row.value(10).toInt();
    if (turned == static_cast<int>(TurnedAway::doNotDisturb) ||
        turned == static_cast<int>(TurnedAway::forwarded))
        e.turnedAway = static_cast<TurnedAway>(turned);
    e.forwardedTo = row.value(11).isNull() ? QString() : row.value(11).toString();
    return e;
}

// Expects id, name, number, note and watch in this order, as contacts() and findByNumber() select
// them.
Contact CallLogRepository::contactFromRow(const QSqlQuery &row) {
    Contact c;
    c.id = row.value(0).toLongLong();
    c.name = row.value(1).toString();
    c.number = row.value(2).toString();
    c.note = row.value(3).isNull() ? QString() : row.value(3).toString();
    c.watch = row.value(4).toInt() != 0;
    return c;
}

// Newest calls first. Without a query it is a plain limited list. With one, a call matches by its
// own number or remote text, or because its normalised number belongs to a contact whose name
// matches: a search for "ali" also finds a call that shows nothing but the number stored under
// Ali. That last way is costly and is taken only when some contact name matches.
QCoro::Task<QList<CallLogEntry>> CallLogRepository::recent(std::optional<QString> query) {
    if (!db)
        co_return {};
    QFuture<QList<CallLogEntry>> reading = db->run<QList<CallLogEntry>>([query](QSqlDatabase &c) {
        QList<CallLogEntry> rows;
        if (!query || query->isEmpty()) {
            QSqlQuery q = Database::exec(
                c, selectEntries +
                       QStringLiteral(" ORDER BY started_at DESC LIMIT %1").arg(recentLimit));
            while (q.next())
                rows.append(entryFromRow(q));
            return rows;
        }
        // Folded here just as torvi_fold() folds the columns, so both sides of the LIKE are in the
        // same form.
        const QString pattern = QStringLiteral("%") + foldForSearch(*query) + QStringLiteral("%");
        // Without a contact whose name matches, the texts alone decide.
        QSqlQuery anyName = Database::exec(
            c,
            QStringLiteral(
                "SELECT 1 FROM contacts WHERE torvi_fold(name) LIKE ? AND number_norm <> '' "
                "LIMIT 1"),
            {pattern});
        // Contacts with an empty normalised number were left out of the query, since they could
        // not be tied to a call.
        const bool nameMatches = anyName.next();
        anyName.finish();
        if (!nameMatches) {
            QSqlQuery q = Database::exec(
                c,
                selectEntries +
                    QStringLiteral(
                        " WHERE torvi_fold(number) LIKE ? OR torvi_fold(remote) LIKE ? ORDER BY "
                        "started_at DESC LIMIT %1")
                        .arg(recentLimit),
                {pattern, pattern});
            while (q.next())
                rows.append(entryFromRow(q));
            return rows;
        }
        // SQL cannot normalise a number as the phone book does, so every
        // call is read, newest first: its id, its number normalised, and
        // whether its own texts match. The work grows with the history, not
        // with the phone book.
        struct Seen {
            qint64 id;
            QString number;
            bool matches;
        };
        QList<Seen> calls;
        QSet<QString> numbers;
        QSqlQuery all = Database::exec(
            c,
            QStringLiteral(
                "SELECT id, number, (torvi_fold(number) LIKE ? OR torvi_fold(remote) LIKE ?) "
                "FROM call_log "
                "ORDER BY started_at DESC"),
            {pattern, pattern});
        while (all.next()) {
            Seen seen{all.value(0).toLongLong(), Contact::normalize(all.value(1).toString()),
                      all.value(2).toLongLong() == 1};
            // A call that matches by its own texts needs no lookup, and the set asks for a number
            // only once however often it was called. Leaving out empty numbers also keeps calls
            // without a usable number from matching a contact.
            if (!seen.matches && !seen.number.isEmpty())
                numbers.insert(seen.number);
            calls.append(std::move(seen));
        }
        all.finish();
        // Which of those numbers a contact whose name matches has: a lookup
        // in the phone book's number index for each.
        QJsonArray asked;
        for (const QString &number : std::as_const(numbers))
            asked.append(number);
        // All the numbers travel as one JSON text in a single parameter, so SQLite's limit on
        // bound values does not restrict how many there are.
        QSqlQuery named = Database::exec(
            c,
            QStringLiteral("SELECT DISTINCT number_norm FROM contacts WHERE number_norm IN "
                           "(SELECT value FROM json_each(?)) AND torvi_fold(name) LIKE ?"),
            {QString::fromUtf8(QJsonDocument(asked).toJson(QJsonDocument::Compact)), pattern});
        QSet<QString> ofNamed;
        while (named.next())
            ofNamed.insert(named.value(0).toString());
        named.finish();
        QJsonArray kept;
        for (const Seen &seen : std::as_const(calls)) {
            // The calls are in newest-first order, so stopping here keeps the latest ones: of 250
            // matches, the newest 200 remain.
            if (kept.size() == recentLimit)
                break;
            if (seen.matches || ofNamed.contains(seen.number))
                kept.append(seen.id);
        }
        if (kept.isEmpty())
            return rows;
        // Only now are the full rows read, for 200 ids at most. IN says nothing about order, so
        // the sorting is asked for again.
        QSqlQuery q = Database::exec(
            c,
            selectEntries + QStringLiteral(" WHERE id IN (SELECT value FROM json_each(?)) ORDER "
                                           "BY started_at DESC"),
            {QString::fromUtf8(QJsonDocument(kept).toJson(QJsonDocument::Compact))});
        while (q.next())
            rows.append(entryFromRow(q));
        return rows;
    });
    co_return co_await reading;
}

// Counts received, unanswered calls that began after since, in milliseconds since the epoch like
// the column. A call that began exactly at since is not counted.
QCoro::Task<int> CallLogRepository::missedCount(qint64 since) {
    if (!db)
        co_return 0;
    QFuture<int> counting = db->run<int>([since](QSqlDatabase &c) {
        // The two fixed conditions repeat those of the partial index idx_call_log_missed; SQLite
        // can use that index only as long as the query implies them.
        QSqlQuery q = Database::exec(c,
                                     QStringLiteral("SELECT COUNT(*) c FROM call_log WHERE "
                                                    "incoming = 1 AND answered = 0 AND "
                                                    "started_at > ?"),
                                     {since});
        return q.next() && !q.value(0).isNull() ? q.value(0).toInt() : 0;
    });
    co_return co_await counting;
}

// Returns the id SQLite gave the new row, or -1 when no file is open. An id already in entry is
// ignored.
QCoro::Task<qint64> CallLogRepository::insert(CallLogEntry entry) {
    if (!db)
        co_return -1;
    const QVariantList row = toRow(entry);
    QFuture<qint64> inserting = db->run<qint64>([row](QSqlDatabase &c) {
        QSqlQuery q = Database::exec(
            c,
            QStringLiteral("INSERT INTO call_log (number, remote, incoming, answered, started_at, "
                           "duration_sec, account_title, recording_path, end_code, turned_away, "
                           "forwarded_to) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
            row);
        return q.lastInsertId().toLongLong();
    });
    co_return co_await inserting;
}

// An id that does not exist deletes nothing and is no error. Only the row goes; a recording it
// names is not touched here.
QCoro::Task<> CallLogRepository::remove(qint64 id) {
    if (!db)
        co_return;
    QFuture<void> removing = db->run<void>([id](QSqlDatabase &c) {
        Database::exec(c, QStringLiteral("DELETE FROM call_log WHERE id = ?"), {id});
    });
    co_await removing;
}

// The phone book stays. New calls go on with higher ids, as AUTOINCREMENT does not start over when
// the table is emptied.
QCoro::Task<> CallLogRepository::clear() {
    if (!db)
        co_return;
    QFuture<void> clearing = db->run<void>(
        [](QSqlDatabase &c) { Database::exec(c, QStringLiteral("DELETE FROM call_log")); });
    co_await clearing;
}

// Sorted by name without regard to the case of ASCII letters. A query is looked for in the names
// and, when something is left of it after normalising, in the numbers as well.
QCoro::Task<QList<Contact>> CallLogRepository::contacts(std::optional<QString> query) {
    if (!db)
        co_return {};
    QFuture<QList<Contact>> reading = db->run<QList<Contact>>([query](QSqlDatabase &c) {
        const QString select = QStringLiteral("SELECT id, name, number, note, watch FROM contacts");
        const QString order = QStringLiteral(" ORDER BY name COLLATE NOCASE ASC");
        QSqlQuery q;
        if (!query || query->trimmed().isEmpty()) {
            q = Database::exec(c, select + order);
        } else {
            const QString n = Contact::normalize(*query);
            const QString namePattern =
                QStringLiteral("%") + foldForSearch(*query) + QStringLiteral("%");
            // With an empty n the number pattern would be "%%", which matches every contact; a
            // search for a plain name would then return the whole phone book.
            if (!n.isEmpty())
                q = Database::exec(
                    c,
                    select +
                        QStringLiteral(" WHERE torvi_fold(name) LIKE ? OR number_norm LIKE ?") +
                        order,
                    {namePattern, QStringLiteral("%") + n + QStringLiteral("%")});
            else
                q = Database::exec(
                    c, select + QStringLiteral(" WHERE torvi_fold(name) LIKE ?") + order,
                    {namePattern});
        }
        QList<Contact> rows;
        while (q.next())
            rows.append(contactFromRow(q));
        return rows;
    });
    co_return co_await reading;
}

// The id decides: without one the contact is inserted and its new id returned, with one that row
// is overwritten. If the row no longer exists, the update changes nothing and the same id is still
// returned. The normalised number is computed afresh either way, so it cannot drift from the
// number.
QCoro::Task<qint64> CallLogRepository::upsertContact(Contact contact) {
    if (!db)
        co_return -1;
    QFuture<qint64> storing = db->run<qint64>([contact](QSqlDatabase &c) -> qint64 {
        const QVariantList values = {contact.name, contact.number,
                                     Contact::normalize(contact.number), contact.note,
                                     contact.watch ? 1 : 0};
        if (!contact.id) {
            QSqlQuery q = Database::exec(
                c,
                QStringLiteral("INSERT INTO contacts (name, number, number_norm, note, watch) "
                               "VALUES (?, ?, ?, ?, ?)"),
                values);
            return q.lastInsertId().toLongLong();
        }
        // The id is appended to the values because its placeholder is the last one in the
        // statement.
        Database::exec(c,
                       QStringLiteral("UPDATE contacts SET name = ?, number = ?, number_norm = ?, "
                                      "note = ?, watch = ? WHERE id = ?"),
                       values + QVariantList{*contact.id});
        return *contact.id;
    });
    co_return co_await storing;
}

QCoro::Task<> CallLogRepository::deleteContact(qint64 id) {
    if (!db)
        co_return;
    QFuture<void> removing = db->run<void>([id](QSqlDatabase &c) {
        Database::exec(c, QStringLiteral("DELETE FROM contacts WHERE id = ?"), {id});
    });
    co_await removing;
}

// A number that normalises to nothing finds nobody; it would otherwise match contacts stored
// without a usable number. When several contacts share the number, any one of them may be
// returned.
QCoro::Task<std::optional<Contact>> CallLogRepository::findByNumber(QString number) {
    const QString n = Contact::normalize(number);
    if (!db || n.isEmpty())
        co_return std::nullopt;
    QFuture<std::optional<Contact>> finding =
        db->run<std::optional<Contact>>([n](QSqlDatabase &c) -> std::optional<Contact> {
            QSqlQuery q = Database::exec(c,
                                         QStringLiteral("SELECT id, name, number, note, watch FROM "
                                                        "contacts WHERE number_norm = ? LIMIT 1"),
                                         {n});
            if (!q.next())
                return std::nullopt;
            return contactFromRow(q);
        });
    co_return co_await finding;
}

namespace {

// One statement prepared once and run with new values each time.
class Prepared {
public:
    // A statement that cannot be prepared throws at once, so an existing object is ready to run.
    Prepared(QSqlDatabase &db, const QString &sql) : sql(sql), query(db) {
        if (!query.prepare(sql))
            fail();
    }
    // Binds by position from 0, so the values must be as many as the placeholders and in their
    // order. The reference returned is to the one query inside this object: read the result and
    // finish it before the next run().
    QSqlQuery &run(const QVariantList &values) {
        for (qsizetype i = 0; i < values.size(); ++i)
            query.bindValue(int(i), values.at(i));
        if (!query.exec())
            fail();
        return query;
    }

private:
    [[noreturn]] void fail() const { throw DatabaseError(sql, query.lastError()); }
    QString sql;
    QSqlQuery query;
};

} // namespace

// Stores the contacts of a CSV text in a single transaction, which spares a commit for each row. A
// row whose normalised number is already known updates that contact. Earlier rows of the same text
// count too: of three rows, two with the same number, all three are stored but two contacts
// result, and the later row wins. Database errors are reported in the result's error and not
// thrown.
QCoro::Task<ContactsCsvImport>
CallLogRepository::importContactsCsv(QString text, std::function<void(int, int)> progress) {
    if (!db)
        co_return {};
    QFuture<ContactsCsvImport> importing = db->run<ContactsCsvImport>(
        [text = std::move(text), progress = std::move(progress)](QSqlDatabase &c) {
            // For 12000 rows, progress is called at 5000 and at 10000; the end shows only in the
            // result. The calls come from the worker's thread, not from the caller's.
            constexpr int progressStep = 5000;
            ContactsCsvImport out;
            const QList<Contact> rows = contactsFromCsv(text, &out.skipped);
            out.read = int(rows.size());
            if (rows.isEmpty())
                return out;
            if (!c.transaction()) {
                out.error = c.lastError().text();
                return out;
            }
            // The three statements exist only inside this block, so they are released before the
            // commit below, after an error as well.
            try {
                Prepared find(
                    c, QStringLiteral("SELECT id FROM contacts WHERE number_norm = ? LIMIT 1"));
                Prepared insert(c, QStringLiteral("INSERT INTO contacts (name, number, "
                                                  "number_norm, note) VALUES (?, ?, ?, ?)"));
                // watch is not among the columns, so a contact that is being watched stays so
                // after an import.
                Prepared update(c, QStringLiteral("UPDATE contacts SET name = ?, number = ?, "
                                                  "number_norm = ?, note = ? WHERE id = ?"));
                for (const Contact &row : rows) {
                    const QString normalized = Contact::normalize(row.number);
                    std::optional<qint64> id;
                    // Rows without a usable number are always inserted. Looked up by an empty
                    // number, they would overwrite one another.
                    if (!normalized.isEmpty()) {
                        QSqlQuery &found = find.run({normalized});
                        if (found.next())
                            id = found.value(0).toLongLong();
                        // Ends the lookup before the same table is written to.
                        found.finish();
                    }
                    const QVariantList values = {row.name, row.number, normalized, row.note};
                    if (id)
                        update.run(values + QVariantList{*id});
                    else
                        insert.run(values);
                    // Counted only after the write went through. If the seventh row fails, stored
                    // is 6, the loop ends, and those six rows are still committed below.
                    ++out.stored;
                    if (progress && out.stored % progressStep == 0)
                        progress(out.stored, out.read);
                }
            } catch (const DatabaseError &e) {
                out.error = QString::fromUtf8(e.what());
            }
            // What was written before a refusal stays. A disk that is full
            // may have undone the whole transaction already; then nothing
            // was stored.
            if (!c.commit()) {
                // An error from the loop came first and is kept; the failed commit may only be its
                // consequence.
                if (!out.error)
                    out.error = c.lastError().text();
                c.rollback();
                out.stored = 0;
            }
            return out;
        });
    co_return co_await importing;
}
