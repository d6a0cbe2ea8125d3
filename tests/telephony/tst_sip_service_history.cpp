// The service's history and phone book over a real database file: the row a
// finished call leaves, missed-call counting, and the CSV exchange.
#include "service_access.h"
#include "service_fixture.h"
#include "test_support.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTest>

#include <algorithm>
#include <memory>
#include <vector>

// Drives the service against a scripted engine and a database in a temporary home, then compares
// the calls, history and contacts it holds in memory with what was pushed, stored or imported.
// Each test gets its own home, service and registered line, so rows do not carry over. Calls on
// the service return tasks that QCoro::waitFor blocks on; a row written because of an engine event
// has no task to wait for, so those checks poll with QTRY_COMPARE after the events are drained.
// Tests that simulate a restart or change the file from outside replace the service and must call
// openHistory again before they look at its lists.
class TestSipServiceHistory : public QObject, private ServiceFixture {
    Q_OBJECT

private:
    // Must outlive the service. The service sits in the base class, which C++ destroys after this
    // member, so cleanup releases the two explicitly in the right order.
    std::unique_ptr<ThrowawayHome> home;

private slots:
    void initTestCase() { loadBinding(); }

    // Runs before every test function and again for every data row. The home comes first so that
    // the service starts inside it, and the history is opened before the line starts so that a
    // call can leave a row from the beginning.
    void init() {
        home = std::make_unique<ThrowawayHome>();
        service = std::make_unique<SipService>();
        QCoro::waitFor(service->openHistory());
        QVERIFY(service->lastError().isEmpty());
        SipAccount line = standardLine();
        // This label is what calls and history rows later report as accountTitle.
        line.label = "Ofis";
        QVERIFY(startWithLine(line));
    }

    void cleanup() {
        // The service goes first, while the directory holding its files still exists.
        service.reset();
        home.reset();
    }

    // Neither call connects, so both rows must be unanswered with duration 0. History is newest
    // first: the incoming call ends second and is therefore entry 0, the placed one entry 1.
    void finishedCallsLeaveTheirRows() {
        // Placed, never answered: busy.
        fake->setResult("torvi_make_call", 1);
        service->makeCall("0 532 111");
        fake->pushEvent(EventType::callState, 1, CallState::disconnected, 486, 0, "Busy Here");
        // Received and rejected.
        pushIncoming(2, "\"Ayşe\" <sip:+905321112233@pbx>");
        fake->pushEvent(EventType::callState, 2, CallState::disconnected, 603, 0, "Decline");
        WAIT_FOR_DRAIN();
        // Draining handles the engine events, but the rows arrive later from the asynchronous
        // write, so the size is polled before the entries are taken by reference.
        QTRY_COMPARE(service->history().size(), 2);
        const CallLogEntry &rejected = service->history()[0];
        const CallLogEntry &placed = service->history()[1];
        // A placed call keeps the text as it was dialled, spaces included, while the incoming one
        // below gets its number cut out of the SIP address and keeps the full address in remote.
        QCOMPARE(placed.number, QStringLiteral("0 532 111"));
        QVERIFY(!placed.incoming && !placed.answered);
        QCOMPARE(placed.durationSec, 0);
        QCOMPARE(placed.endCode, 486);
        QCOMPARE(placed.accountTitle, QStringLiteral("Ofis"));
        QCOMPARE(rejected.number, QStringLiteral("+905321112233"));
        QVERIFY(rejected.incoming && !rejected.answered);
        QCOMPARE(rejected.remote, QStringLiteral("\"Ayşe\" <sip:+905321112233@pbx>"));
        QTRY_COMPARE(service->missedCount(), 1); // only the received one counts

        // Seen: the count drops and the time is stored; seen again, nothing changes.
        QSignalSpy changed(service.get(), &SipService::changed);
        // The spy was created after the missed count had settled, so the single signal it sees
        // belongs to this call.
        service->markHistorySeen();
        QCOMPARE(service->missedCount(), 0);
        QCOMPARE(changed.count(), 1);
        // A key that was never stored reads as 0 and fails the check that follows.
        const qint64 seen =
            ServiceAccess::preferences(*service).integer("missedSeenAt").value_or(0);
        QVERIFY(seen > 0);
        service->markHistorySeen();
        QCOMPARE(changed.count(), 1);

        // A new start reads the stored time: the old missed call stays seen.
        service = std::make_unique<SipService>();
        // The assignment has already destroyed the previous service, so everything compared below
        // was read back from disk and not left over in memory.
        QCoro::waitFor(service->openHistory());
        QCOMPARE(service->missedSeenAt(), seen);
        QCOMPARE(service->missedCount(), 0);
        QCOMPARE(service->history().size(), 2);
    }

