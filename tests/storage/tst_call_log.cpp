// The history and phone-book store against real SQLite files in a temporary
// folder: schema creation and upgrade, queries, what happens to a damaged
// file, and a row that must survive the process being killed.
#include "call_log.h"
#include "test_support.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTest>

#include <csignal>
#include <cstdio>

namespace {

// Builds a row from the four values the tests vary; every other field keeps the default of
// CallLogEntry. The remote text is made from the number, so "5551234" gives "<sip:5551234@pbx>",
// and a search for part of the number can match in either field.
CallLogEntry entry(const QString &number, bool incoming, bool answered, qint64 startedMs) {
    CallLogEntry e;
    e.number = number;
    e.remote = QStringLiteral("<sip:%1@pbx>").arg(number);
    e.incoming = incoming;
    e.answered = answered;
    e.startedAt = QDateTime::fromMSecsSinceEpoch(startedMs);
    return e;
}

QByteArray fileHash(const QString &path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256);
}

// The failure of an open, as text; empty when it opened. (Waiting on a task
// that throws would never return, so the exception is caught in here.)
QCoro::Task<QString> openFailure(CallLogRepository &repo, QString path) {
    // A failure of the awaited task is thrown again at the co_await, so the await has to stand
    // inside the try. The path is taken by value and lives in the coroutine's own frame, while
    // repo is only a reference and must outlive the task.
    try {
        co_await repo.open(path);
    } catch (const std::exception &e) {
        co_return QString::fromUtf8(e.what());
    }
    co_return QString();
}

// Run as a child: store one row, say so, then wait to be killed.
int childInsert(const QString &path) {
    // The loop below never ends, so the repository is never closed or destroyed: what the parent
    // finds later can only be what insert had already handed over when its task finished.
    CallLogRepository repo;
    QCoro::waitFor(repo.open(path));
    const qint64 id = QCoro::waitFor(repo.insert(entry("5551234", true, false, 1000)));
    std::printf("inserted %lld\n", static_cast<long long>(id));
    // Output to a pipe is buffered in blocks; without the flush the parent would see no "inserted"
    // and would wait until its ten seconds ran out.
    std::fflush(stdout);
    for (;;)
        QTest::qWait(1000);
}

// Stores the entry; false when the write failed (the task does not throw).
QCoro::Task<bool> inserted(CallLogRepository &repo, CallLogEntry e) {
    try {
        // The row id is dropped here. A repository that is not open gives -1 without throwing, so
        // true means only that nothing was thrown.
        co_await repo.insert(e);
    } catch (const std::exception &) {
        co_return false;
    }
    co_return true;
}

QByteArray fileBytes(const QString &path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Overwrites the root page of a table with bytes that are no b-tree page:
// the file still opens and says its version, reading that table fails.
QString damageTable(const QString &path, const QString &table) {
    int root = 0;
    int pageSize = 0;
    {
        // A named connection keeps clear of the default one. The braces end the lives of db and
        // the query before removeDatabase, which needs every handle to the connection gone.
        QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "damage");
        db.setDatabaseName(path);
        if (!db.open())
            return db.lastError().text();
        QSqlQuery q(db);
        if (q.exec("PRAGMA page_size") && q.next())
            pageSize = q.value(0).toInt();
        q.prepare("SELECT rootpage FROM sqlite_master WHERE type = 'table' AND name = ?");
        q.addBindValue(table);
        if (q.exec() && q.next())
            root = q.value(0).toInt();
        q.finish();
        db.close();
    }
    QSqlDatabase::removeDatabase("damage");
    // Page 1 holds the file header and the schema table, so damage there would stop the file from
    // opening at all; a root of 0 means the table was not found.
    if (root < 2 || pageSize <= 0)
        return QStringLiteral("no page for %1").arg(table);
    QFile f(path);
    // Page n starts at (n - 1) * pageSize: with pages of 4096 bytes, root 3 covers bytes 8192 to
    // 12287. ReadWrite keeps the rest of the file, where WriteOnly alone would empty it. The first
    // byte of a b-tree page is its type, 2, 5, 10 or 13, so a page filled with 7 is rejected when
    // it is read.
    if (!f.open(QIODevice::ReadWrite) || !f.seek(qint64(root - 1) * pageSize) ||
        f.write(QByteArray(pageSize, '\x07')) != pageSize)
        return f.errorString();
    return {};
}

} // namespace

