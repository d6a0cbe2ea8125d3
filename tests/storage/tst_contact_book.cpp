// The phone book searched in memory must give what the database's own search
// gives: the same entries in the same order, for every kind of query.
#include "call_log.h"
#include "contact_book.h"
#include "test_support.h"

#include <QTest>

// Checks that ContactBook, which searches a list held in memory, answers every listed query as the
// SQLite store does. The phone book is stored once, read back through repo.contacts() and handed
// to book, and then both are asked the same questions. No expected result is written down for the
// searches: the database's answer is the expectation, order included. The tests after the setup
// only read, so they can share the one repository and book.
class TestContactBook : public QObject {
    Q_OBJECT

    ThrowawayHome home;
    CallLogRepository repo;
    ContactBook book;

private slots:
    void initTestCase() {
        QCoro::waitFor(repo.open(home.path() + QStringLiteral("/book.db")));
        const QList<Contact> entries = {
            {std::nullopt, "Ayşe Yılmaz", "+90 532 111 22 33", "ofis"},
            {std::nullopt, "AYŞE KAYA", "0532 111 2233", ""},
            {std::nullopt, "ali veli", "1002", ""},
            {std::nullopt, "Berk", "10-02", ""},
            {std::nullopt, "Ali_Can", "(0212) 555-10-20", ""},
            {std::nullopt, "%100 Destek", "444 0 100", ""},
            {std::nullopt, "Zeynep", "resepsiyon", ""},
            {std::nullopt, "Émile", "+33 1 23", ""},
            {std::nullopt, "😀 Emoji", "55", ""},
            {std::nullopt, "İpek", "7", ""},
            {std::nullopt, "ıspanak", "8", ""},
            {std::nullopt, "Şule Işık", "9", ""},
            {std::nullopt, "Straße Ärzte", "10", ""},
        };
        for (const Contact &c : entries)
            QVERIFY(QCoro::waitFor(repo.upsertContact(c)) >= 0);
        // Filled from the store's own list, not from entries, which stand in no particular order.
        book = ContactBook(QCoro::waitFor(repo.contacts()));
        QCOMPARE(book.entries().size(), entries.size());
    }

    void searchAgreesWithTheDatabase_data() {
        QTest::addColumn<QString>("query");
        // Each query is its own row name too, so a failure names the text that disagreed; the
        // literals are UTF-8 bytes, hence fromUtf8.
        for (const char *query :
             {"",    "   ",     "a",     "A",        "ayşe",   "AYŞE",   "ayse", "aYş",  "ali",
              "ALI", "ali_",    "ali_c", "_",        "__",     "%",      "%10",  "10%",  "1_0",
              "532", "+90",     "90532", "0532 111", "(0212)", "111-22", "ş",    "Ş",    "é",
              "É",   "😀",       "i",     "İ",        "ı",      "I",      "yok",  " ali", "ali ",
              "0",   "+",       "e%e",   "%%",       "Z",      "şule",   "IŞIK", "ışık", "isik",
              "ss",  "STRASSE", "ß",     "s_e",      "ärzte",  "ÄRZTE",  "i_",   "_ş"})
            QTest::newRow(query) << QString::fromUtf8(query);
    }
    void searchAgreesWithTheDatabase() {
        QFETCH(QString, query);
        const QList<Contact> fromDisk = QCoro::waitFor(repo.contacts(query));
        QCOMPARE(contactRows(book.search(query)), contactRows(fromDisk));
    }

    // With equal numbers the name that sorts last wins, as in the list.
    void namesFollowTheList() {
        const QHash<QString, QString> names = book.names();
        QCOMPARE(names.value(QStringLiteral("+905321112233")), QStringLiteral("Ayşe Yılmaz"));
        QCOMPARE(names.value(QStringLiteral("05321112233")), QStringLiteral("AYŞE KAYA"));
        // "ali veli" has 1002 and "Berk" has 10-02, which is 1002 once normalised; Berk comes
        // later in the list and so keeps the number.
        QCOMPARE(names.value(QStringLiteral("1002")), QStringLiteral("Berk"));
    }
};

QTEST_GUILESS_MAIN(TestContactBook)
#include "tst_contact_book.moc"