    // A caller the engine gives no text for is kept as nothing, whatever the
    // language: the call, the row and the recording's name are the same in
    // each, and only what is drawn for the call is in the language.
    void unknownCallersAreStoredAsNothing_data() {
        QTest::addColumn<AppLang>("lang");
        QTest::addColumn<QString>("shown");
        QTest::newRow("tr") << AppLang::tr << "Bilinmeyen numara";
        QTest::newRow("en") << AppLang::en << "Unknown number";
        QTest::newRow("de") << AppLang::de << "Unbekannte Nummer";
    }

    // Runs once per language. Only the drawn label is compared with a translated text; the stored
    // fields and the start of the recording name have one expected value for all three rows.
    void unknownCallersAreStoredAsNothing() {
        QFETCH(AppLang, lang);
        QFETCH(QString, shown);
        service->setLanguage(lang);
        ServiceAccess::options(*service).recordDir = home->path() + "/kayit";
        pushIncoming(7, "");
        WAIT_FOR_DRAIN();
        QCOMPARE(service->calls().size(), 1);
        // A copy, because waiting for the recording path runs the event loop, during which the
        // service may change its list of calls.
        const ActiveCall call = service->calls()[0];
        QCOMPARE(call.remote, QString());
        QCOMPARE(service->labelForCall(call), shown);
        const QString path = QCoro::waitFor(service->buildRecordingPath(call));
        QVERIFY2(QFileInfo(path).fileName().startsWith("gelen_bilinmeyen_"), qPrintable(path));

        fake->pushEvent(EventType::callState, 7, CallState::disconnected, 487, 0, "");
        WAIT_FOR_DRAIN();
        QTRY_COMPARE(service->history().size(), 1);
        QCOMPARE(service->history()[0].number, QString());
        QCOMPARE(service->history()[0].remote, QString());
    }

    // The other party transfers us: the new call is listed on the same line
    // and takes the focus, the first one goes when the engine ends it, and
    // each leaves its own row. A new party that refuses leaves nothing listed
    // but its row, and the first call stays.
    void callsAskedForByTheOtherPartyAreListed() {
        // Call 1 is connected before the transfer, so when the new call appears the test can tell
        // a focus that moved from one that was simply the first to be set.
        fake->setResult("torvi_make_call", 1);
        service->makeCall("2001");
        confirm(1);
        // In a referredCall event the value after the state is the id of the call being
        // transferred, here 1, in the position where the callState events carry the end code. The
        // line id follows it.
        fake->pushEvent(EventType::referredCall, 2, CallState::calling, 1, lineId,
                        "<sip:3003@pbx>");
        WAIT_FOR_DRAIN();
        QCOMPARE(service->calls().size(), 2);
        // The focus moves while call 2 is still calling, before confirm(2) connects it, and ending
        // call 1 afterwards must not move it again.
        QCOMPARE(service->activeCallId(), std::optional<int>(2));
        QCOMPARE(service->callById(2)->accountTitle, QStringLiteral("Ofis"));
        QVERIFY(!service->callById(2)->incoming);
        confirm(2);
        fake->pushEvent(EventType::callState, 1, CallState::disconnected, 200, 0, "OK");
        WAIT_FOR_DRAIN();
        QCOMPARE(service->calls().size(), 1);
        QCOMPARE(service->activeCallId(), std::optional<int>(2));
        fake->pushEvent(EventType::callState, 2, CallState::disconnected, 200, 0, "OK");
        WAIT_FOR_DRAIN();
        QVERIFY(service->calls().isEmpty());
        QTRY_COMPARE(service->history().size(), 2);
        // Call 1 ended first, so the transferred call has the newest row and stands at index 0.
        QCOMPARE(service->history()[0].number, QStringLiteral("3003"));
        QVERIFY(service->history()[0].answered);

        fake->setResult("torvi_make_call", 4);
        service->makeCall("2001");
        confirm(4);
        fake->pushEvent(EventType::referredCall, 5, CallState::calling, 4, lineId,
                        "<sip:3004@pbx>");
        // The new call is announced and refused before the queue is drained, so the service meets
        // both events in one go. Call 5 must leave a row with 486 although it never connected, and
        // call 4 stays listed without a row of its own.
        fake->pushEvent(EventType::callState, 5, CallState::disconnected, 486, 0, "Busy Here");
        WAIT_FOR_DRAIN();
        QCOMPARE(service->calls().size(), 1);
        QCOMPARE(service->calls()[0].id, 4);
        QTRY_COMPARE(service->history().size(), 3);
        QCOMPARE(service->history()[0].endCode, 486);
    }