// Runs the store against separate database files under one temporary folder. Tests drive the
// asynchronous repository by waiting for each task in turn, so one operation has finished before
// the next one starts. They either open the shared repo or build a local repository, and the
// upgrade and damage tests first prepare the file by other means, with plain SQL or raw bytes.
class TestCallLog : public QObject {
    Q_OBJECT

private:
    // Declared first so that it is destroyed last: members go in reverse order, and repo must let
    // go of its file before the folder's owner goes.
    ThrowawayHome home;
    QString dbPath;
    std::unique_ptr<CallLogRepository> repo;

    // Names must differ between tests, and between data rows, because a name used twice would open
    // the earlier file with its rows still in it. The folder is not made here, so open has to
    // create the missing folder itself.
    void openFresh(const QString &name) {
        dbPath = home.path() + "/" + name + "/torvi.db";
        repo = std::make_unique<CallLogRepository>();
        QCoro::waitFor(repo->open(dbPath));
        QVERIFY(repo->isOpen());
    }

private slots:
    // Qt Test calls this after every test function and every data row, also after a failed one, so
    // the next openFresh starts without an open file.
    void cleanup() { repo.reset(); }

    void defaultFileIsInTheApplicationFolder() {
        QCOMPARE(CallLogRepository::defaultPath(),
                 QDir::toNativeSeparators(home.path() + "/data/Halvora/Torvi/torvi.db"));
        CallLogRepository r;
        QCoro::waitFor(r.open());
        QVERIFY(QFileInfo::exists(CallLogRepository::defaultPath()));
    }

    // Before any open, each call must still finish: reads come back empty or 0, and writes that
    // return an id give -1, which no stored row can have because SQLite numbers an AUTOINCREMENT
    // column from 1.
    void notOpenGivesEmptyResults() {
        CallLogRepository r;
        QVERIFY(QCoro::waitFor(r.recent()).isEmpty());
        QCOMPARE(QCoro::waitFor(r.missedCount(0)), 0);
        QCOMPARE(QCoro::waitFor(r.insert(entry("1", true, false, 1))), qint64(-1));
        QCOMPARE(QCoro::waitFor(r.upsertContact(Contact{})), qint64(-1));
        QVERIFY(QCoro::waitFor(r.contacts()).isEmpty());
        QVERIFY(!QCoro::waitFor(r.findByNumber("123")));
        QCoro::waitFor(r.remove(1));
        QCoro::waitFor(r.clear());
        QCoro::waitFor(r.deleteContact(1));
    }

    void rowsRoundTrip() {
        openFresh("roundtrip");
        // The time ends in 123 ms to show that milliseconds are stored and not cut to seconds.
        CallLogEntry e = entry("+905321112233", false, true, 1765790000123);
        e.durationSec = 59;
        e.accountTitle = "Ofis";
        e.recordingPath = "/k/giden.wav";
        e.endCode = 200;
        const qint64 id = QCoro::waitFor(repo->insert(e));
        QVERIFY(id > 0);
        // Inserted second but started 123 ms earlier, so the order below can only come from the
        // start time, not from the row id.
        QCoro::waitFor(repo->insert(entry("1002", true, false, 1765790000000)));
        const QList<CallLogEntry> rows = QCoro::waitFor(repo->recent());
        QCOMPARE(rows.size(), 2);
        const CallLogEntry &r = rows[0]; // newest first
        QCOMPARE(r.id, id);
        QCOMPARE(r.number, e.number);
        QCOMPARE(r.remote, e.remote);
        QVERIFY(!r.incoming && r.answered);
        QCOMPARE(r.startedAt.toMSecsSinceEpoch(), qint64(1765790000123));
        QCOMPARE(r.startedAt.timeSpec(), Qt::LocalTime);
        QCOMPARE(r.durationSec, 59);
        QCOMPARE(r.accountTitle, QStringLiteral("Ofis"));
        QCOMPARE(r.recordingPath, QStringLiteral("/k/giden.wav"));
        QCOMPARE(r.endCode, 200);
        QVERIFY(!rows[1].recordingPath); // NULL stays none
        QCOMPARE(rows[1].endCode, 0);
    }

