// Figures for the history and phone-book store:
//  - recent() and missedCount on 1,000,000 history rows (target: recent under 10 ms);
//  - recent() with a search text on 100,000 rows;
//  - importing a 100,000-line CSV through the service (target: under 2 s, and no
//    UI-thread stall above 16 ms while it runs);
//  - a contacts search and findByNumber over those 100,000 contacts (target:
//    search under 20 ms);
//  - a history search by contact name: 10,000 calls, those 100,000 contacts;
//  - exporting 100,000 contacts.
#include "call_log.h"
#include "service_access.h"
#include "test_support.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

namespace {

// Fills call_log straight through SQL in one transaction (set-up, not measured).
void seedHistory(const QString &path, int rows) {
    {
        CallLogRepository repo; // creates the schema
        QCoro::waitFor(repo.open(path));
    }
    {
        // The named connection is separate from the repository's own. It lives in an inner block
        // because removeDatabase() expects every QSqlDatabase and QSqlQuery that uses the name to
        // be destroyed first.
        QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "seed");
        db.setDatabaseName(path);
        db.open();
        // Without one enclosing transaction SQLite would commit each insert on its own, which
        // makes a million rows very slow to write.
        db.transaction();
        QSqlQuery q(db);
        q.prepare("INSERT INTO call_log (number, remote, incoming, answered, started_at, "
                  "duration_sec, account_title, recording_path, end_code) "
                  "VALUES (?, ?, ?, ?, ?, ?, ?, NULL, ?)");
        const qint64 base = 1700000000000;
        for (int i = 0; i < rows; ++i) {
            // The index is padded to seven digits and wraps after 100,000 rows: row 12345 gets
            // +905320012345, and so does row 112345.
            const QString number = QStringLiteral("+90532%1").arg(i % 100000, 7, 10, QChar('0'));
            // Values are bound by position, so this order must follow the column list.
            // recording_path is a literal NULL in the statement and takes no bind, so the eighth
            // value goes to end_code.
            q.addBindValue(number);
            q.addBindValue(
                QStringLiteral("\"Arayan %1\" <sip:%2@pbx.example.com>").arg(i).arg(number));
            // Every third row is incoming and every fifth unanswered, so rows 0, 15, 30 and so on
            // are both: 66,667 in a million.
            q.addBindValue(i % 3 == 0 ? 1 : 0);
            q.addBindValue(i % 5 == 0 ? 0 : 1);
            // Rows are one minute apart, with the highest index newest. The cast is needed because
            // i * 60000 no longer fits an int from row 35,792 on.
            q.addBindValue(base + qint64(i) * 60000);
            q.addBindValue(i % 300);
            q.addBindValue(QStringLiteral("Ofis"));
            q.addBindValue(200);
            q.exec();
        }
        db.commit();
        q.finish();
        db.close();
    }
    QSqlDatabase::removeDatabase("seed");
}

struct Figures {
    double median;
    double worst;
};

// Runs the work the given number of times and sorts the durations in milliseconds. runs must be at
// least 1, or there is no element to read. For an even count the median is the upper middle one:
// the 16th smallest of 30.
Figures timeIt(int runs, const std::function<void()> &work) {
    std::vector<double> ms;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer t;
        t.start();
        work();
        ms.push_back(double(t.nsecsElapsed()) / 1e6);
    }
    std::sort(ms.begin(), ms.end());
    return {ms[ms.size() / 2], ms.back()};
}

} // namespace