    // The two times are set so that mixing them up shows: the connection lies 59.9 s back and the
    // start only 30 s. Whole seconds from the connection give 59; rounding would give 60, and
    // counting from the start about 30.
    void durationCountsFromConnectionStartFromCreation() {
        const QDateTime now = QDateTime::currentDateTime();
        ActiveCall call;
        call.id = 7;
        call.incoming = true;
        call.remote = "<sip:1002@pbx>";
        call.startedAt = now.addSecs(-30);
        call.connectedAt = now.addMSecs(-59900);
        call.recordingPath = "/k/gelen.wav";
        QCoro::waitFor(service->recordHistory(call, 200));
        QCOMPARE(service->history().size(), 1);
        const CallLogEntry &e = service->history()[0];
        QCOMPARE(e.durationSec, 59);
        QVERIFY(e.answered);
        QCOMPARE(e.startedAt.toMSecsSinceEpoch(), call.startedAt.toMSecsSinceEpoch());
        QCOMPARE(e.recordingPath, QStringLiteral("/k/gelen.wav"));
        QCOMPARE(e.endCode, 200);
    }

    // The two calls are identical, so only their row ids tell them apart, and deleting one must
    // leave the other. The contact is there to show that clearing the history leaves the phone
    // book alone.
    void deleteAndClear() {
        ActiveCall call;
        call.remote = "1";
        QCoro::waitFor(service->recordHistory(call, 0));
        QCoro::waitFor(service->recordHistory(call, 0));
        QCoro::waitFor(service->upsertContact({std::nullopt, "Ali", "1", ""}));
        QCoro::waitFor(service->deleteHistoryEntry(*service->history()[0].id));
        QCOMPARE(service->history().size(), 1);
        QCoro::waitFor(service->clearHistory());
        QVERIFY(service->history().isEmpty());
        QCOMPARE(service->contacts().size(), 1);
    }

    void damagedDatabaseMeansNoHistoryThisRun() {
        // The service has to let go of the database before its file is replaced. The -wal and -shm
        // files go too, since SQLite would otherwise find a log beside a file it does not belong
        // to.
        service.reset();
        const QString path = CallLogRepository::defaultPath();
        QFile::remove(path);
        QFile::remove(path + "-wal");
        QFile::remove(path + "-shm");
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        // A SQLite file starts with a fixed header text, which this block lacks, so the file is
        // refused as not being a database.
        f.write(QByteArray(4096, '\x07'));
        f.close();
        service = std::make_unique<SipService>();
        QCoro::waitFor(service->openHistory());
        QVERIFY2(service->lastError().startsWith("Çağrı geçmişi açılamadı: "),
                 qPrintable(service->lastError()));
        ActiveCall call;
        call.remote = "1";
        QCoro::waitFor(service->recordHistory(call, 0)); // dropped, no crash, no message change
        QVERIFY(service->history().isEmpty());
        // The same size as before shows that neither the failed opening nor the dropped row
        // replaced the file with a new database.
        QCOMPARE(QFileInfo(path).size(), qint64(4096));
    }