    // A missed call is incoming and not answered, so of the four rows only "1" and "4" can count;
    // the limits 0, 5000 and 5001 then give 2, 1 and 0, because a call that started exactly at the
    // limit is left out.
    void missedCountIsStrictlyAfter() {
        openFresh("missed");
        QCoro::waitFor(repo->insert(entry("1", true, false, 5000)));  // missed
        QCoro::waitFor(repo->insert(entry("2", true, true, 6000)));   // answered
        QCoro::waitFor(repo->insert(entry("3", false, false, 7000))); // placed
        QCoro::waitFor(repo->insert(entry("4", true, false, 5001)));  // missed
        QCOMPARE(QCoro::waitFor(repo->missedCount(0)), 2);
        QCOMPARE(QCoro::waitFor(repo->missedCount(5000)), 1);
        QCOMPARE(QCoro::waitFor(repo->missedCount(5001)), 0);
    }

    void newest200AndLikeSearch() {
        openFresh("many");
        // Numbers 1000 to 1200, started at 0 to 200 ms. With the two rows below there are 203, and
        // the limit of 200 drops 1000, 1001 and 1002.
        for (int i = 0; i < 201; ++i)
            QCoro::waitFor(repo->insert(entry(QString::number(1000 + i), false, false, i)));
        QCoro::waitFor(repo->insert(entry("5_5", true, false, 500)));
        QCoro::waitFor(repo->insert(entry("ABC", true, false, 501)));
        const QList<CallLogEntry> rows = QCoro::waitFor(repo->recent());
        QCOMPARE(rows.size(), 200);
        QCOMPARE(rows.first().number, QStringLiteral("ABC"));
        QCOMPARE(rows.last().number, QStringLiteral("1003")); // the three oldest fall off

        auto numbers = [this](const QString &q) {
            QStringList out;
            for (const CallLogEntry &e : QCoro::waitFor(repo->recent(q)))
                out.append(e.number);
            return out;
        };
        QCOMPARE(numbers("abc"), QStringList{"ABC"}); // ASCII case does not matter
        QCOMPARE(numbers("5_5").size(), 1);           // "_" is any one character...
        // The search above would find its one row even if "_" were taken literally; this one tells
        // the two apart, since no stored number contains the text 10_9.
        const QStringList tens = numbers("10_9");
        QCOMPARE(tens.size(), 10); // 1009, 1019 ... 1099
        for (const QString &n : tens)
            QVERIFY(n.startsWith("10") && n.endsWith("9"));
        QCOMPARE(numbers("A%C"), QStringList{"ABC"}); // ...and "%" any run
        QCOMPARE(QCoro::waitFor(repo->recent(QString())).size(), 200);
    }