int main(int argc, char *argv[]) {
    QCoreApplication app(argc, argv);
    ThrowawayHome home;
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext &, const QString &) {});

    {
        const QString path = home.path() + "/million.db";
        QElapsedTimer seed;
        seed.start();
        seedHistory(path, 1000000);
        std::printf("seeded 1,000,000 history rows in %.1f s\n", double(seed.elapsed()) / 1000.0);
        CallLogRepository repo;
        QCoro::waitFor(repo.open(path));
        const Figures recent = timeIt(30, [&] { QCoro::waitFor(repo.recent()); });
        const Figures missed = timeIt(10, [&] { QCoro::waitFor(repo.missedCount(0)); });
        // The cut-off lies 983,333 minutes and a fraction after the first row, so rows 983,334 to
        // 999,999 are newer; 1,111 of those are both incoming and unanswered.
        const Figures missedRecent =
            timeIt(10, [&] { QCoro::waitFor(repo.missedCount(1700000000000 + 59000000000)); });
        std::printf("1,000,000 rows: recent() median %.2f ms, worst %.2f ms (target < 10 ms)\n",
                    recent.median, recent.worst);
        std::printf("1,000,000 rows: missedCount since never: median %.1f ms, worst %.1f ms; "
                    "since a recent time: median %.2f ms\n",
                    missed.median, missed.worst, missedRecent.median);
    }
    {
        const QString path = home.path() + "/hundred.db";
        seedHistory(path, 100000);
        CallLogRepository repo;
        QCoro::waitFor(repo.open(path));
        // Only row 12345 carries this text in its number or caller, as the 100,000 rows have no
        // repeated numbers.
        const Figures search =
            timeIt(10, [&] { QCoro::waitFor(repo.recent(QStringLiteral("12345"))); });
        std::printf("100,000 rows: recent(\"12345\") median %.1f ms, worst %.1f ms\n",
                    search.median, search.worst);
    }
    {
        // The steps in this block build on each other: the imported contacts are what the later
        // searches and the export work on.
        SipService service;
        QCoro::waitFor(service.openHistory());
        QString csv = QStringLiteral("isim,numara,not\n");
        for (int i = 0; i < 100000; ++i)
            csv += QStringLiteral("Kişi %1,+90 (532) %2,not %1\n").arg(i).arg(1000000 + i);

        // The UI thread's longest gap between 1 ms timer ticks during the import.
        QElapsedTimer sinceTick;
        qint64 longestGap = 0;
        QTimer ticker;
        ticker.setInterval(1);
        // restart() returns the milliseconds since the previous tick and begins the next gap:
        // ticks at 1, 2 and 22 ms leave 20 as the longest.
        QObject::connect(&ticker, &QTimer::timeout,
                         [&] { longestGap = std::max(longestGap, sinceTick.restart()); });
        // Must run before the first tick, since restart() needs a timer that has been started.
        sinceTick.start();
        ticker.start();
        QElapsedTimer importing;
        importing.start();
        // waitFor() runs an event loop until the import ends, which lets the ticker fire
        // meanwhile.
        const int imported = QCoro::waitFor(service.importContactsCsv(csv)).stored;
        const qint64 importMs = importing.elapsed();
        ticker.stop();
        std::printf("import of 100,000 CSV lines: %d taken in %.2f s (target < 2 s); longest "
                    "UI-thread gap %lld ms (target <= 16 ms)\n",
                    imported, double(importMs) / 1000.0, static_cast<long long>(longestGap));

        // Matches 99, 990 to 999, 9900 to 9999 and 99000 to 99999, 1,111 names in all.
        const Figures search = timeIt(20, [&] {
            QCoro::waitFor(ServiceAccess::callLog(service).contacts(QStringLiteral("Kişi 99")));
        });
        const Figures digits = timeIt(20, [&] {
            QCoro::waitFor(ServiceAccess::callLog(service).contacts(QStringLiteral("0099")));
        });
        // This is contact 5000, imported as +90 (532) 1005000, so the lookup has to cope with
        // different spacing and brackets.
        const Figures find = timeIt(20, [&] {
            QCoro::waitFor(
                ServiceAccess::callLog(service).findByNumber(QStringLiteral("+90 532 100 5000")));
        });
        std::printf("100,000 contacts: name search median %.2f ms, worst %.2f ms; digit search "
                    "median %.2f ms (target < 20 ms); findByNumber median %.2f ms\n",
                    search.median, search.worst, digits.median, find.median);

        // The history searched by a contact's name: 10,000 calls, none of them
        // with a matching contact, so that every row is read.
        seedHistory(CallLogRepository::defaultPath(), 10000);
        // The seeded numbers continue with 00 after +90532 and the contacts' with 10, so the two
        // sets cannot overlap.
        const Figures someNames = timeIt(20, [&] {
            QCoro::waitFor(ServiceAccess::callLog(service).recent(QStringLiteral("Kişi 99")));
        });
        const Figures allNames = timeIt(20, [&] {
            QCoro::waitFor(ServiceAccess::callLog(service).recent(QStringLiteral("Kişi")));
        });
        std::printf("10,000 calls, 100,000 contacts: history search by a name of 1,111 contacts "
                    "median %.2f ms, worst %.2f ms; of all contacts median %.2f ms, worst "
                    "%.2f ms\n",
                    someNames.median, someNames.worst, allNames.median, allNames.worst);
        const Figures exporting = timeIt(5, [&] { service.exportContactsCsv(); });
        std::printf("export of 100,000 contacts: median %.1f ms\n", exporting.median);
        service.dispose();
    }
    return 0;
}