    // Pages of the phone book damaged: the banner says where the file was
    // copied before anything was written into it, and the copy is the file
    // as it was found.
    void damagedPagesAreKeptAsideAndTheBannerSaysWhere() {
        // The names and numbers alone exceed 4096 bytes, so the table outgrows a single page and
        // its root page only leads to the pages with the entries.
        for (int i = 0; i < 300; ++i)
            QCoro::waitFor(service->upsertContact(
                {std::nullopt, QStringLiteral("Kişi %1").arg(i), QString::number(100000 + i), ""}));
        service.reset();
        const QString path = CallLogRepository::defaultPath();
        // With no log left, the main file holds everything. Otherwise SQLite could read a page
        // from the log and never see the damage written below.
        QVERIFY(!QFile::exists(path + "-wal"));
        int root = 0;
        {
            // The inner block destroys the query and the connection object before removeDatabase
            // is called, because Qt expects no object to use a connection when it is removed.
            QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "damageContacts");
            db.setDatabaseName(path);
            QVERIFY(db.open());
            QSqlQuery q(db);
            QVERIFY(q.exec("SELECT rootpage FROM sqlite_master WHERE name = 'contacts'") &&
                    q.next());
            root = q.value(0).toInt();
            q.finish();
            db.close();
        }
        QSqlDatabase::removeDatabase("damageContacts");
        // Page 1 holds the file header and the schema. Damaging it would stop the database from
        // opening at all, which is a different case; 0 would mean that no root was read.
        QVERIFY(root > 1);
        {
            QFile f(path);
            QVERIFY(f.open(QIODevice::ReadWrite));
            // SQLite counts pages from 1, so page 5 would start at 4 * 4096 = 16384. The offset is
            // right only while the database uses 4096-byte pages.
            QVERIFY(f.seek(qint64(root - 1) * 4096));
            QCOMPARE(f.write(QByteArray(4096, '\x07')), qint64(4096));
        }
        // Read after the damage and before the service starts, so this is the exact state that the
        // service finds.
        QFile original(path);
        QVERIFY(original.open(QIODevice::ReadOnly));
        const QByteArray asFound = original.readAll();
        original.close();

        service = std::make_unique<SipService>();
        QCoro::waitFor(service->openHistory());
        ActiveCall call;
        call.remote = "<sip:2001@pbx>";
        // Gives the service something to write after opening the damaged file. The copy must still
        // equal the bytes read earlier.
        QCoro::waitFor(service->recordHistory(call, 0));