    // The history search also finds the calls of the contacts whose name
    // matches, by their numbers however either side wrote them. Names match
    // as in the phone book's search: LIKE over the letters folded for
    // Turkish and German readers (i, ı, I and İ are one letter, ß is ss).
    void historySearchByContactName_data() {
        // The expected numbers stand newest first. The fixture's calls start one millisecond apart
        // in list order, so "ayşe" gives 1002, the fourth call, before 1001, the second.
        QTest::addColumn<QString>("query");
        QTest::addColumn<QStringList>("numbers");
        QTest::newRow("two contacts share a name part") << "ayşe" << QStringList{"1002", "1001"};
        QTest::newRow("surname") << "Kaya" << QStringList{"1001"};
        QTest::newRow("İ finds İ") << "İlker" << QStringList{"+905321112233"};
        QTest::newRow("i finds İ and i") << "ilk" << QStringList{"0212 555 00 00", "+905321112233"};
        QTest::newRow("i and I are one letter") << "işık" << QStringList{"05330001122"};
        QTest::newRow("ı finds I") << "ışık" << QStringList{"05330001122"};
        QTest::newRow("ş finds Ş") << "şule" << QStringList{"5559999"};
        QTest::newRow("ß and ss are one") << "STRASSE" << QStringList{"1001"};
        QTest::newRow("ü and Ü are one") << "MÜLLER" << QStringList{"1001"};
        QTest::newRow("wildcards stay, on folded letters") << "i_ık" << QStringList{"05330001122"};
        QTest::newRow("dotless ı inside a name") << "yıl" << QStringList{"+905321112233"};
        QTest::newRow("a name that matches nobody") << "Nobody" << QStringList{};
        QTest::newRow("a contact never called") << "Zehra" << QStringList{};
        QTest::newRow("number part") << "532" << QStringList{"+905321112233"};
        QTest::newRow("number part, digits of a stored number")
            << "555 00" << QStringList{"0212 555 00 00"};
        QTest::newRow("remote text")
            << "pbx>" << QStringList{"5559999",        "05330001122", "1002",
                                     "0212 555 00 00", "1001",        "+905321112233"};
    }

    void historySearchByContactName() {
        QFETCH(QString, query);
        QFETCH(QStringList, numbers);
        // The body runs once for each data row; the counter gives every run its own file,
        // by-name-1, by-name-2 and so on.
        static int fixture = 0;
        openFresh(QStringLiteral("by-name-%1").arg(++fixture));
        // Book and calls write the same numbers differently: "+90 532 111 22 33" here is
        // "+905321112233" below, while "02125550000" here is "0212 555 00 00" below. Matching the
        // raw texts would miss both, so each side has to be normalised.
        const QList<Contact> book{
            {std::nullopt, "İlker Yılmaz", "+90 532 111 22 33", ""},
            {std::nullopt, "ilknur", "02125550000", ""},
            {std::nullopt, "Işık Ada", "0533 000 11 22", ""},
            {std::nullopt, "Ayşe Kaya Straße müller", "1001", ""},
            {std::nullopt, "Şule", "5559999", ""},
            {std::nullopt, "Ayşe Demir", "1002", ""},
            {std::nullopt, "Zehra", "7777", ""},
        };
        for (const Contact &c : book)
            QCoro::waitFor(repo->upsertContact(c));
        const QStringList calls{"+905321112233", "1001",        "0212 555 00 00",
                                "1002",          "05330001122", "5559999"};
        for (qsizetype i = 0; i < calls.size(); ++i)
            QCoro::waitFor(repo->insert(entry(calls[i], i % 2 == 0, true, 1000 + i)));
        QStringList got;
        for (const CallLogEntry &e : QCoro::waitFor(repo->recent(query)))
            got.append(e.number);
        QCOMPARE(got, numbers);
    }

    void clearKeepsContacts() {
        openFresh("clear");
        QCoro::waitFor(repo->insert(entry("1", true, false, 1)));
        QCoro::waitFor(repo->upsertContact(Contact{std::nullopt, "Ali", "0532", ""}));
        QCoro::waitFor(repo->clear());
        QVERIFY(QCoro::waitFor(repo->recent()).isEmpty());
        QCOMPARE(QCoro::waitFor(repo->contacts()).size(), 1);
    }

    void contactSearches_data() {
        QTest::addColumn<QString>("query");
        QTest::addColumn<QStringList>("names");
        // Sorted without regard to ASCII case, so "ahmet" comes before "Ayşe"; "Ş" is outside
        // ASCII and comes after "Z".
        const QStringList all{"ahmet", "Ayşe", "GROSSMANN Ärzte", "Zeynep (iş)", "Şule İnce"};
        QTest::newRow("everything") << "" << all;
        // Blanks alone count as no query, yet a query with other text is not trimmed: " ahmet"
        // further down finds nothing because no name holds that leading blank.
        QTest::newRow("blank is everything") << "   " << all;
        QTest::newRow("letters any ASCII case") << "AH" << QStringList{"ahmet"};
        QTest::newRow("digits match numbers") << "532" << QStringList{"Ayşe"};
        // The brackets are dropped for the number search, which leaves 212 to be found in 0212 555
        // 00 00. The row after this has no digits, and its brackets match in the name.
        QTest::newRow("bracketed digits") << "(212)" << QStringList{"ahmet"};
        QTest::newRow("bracket text in names") << "(iş)" << QStringList{"Zeynep (iş)"};
        QTest::newRow("untrimmed") << " ahmet" << QStringList{};
        QTest::newRow("tr lower ş finds Ş") << "şule" << QStringList{"Şule İnce"};
        QTest::newRow("tr upper finds lower") << "AYŞE" << QStringList{"Ayşe"};
        QTest::newRow("tr i finds İ") << "ince" << QStringList{"Şule İnce"};
        QTest::newRow("tr İ finds i") << "İŞ" << QStringList{"Zeynep (iş)"};
        QTest::newRow("de ß finds SS") << "großm" << QStringList{"GROSSMANN Ärzte"};
        QTest::newRow("de ä finds Ä") << "ärzte" << QStringList{"GROSSMANN Ärzte"};
        QTest::newRow("wildcard kept") << "a_met" << QStringList{"ahmet"};
    }

    void contactSearches() {
        QFETCH(QString, query);
        QFETCH(QStringList, names);
        {
            openFresh(QStringLiteral("contacts-%1").arg(QTest::currentDataTag()));
            QCoro::waitFor(repo->upsertContact({std::nullopt, "Zeynep (iş)", "+49 30 1234", ""}));
            QCoro::waitFor(repo->upsertContact({std::nullopt, "Ayşe", "+90 (532) 111-22-33", "x"}));
            QCoro::waitFor(repo->upsertContact({std::nullopt, "ahmet", "0212 555 00 00", ""}));
            QCoro::waitFor(repo->upsertContact({std::nullopt, "Şule İnce", "7001", ""}));
            QCoro::waitFor(repo->upsertContact({std::nullopt, "GROSSMANN Ärzte", "7002", ""}));
        }
        QStringList got;
        for (const Contact &c : QCoro::waitFor(repo->contacts(query)))
            got.append(c.name);
        QCOMPARE(got, names);
    }

    void contactUpsertAndFind() {
        openFresh("upsert");
        // Without an id the contact is added and its new id returned; with the id, as further
        // down, the same row is rewritten and the same id comes back.
        const qint64 id =
            QCoro::waitFor(repo->upsertContact({std::nullopt, "Ali", "+90 532 111 22 33", "n"}));
        QVERIFY(id > 0);
        auto found = QCoro::waitFor(repo->findByNumber("+905321112233"));
        QVERIFY(found);
        QCOMPARE(found->id, id);
        QCOMPARE(found->note, QStringLiteral("n"));
        QVERIFY(!QCoro::waitFor(repo->findByNumber("905321112233"))); // no plus: another number
        QVERIFY(!QCoro::waitFor(repo->findByNumber("Bilinmeyen")));
        QCOMPARE(QCoro::waitFor(repo->upsertContact({id, "Ali Veli", "+90 532 111 22 33", ""})),
                 id);
        QCOMPARE(QCoro::waitFor(repo->contacts()).first().name, QStringLiteral("Ali Veli"));
        QCoro::waitFor(repo->deleteContact(id));
        QVERIFY(QCoro::waitFor(repo->contacts()).isEmpty());
    }