        const QStringList copies =
            QDir(QFileInfo(path).path()).entryList({"torvi.db.unreadable-*"}, QDir::Files);
        // Exactly one copy: the opening and the later write must not each leave their own.
        QCOMPARE(copies.size(), 1);
        const QString copy = QDir(QFileInfo(path).path()).filePath(copies.first());
        QVERIFY2(service->lastError().contains(QDir::toNativeSeparators(copy)),
                 qPrintable(service->lastError()));
        QFile kept(copy);
        QVERIFY(kept.open(QIODevice::ReadOnly));
        QVERIFY(kept.readAll() == asFound);
    }

    // A database that opens but whose phone book cannot be read is an open
    // failure too: not a phone book that looks empty.
    void unreadablePhoneBookIsReported() {
        service.reset();
        {
            QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "breakContacts");
            db.setDatabaseName(CallLogRepository::defaultPath());
            QVERIFY(db.open());
            QSqlQuery q(db);
            // The file stays a valid database that SQLite opens normally, but it no longer has a
            // table under the name contacts.
            QVERIFY(q.exec("ALTER TABLE contacts RENAME TO contacts_elsewhere"));
        }
        QSqlDatabase::removeDatabase("breakContacts");
        service = std::make_unique<SipService>();
        QCoro::waitFor(service->openHistory());
        QVERIFY2(service->lastError().startsWith("Çağrı geçmişi açılamadı: "),
                 qPrintable(service->lastError()));
        QVERIFY(service->contacts().isEmpty());
    }

    void namesFollowThePhoneBook() {
        QCoro::waitFor(service->upsertContact({std::nullopt, "Ayşe", "+90 532 111 22 33", ""}));
        ActiveCall call;
        // Written without the spaces that the contact's number has. The name is still found, so
        // numbers are matched by their digits and not by their spelling.
        call.remote = "<sip:+905321112233@pbx>";
        QCOMPARE(service->labelForCall(call), QStringLiteral("Ayşe"));
        // A search narrows the list but not the names used elsewhere.
        QCoro::waitFor(service->refreshContacts(QStringLiteral("zzz")));
        QVERIFY(service->contacts().isEmpty());
        QCOMPARE(service->labelForCall(call), QStringLiteral("Ayşe"));
        // The search has emptied the visible list, so the id is looked up in the database. The
        // deletion goes through the service, which has to drop the name from its own map as well.
        QCoro::waitFor(service->deleteContact(
            *QCoro::waitFor(ServiceAccess::callLog(*service).findByNumber("+905321112233"))->id));
        QCOMPARE(service->labelForCall(call), QStringLiteral("+905321112233"));
    }

    // A comma, a quote or a line break puts a field in quotes, and quotes inside it are doubled.
    // Plain fields stay bare, and an empty note still leaves its comma at the end of the line.
    void exportWritesQuotedFields() {
        QCoro::waitFor(service->upsertContact({std::nullopt, "Veli, Ali", "0532", ""}));
        QCoro::waitFor(service->upsertContact({std::nullopt, "Zehra", "0212", "dedi ki \"ara\""}));
        QCoro::waitFor(service->upsertContact({std::nullopt, "Ömer", "0312", "ilk\nikinci"}));
        QCOMPARE(service->exportContactsCsv(), QStringLiteral("isim,numara,not\n"
                                                              "\"Veli, Ali\",0532,\n"
                                                              "Zehra,0212,\"dedi ki \"\"ara\"\"\"\n"
                                                              "Ömer,0312,\"ilk\nikinci\"\n"));
    }

    // Each row gives the file text, the number of entries stored and the whole book afterwards as
    // name|number|note. The book starts with the entry Eski that the test adds, so a case that
    // leaves it alone lists it again.
    void importCases_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("count");
        QTest::addColumn<QStringList>("result");
        QTest::newRow("empty file") << "" << 0 << QStringList{"Eski|+90 532 000|n"};
        QTest::newRow("header only") << "isim,numara,not\n"
                                     << 0 << QStringList{"Eski|+90 532 000|n"};
        QTest::newRow("header in any case, CRLF")
            << "NaMe,Number,Note\r\nAli,0212 1,x\r\n"
            << 1 << QStringList{"Ali|0212 1|x", "Eski|+90 532 000|n"};
        QTest::newRow("no header, CR only")
            << "Ali,0212 1\rBora,0312 2\r" << 2
            << QStringList{"Ali|0212 1|", "Bora|0312 2|", "Eski|+90 532 000|n"};
        // C has no number, so it is skipped and not counted. The fourth field of D is ignored,
        // leaving three stored entries.
        QTest::newRow("three good and one without number")
            << "ad,tel\nA,1\nB,2\nC,\nD,4,not,extra\n"
            << 3 << QStringList{"A|1|", "B|2|", "D|4|not", "Eski|+90 532 000|n"};
        // +90532000 matches the stored +90 532 000, so the entry is updated in place and no second
        // one appears. It takes the new spelling of the number, and the missing third field
        // empties the note.
        QTest::newRow("same number updates and clears the note")
            << "Yeni Ad, +90532000 \n"
            << 1 << QStringList{"Yeni Ad|+90532000|"};
        // Without a comma the whole line is one field, which leaves no number to store.
        QTest::newRow("semicolons are skipped") << "A;1;x\nB;2\n"
                                                << 0 << QStringList{"Eski|+90 532 000|n"};
        QTest::newRow("note with a line break is read whole")
            << "isim,numara,not\nÖmer,0312,\"ilk\nikinci\"\n"
            << 1 << QStringList{"Eski|+90 532 000|n", "Ömer|0312|ilk\nikinci"};
        // The note's second line carries Eski's number. Reading it as an entry of its own would
        // rename Eski, so Eski staying unchanged proves that the quoted field was kept together.
        QTest::newRow("second line of a note is no entry of its own")
            << "isim,numara,not\nÖmer,0312,\"ara\nYeni, +90532000\"\n"
            << 1 << QStringList{"Eski|+90 532 000|n", "Ömer|0312|ara\nYeni, +90532000"};
        QTest::newRow("trimmed fields") << "  Ali  ,  01  ,  n  \n"
                                        << 1 << QStringList{"Ali|01|n", "Eski|+90 532 000|n"};
    }

    void importCases() {
        QFETCH(QString, text);
        QFETCH(int, count);
        QFETCH(QStringList, result);
        QCoro::waitFor(service->upsertContact({std::nullopt, "Eski", "+90 532 000", "n"}));
        const ContactsImport done = QCoro::waitFor(service->importContactsCsv(text));
        QCOMPARE(done.stored, count);
        // Skipped lines lower the count but are no failure; that is set only when storing stops.
        QVERIFY(!done.failure);
        QCOMPARE(contactRows(service->contacts()), result);
    }

    // A phone book that refuses writes: the import reports what it stored
    // and why it stopped, and what was there before stays.
    void importIntoARefusingStore_data() {
        QTest::addColumn<QString>("refusal"); // "closed", or when writes fail
        QTest::addColumn<int>("stored");
        QTest::addColumn<QString>("failure");
        QTest::addColumn<QStringList>("result");
        QTest::newRow("store closed")
            << "closed" << 0 << "Rehber kaydedilemedi: veritabanı açık değil" << QStringList{};
        // The refusal is an SQL condition, and 1 is true for every write.
        QTest::newRow("every write refused")
            << "1" << 0 << "Rehber kaydedilemedi: " << QStringList{"Eski|+90 532 000|n"};
        // The book holds Eski, so A is written at a count of 1 and B at 2. The third entry meets a
        // count of 3 and is refused, although it would only update Eski. Two are stored, and Eski
        // keeps its name and note.
        QTest::newRow("disk full from the fourth entry")
            << "(SELECT count(*) FROM contacts) >= 3" << 2
            << "Rehber kaydedilemedi: " << QStringList{"A|1|", "B|2|", "Eski|+90 532 000|n"};
    }

    void importIntoARefusingStore() {
        QFETCH(QString, refusal);
        QFETCH(int, stored);
        QFETCH(QString, failure);
        QFETCH(QStringList, result);
        QCoro::waitFor(service->upsertContact({std::nullopt, "Eski", "+90 532 000", "n"}));
        // Stays empty when the store is closed. Otherwise it lives to the end of the test, so the
        // refusal is in force during the whole import.
        std::optional<RefusedContactWrites> refused;
        if (refusal == "closed") {
            QCoro::waitFor(ServiceAccess::callLog(*service).close());
        } else {
            refused.emplace(CallLogRepository::defaultPath(), refusal);
            QVERIFY2(refused->error.isEmpty(), qPrintable(refused->error));
        }
        const ContactsImport done = QCoro::waitFor(
            service->importContactsCsv("isim,numara,not\nA,1,\nB,2,\nYeni,+90532000,x\nC,3,\n"));
        QCOMPARE(done.stored, stored);
        QVERIFY(done.failure);
        QVERIFY2(done.failure->startsWith(failure), qPrintable(*done.failure));
        if (refusal == "closed")
            return; // a closed store shows no phone book at all
        // This is SQLite's own text for a full disk, so the reason must reach the user's message
        // and not just the general prefix.
        QVERIFY2(done.failure->contains("database or disk is full"), qPrintable(*done.failure));
        QCOMPARE(contactRows(service->contacts()), result);
    }

    // Searches are answered from the phone book in memory: typed fast, the
    // page ends with the answer to the last text, clearing shows the whole
    // book, and a contact written meanwhile is found by the next search.
    void searchesFollowTheBook() {
        QString csv;
        // The padded index makes every number different, for example 05320000123 for 123. Equal
        // numbers would be merged and the count would fall short of 5000.
        for (int i = 0; i < 5000; ++i)
            csv += QStringLiteral("Kişi %1,0532%2\n").arg(i).arg(i, 7, 10, QLatin1Char('0'));
        QCOMPARE(QCoro::waitFor(service->importContactsCsv(csv)).stored, 5000);
        // QCoro tasks start running when they are created, so all seven searches are under way
        // before the first is waited for. Waiting for each in turn would never let them overlap.
        std::vector<QCoro::Task<>> typing;
        for (const QString text : {"k", "ki", "kiş", "kişi", "kişi 1", "kişi 12", "kişi 123"})
            typing.push_back(service->refreshContacts(text));
        for (QCoro::Task<> &task : typing)
            QCoro::waitFor(std::move(task));
        // The database's own search serves as the reference, so the search in memory has to find
        // the same entries. It is polled because the answer to the last text may arrive late.
        QTRY_COMPARE(
            contactRows(service->contacts()),
            contactRows(QCoro::waitFor(ServiceAccess::callLog(*service).contacts("kişi 123"))));
        QCoro::waitFor(service->refreshContacts(QString()));
        QCOMPARE(service->contacts().size(), 5000);
        QCoro::waitFor(service->upsertContact({std::nullopt, "Yeni Kişi", "0212", ""}));
        QCoro::waitFor(service->refreshContacts(QStringLiteral("yeni")));
        QCOMPARE(contactRows(service->contacts()), QStringList{"Yeni Kişi|0212|"});
        QCOMPARE(service->contactNames().value("0212"), QStringLiteral("Yeni Kişi"));
        QCoro::waitFor(service->refreshContacts(QString()));
        QCOMPARE(service->contacts().size(), 5001);
    }

    // Every opening of the contacts page reads the book again. When the file
    // holds what is shown already, the list and the number-to-name map stay
    // the very same lists, so the page's list is not rebuilt, also after a
    // search and its clearing; any change there, by whoever wrote it,
    // replaces them with what the file holds.
    void reloadReplacesTheBookOnlyWhenItChanged_data() {
        QTest::addColumn<QString>("change");
        QTest::newRow("nothing") << "";
        QTest::newRow("added") << "add";
        QTest::newRow("renamed") << "rename";
        QTest::newRow("watched") << "watch";
        QTest::newRow("removed") << "remove";
    }
    void reloadReplacesTheBookOnlyWhenItChanged() {
        QFETCH(QString, change);
        QCoro::waitFor(service->upsertContact({std::nullopt, "Ayşe", "+90 532 111 22 33", ""}));
        QCoro::waitFor(service->upsertContact({std::nullopt, "Burak", "1002", ""}));
        QCoro::waitFor(service->refreshContacts(QStringLiteral("bur")));
        QCOMPARE(contactRows(service->contacts()), QStringList{"Burak|1002|"});
        QCoro::waitFor(service->refreshContacts(QString()));
        // Qt containers share their data until one is changed, so these copies point at the
        // service's own buffers. Holding them also keeps the old buffers alive, so a new list
        // cannot land on the same address and pass for the old one.
        const QList<Contact> shown = service->contacts();
        const QHash<QString, QString> names = service->contactNames();
        QCOMPARE(shown.size(), 2);

        // Written to the file past the service, as another program would.
        Contact burak = *QCoro::waitFor(ServiceAccess::callLog(*service).findByNumber("1002"));
        if (change == "add")
            QCoro::waitFor(
                ServiceAccess::callLog(*service).upsertContact({std::nullopt, "Cem", "1003", ""}));
        if (change == "rename")
            burak.name = QStringLiteral("Burak Demir");
        // The watch flag is in neither the name nor the number, yet it counts as a change and
        // replaces both the list and the name map.
        if (change == "watch")
            burak.watch = true;
        if (change == "rename" || change == "watch")
            QCoro::waitFor(ServiceAccess::callLog(*service).upsertContact(burak));
        if (change == "remove")
            QCoro::waitFor(ServiceAccess::callLog(*service).deleteContact(*burak.id));

        QCoro::waitFor(service->refreshContacts());
        QCOMPARE(service->contacts(), QCoro::waitFor(ServiceAccess::callLog(*service).contacts()));
        // Compares addresses, not contents: they are equal only when nothing was written, which is
        // the row with the empty change.
        QCOMPARE(service->contacts().constData() == shown.constData(), change.isEmpty());
        QCOMPARE(service->contactNames().isSharedWith(names), change.isEmpty());
        QCOMPARE(service->contactNames().value("1002"), change == "remove" ? QString()
                                                        : change == "rename"
                                                            ? QStringLiteral("Burak Demir")
                                                            : QStringLiteral("Burak"));
        QCOMPARE(service->contactNames().value("1003"),
                 change == "add" ? QStringLiteral("Cem") : QString());
        // Searched and cleared again: the answer follows the file.
        QCoro::waitFor(service->refreshContacts(QStringLiteral("bur")));
        // Both Burak and Burak Demir match the search and Cem does not, so only the removal leaves
        // it without a result.
        QCOMPARE(service->contacts().size(), change == "remove" ? 0 : 1);
        QCoro::waitFor(service->refreshContacts(QString()));
        QCOMPARE(service->contacts(), QCoro::waitFor(ServiceAccess::callLog(*service).contacts()));
    }

    // A long import runs off the UI thread, which follows it: the share
    // written rises from 0, and there is no progress once it has ended.
    void importShowsItsProgress() {
        constexpr int entries = 60'000;
        QString csv;
        for (int i = 0; i < entries; ++i)
            csv += QStringLiteral("Kişi %1,0532%2\n").arg(i).arg(i, 7, 10, QLatin1Char('0'));
        QList<double> seen;
        // The progress is an optional that is empty when no import runs, so only real shares are
        // collected.
        connect(service.get(), &SipService::importProgressChanged, this, [&] {
            if (service->importProgress())
                seen.append(*service->importProgress());
        });
        const ContactsImport done = QCoro::waitFor(service->importContactsCsv(csv));
        QCOMPARE(done.stored, entries);
        QVERIFY(!service->importProgress());
        QCOMPARE(service->contacts().size(), entries);
        // The start at 0 and the end at 1 are separate reports, so there must be at least two.
        // Repeated values are allowed in between, falling ones are not.
        QVERIFY2(seen.size() >= 2, qPrintable(QString::number(seen.size())));
        QCOMPARE(seen.first(), 0.0);
        QCOMPARE(seen.last(), 1.0);
        QVERIFY(std::is_sorted(seen.cbegin(), seen.cend()));
    }

    void exportImportRoundTrip() {
        QCoro::waitFor(service->upsertContact({std::nullopt, "Veli, Ali", "0532", ""}));
        QCoro::waitFor(service->upsertContact({std::nullopt, "Zehra", "0212", "dedi ki \"ara\""}));
        QCoro::waitFor(service->upsertContact({std::nullopt, "Kapı", "resepsiyon", ""}));
        const QString csv = service->exportContactsCsv();
        const QStringList before = contactRows(service->contacts());
        // All three lines count as stored, whether they update an entry or add one. The number
        // resepsiyon has no digits to match on, so that contact is added again and the book grows
        // from 3 to 4.
        QCOMPARE(QCoro::waitFor(service->importContactsCsv(csv)).stored, 3);
        // Numbered entries are matched and stay; the one without digits comes again.
        QStringList after = contactRows(service->contacts());
        QCOMPARE(after.size(), 4);
        QCOMPARE(after.count("Kapı|resepsiyon|"), 2);
        // Taking out one of the two equal rows must give back the earlier book exactly, which
        // shows that the quoted fields survived both directions.
        after.removeOne("Kapı|resepsiyon|");
        QCOMPARE(after, before);
    }
};

// Runs on a QCoreApplication, which provides the event loop that the tasks and the polling need
// without a display. The moc file is included after the class because Q_OBJECT is used in a source
// file and not in a header.
QTEST_GUILESS_MAIN(TestSipServiceHistory)
#include "tst_sip_service_history.moc"