    void version1FileIsUpgradedKeepingRows() {
        const QString path = home.path() + "/v1/torvi.db";
        QDir().mkpath(home.path() + "/v1");
        {
            // A file as the first version wrote it: call_log only, version 1.
            QSqlDatabase old = QSqlDatabase::addDatabase("QSQLITE", "v1");
            old.setDatabaseName(path);
            QVERIFY(old.open());
            QSqlQuery q(old);
            QVERIFY(q.exec("CREATE TABLE call_log (id INTEGER PRIMARY KEY AUTOINCREMENT, number "
                           "TEXT NOT NULL, remote TEXT NOT NULL, incoming INTEGER NOT NULL, "
                           "answered INTEGER NOT NULL, started_at INTEGER NOT NULL, duration_sec "
                           "INTEGER NOT NULL, account_title TEXT, recording_path TEXT, end_code "
                           "INTEGER)"));
            QVERIFY(q.exec("CREATE INDEX idx_call_log_started ON call_log(started_at DESC)"));
            for (int i = 0; i < 3; ++i)
                QVERIFY(q.exec(QStringLiteral("INSERT INTO call_log (number, remote, incoming, "
                                              "answered, started_at, duration_sec) VALUES ('%1', "
                                              "'r', 1, 0, %2, 0)")
                                   .arg(100 + i)
                                   .arg(1000 + i)));
            // user_version is a number in the file header that SQLite itself leaves to the
            // program; here it marks the file as version 1.
            QVERIFY(q.exec("PRAGMA user_version = 1"));
            q.finish();
            old.close();
        }
        QSqlDatabase::removeDatabase("v1");

        repo = std::make_unique<CallLogRepository>();
        QCoro::waitFor(repo->open(path));
        QCOMPARE(QCoro::waitFor(repo->recent()).size(), 3);
        QVERIFY(QCoro::waitFor(repo->upsertContact({std::nullopt, "A", "1", ""})) > 0);
        // The file is let go before a plain connection looks at what was really written.
        repo.reset();

        QSqlDatabase check = QSqlDatabase::addDatabase("QSQLITE", "check");
        check.setDatabaseName(path);
        QVERIFY(check.open());
        QSqlQuery q(check);
        QVERIFY(q.exec("PRAGMA user_version") && q.next());
        QCOMPARE(q.value(0).toInt(), 4);
        QVERIFY(q.exec("SELECT name FROM sqlite_master WHERE name = 'idx_contacts_norm'") &&
                q.next());
        q.finish();
        check.close();
        // check lives until the end of the function, so its handle is emptied here, before the
        // connection is removed.
        check = QSqlDatabase();
        QSqlDatabase::removeDatabase("check");
    }

    // Rows written before calls could be turned away read as plain rows, and a
    // turned-away row keeps its marking; a file that this version wrote and an
    // older one then opened (its number set back to 3, the columns already
    // there) opens as well.
    void turnedAwayMarkingAndUpgrade_data() {
        QTest::addColumn<bool>("columnsThere");
        QTest::newRow("version 3 file") << false;
        QTest::newRow("version 4 file an older program opened") << true;
    }

    void turnedAwayMarkingAndUpgrade() {
        QFETCH(bool, columnsThere);
        const QString folder = home.path() + "/v3-" + QTest::currentDataTag();
        const QString path = folder + "/torvi.db";
        QDir().mkpath(folder);
        {
            QSqlDatabase old = QSqlDatabase::addDatabase("QSQLITE", "v3");
            old.setDatabaseName(path);
            QVERIFY(old.open());
            QSqlQuery q(old);
            QVERIFY(q.exec("CREATE TABLE call_log (id INTEGER PRIMARY KEY AUTOINCREMENT, number "
                           "TEXT NOT NULL, remote TEXT NOT NULL, incoming INTEGER NOT NULL, "
                           "answered INTEGER NOT NULL, started_at INTEGER NOT NULL, duration_sec "
                           "INTEGER NOT NULL, account_title TEXT, recording_path TEXT, end_code "
                           "INTEGER)"));
            QVERIFY(q.exec("CREATE TABLE contacts (id INTEGER PRIMARY KEY AUTOINCREMENT, name "
                           "TEXT NOT NULL, number TEXT NOT NULL, number_norm TEXT NOT NULL, note "
                           "TEXT, watch INTEGER NOT NULL DEFAULT 0)"));
            // SQLite has no ADD COLUMN IF NOT EXISTS and refuses a column that is already there,
            // so for this file the upgrade from 3 has to look before it adds.
            if (columnsThere) {
                QVERIFY(q.exec("ALTER TABLE call_log ADD COLUMN turned_away INTEGER NOT NULL "
                               "DEFAULT 0"));
                QVERIFY(q.exec("ALTER TABLE call_log ADD COLUMN forwarded_to TEXT"));
            }
            // turned_away and forwarded_to are not named, so where the columns exist they take 0
            // and NULL; these must read back as TurnedAway::no and an empty string.
            QVERIFY(q.exec("INSERT INTO call_log (number, remote, incoming, answered, "
                           "started_at, duration_sec, end_code) VALUES ('2001', 'r', 1, 0, 1000, "
                           "0, 487)"));
            QVERIFY(q.exec("PRAGMA user_version = 3"));
            q.finish();
            old.close();
        }
        QSqlDatabase::removeDatabase("v3");

        CallLogRepository r;
        QCOMPARE(QCoro::waitFor(openFailure(r, path)), QString());
        QList<CallLogEntry> rows = QCoro::waitFor(r.recent());
        QCOMPARE(rows.size(), 1);
        QCOMPARE(rows[0].turnedAway, TurnedAway::no);
        QCOMPARE(rows[0].forwardedTo, QString());
        QCOMPARE(rows[0].endCode, 487);

        CallLogEntry busy = entry("2002", true, false, 2000);
        busy.turnedAway = TurnedAway::doNotDisturb;
        busy.endCode = 486;
        CallLogEntry sent = entry("2003", true, false, 3000);
        sent.turnedAway = TurnedAway::forwarded;
        sent.forwardedTo = "sip:2009@pbx";
        QVERIFY(QCoro::waitFor(inserted(r, busy)));
        QVERIFY(QCoro::waitFor(inserted(r, sent)));
        rows = QCoro::waitFor(r.recent());
        QCOMPARE(rows.size(), 3);
        QCOMPARE(rows[0].number, QStringLiteral("2003"));
        QCOMPARE(rows[0].turnedAway, TurnedAway::forwarded);
        QCOMPARE(rows[0].forwardedTo, QStringLiteral("sip:2009@pbx"));
        QCOMPARE(rows[1].turnedAway, TurnedAway::doNotDisturb);
        QCOMPARE(rows[1].forwardedTo, QString());
        QCOMPARE(rows[2].turnedAway, TurnedAway::no);
        QCoro::waitFor(r.close());
    }

    void damagedFileIsReportedAndLeftAlone() {
        const QString path = home.path() + "/damaged/torvi.db";
        QDir().mkpath(home.path() + "/damaged");
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        QByteArray garbage;
        // A fixed pattern that starts with 11, 84, 157, and so lacks the header text every SQLite
        // file begins with; the open then fails with "file is not a database".
        for (int i = 0; i < 8192; ++i)
            garbage.append(char((i * 73 + 11) % 251));
        f.write(garbage);
        f.close();
        const QByteArray before = fileHash(path);

        CallLogRepository r;
        const QString failure = QCoro::waitFor(openFailure(r, path));
        QVERIFY2(failure.contains("not a database"), qPrintable(failure));
        QVERIFY(!r.isOpen());
        QCOMPARE(fileHash(path), before);
        QCOMPARE(QFileInfo(path).size(), qint64(8192));
        QVERIFY(QCoro::waitFor(r.recent()).isEmpty());
    }

    // A file whose pages are damaged still opens; before anything is
    // written into it, it is copied aside as it was, and the copy stays as
    // it was while the program goes on writing into the file.
    void damagedPagesAreCopiedAsideBeforeAnyWrite_data() {
        QTest::addColumn<QString>("table");
        QTest::newRow("phone book pages") << "contacts";
        QTest::newRow("history pages") << "call_log";
        QTest::newRow("nothing damaged") << "";
    }

    void damagedPagesAreCopiedAsideBeforeAnyWrite() {
        QFETCH(QString, table);
        const QString folder = home.path() + "/pages-" + QTest::currentDataTag();
        const QString path = folder + "/torvi.db";
        {
            CallLogRepository r;
            QCoro::waitFor(r.open(path));
            for (int i = 0; i < 400; ++i) {
                QCoro::waitFor(r.insert(entry(QString::number(5550000 + i), true, false, i)));
                QCoro::waitFor(r.upsertContact(
                    {std::nullopt, QStringLiteral("Kişi %1").arg(i), QString::number(i), ""}));
            }
            QCoro::waitFor(r.close());
        }
        // With no write-ahead log left beside it, the file alone holds all rows; otherwise
        // damageTable and the bytes read below would miss whatever was still in the log.
        QVERIFY(!QFile::exists(path + "-wal"));
        if (!table.isEmpty())
            QCOMPARE(damageTable(path, table), QString());
        // Read after the damage and before the second open, since this is the state the copy has
        // to keep.
        const QByteArray asFound = fileBytes(path);

        CallLogRepository r;
        QCOMPARE(QCoro::waitFor(openFailure(r, path)), QString());
        // The results are ignored: with damaged history pages these inserts may fail, and the test
        // is about the copy, not about the rows.
        QCoro::waitFor(inserted(r, entry("5559999", true, false, 9999)));
        QCoro::waitFor(inserted(r, entry("5559998", true, false, 9998)));
        const std::optional<QString> kept = r.keptCopy();
        QCoro::waitFor(r.close());

        const QStringList copies =
            QDir(folder).entryList({"torvi.db.unreadable-*"}, QDir::Files, QDir::Name);
        if (table.isEmpty()) {
            QCOMPARE(copies, QStringList());
            QCOMPARE(kept, std::nullopt);
            return;
        }
        // One copy although two rows were written: the second write must not make another from the
        // changed file.
        QCOMPARE(copies.size(), 1);
        QCOMPARE(kept, std::optional(QDir::toNativeSeparators(folder + "/" + copies.first())));
        QCOMPARE(fileBytes(folder + "/" + copies.first()), asFound);
    }

    void rowSurvivesTheProcessBeingKilled() {
        const QString path = home.path() + "/killed/torvi.db";
        QProcess child;
        // Starts this same program again; main sees the argument and runs childInsert instead of
        // the tests.
        child.start(QCoreApplication::applicationFilePath(), {"--child-insert", path});
        QVERIFY(child.waitForStarted());
        QByteArray said;
        // The expression is evaluated anew on each try, so output that arrives in pieces is
        // gathered in said until the word is whole. The kill after it thus comes when the insert
        // has finished.
        QTRY_VERIFY2_WITH_TIMEOUT((said += child.readAllStandardOutput()).contains("inserted"),
                                  qPrintable(said + child.readAllStandardError()), 10000);
        ::kill(pid_t(child.processId()), SIGKILL);
        QVERIFY(child.waitForFinished());
        // SIGKILL cannot be handled, so no destructor or flush ran in the child; a normal exit
        // here would mean that it ended by itself.
        QCOMPARE(child.exitStatus(), QProcess::CrashExit);

        repo = std::make_unique<CallLogRepository>();
        QCoro::waitFor(repo->open(path));
        const QList<CallLogEntry> rows = QCoro::waitFor(repo->recent());
        QCOMPARE(rows.size(), 1);
        QCOMPARE(rows[0].number, QStringLiteral("5551234"));
    }
};

int main(int argc, char *argv[]) {
    QCoreApplication app(argc, argv);
    // Decided before Qt Test sees the arguments, as it would refuse the unknown option. The child
    // builds no TestCallLog and uses the path its parent gave it.
    if (argc == 3 && QByteArray(argv[1]) == "--child-insert") {
        AppPaths::applyIdentity();
        return childInsert(QString::fromLocal8Bit(argv[2]));
    }
    TestCallLog test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_call_log.moc"
