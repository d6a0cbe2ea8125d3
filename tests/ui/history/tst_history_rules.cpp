// The history panel's rules as tables: time and duration texts, the search
// and filter, the add-to-contacts offer; then the panel's list model over a
// real call-log file.
#include "history_panel_model.h"
#include "history_rules.h"
#include "l10n.h"
#include "service_access.h"
#include "sip_service.h"
#include "test_support.h"

#include <QSignalSpy>
#include <QTest>

#include <ctime>
#include <memory>

// Checks the call history's display rules as plain functions first, then the list model that uses
// them on a live service. The rule tests come in pairs: a function ending in _data fills a table,
// and Qt Test runs its partner once for each row. The model tests share a fixed order: open the
// history, insert rows straight into the call log, refresh the service so that it loads them, and
// only then build the model. Time texts depend on the process time zone, which is set once before
// the first table is built. The enum types are declared as metatypes because table columns store
// their values in QVariant.
Q_DECLARE_METATYPE(AppLang)
Q_DECLARE_METATYPE(TurnedAway)

namespace {

// The texts carry no offset, so Qt reads them as local time, in the zone that initTestCase() sets.
// A mistyped text would give an invalid QDateTime here rather than an error.
QDateTime at(const char *text) {
    return QDateTime::fromString(QString::fromLatin1(text), Qt::ISODate);
}

// Fills just these six fields; the others keep the defaults of CallLogEntry. Nothing is derived,
// so a row can combine values freely, such as a length on an unanswered call.
CallLogEntry entry(const QString &number, const QString &remote, bool incoming, bool answered,
                   const QDateTime &startedAt, int durationSec) {
    CallLogEntry row;
    row.number = number;
    row.remote = remote;
    row.incoming = incoming;
    row.answered = answered;
    row.startedAt = startedAt;
    row.durationSec = durationSec;
    return row;
}

} // namespace

// Qt Test finds the private slots through the meta-object and runs them in the order of
// declaration. Each model test builds its own home, locale and service, so no rows carry over from
// one to the next.
class TestHistoryRules : public QObject {
    Q_OBJECT

private slots:
    // Qt Test calls this once, before any test or table function, so the times that at() parses in
    // the tables already use this zone.
    void initTestCase() {
        // A zone with daylight saving time: the day after a change is the
        // case where "midnight less 24 hours" is not the day before.
        qputenv("TZ", "Europe/Berlin");
        // Changing the environment alone is not enough: the C library may have read the old zone
        // already, and tzset() makes it read TZ again.
        tzset();
    }

    // Three forms are expected: the time alone for the same calendar day, a translated word for
    // the day before, and day.month for anything older. The current time is a column, so the
    // results do not depend on when the test runs.
    void timeText_data() {
        QTest::addColumn<QDateTime>("startedAt");
        QTest::addColumn<QDateTime>("now");
        QTest::addColumn<AppLang>("lang");
        QTest::addColumn<QString>("expected");
        QTest::newRow("today, padded")
            << at("2026-03-05T09:05:00") << at("2026-03-05T18:00:00") << AppLang::en << "09:05";
        // Almost 24 hours have passed, yet the date is the same, so no day word appears.
        QTest::newRow("today at midnight, seen just before the next")
            << at("2026-03-05T00:00:00") << at("2026-03-05T23:59:59") << AppLang::en << "00:00";
        QTest::newRow("yesterday, English")
            << at("2026-03-04T09:05:00") << at("2026-03-05T18:00:00") << AppLang::en
            << "Yesterday 09:05";
        QTest::newRow("yesterday, Turkish")
            << at("2026-03-04T09:05:00") << at("2026-03-05T18:00:00") << AppLang::tr << "Dün 09:05";
        QTest::newRow("yesterday, German") << at("2026-03-04T09:05:00") << at("2026-03-05T18:00:00")
                                           << AppLang::de << "Gestern 09:05";
        // One minute has passed, but midnight lies between the two times. The calendar date
        // decides, not the time elapsed.
        QTest::newRow("one minute before midnight, seen at midnight")
            << at("2026-03-04T23:59:00") << at("2026-03-05T00:00:00") << AppLang::en
            << "Yesterday 23:59";
        // The far end of "yesterday": 47 hours 59 minutes apart and still one calendar day back.
        QTest::newRow("yesterday's first minute, seen in today's last")
            << at("2026-03-04T00:00:00") << at("2026-03-05T23:59:00") << AppLang::en
            << "Yesterday 00:00";
        // Only 24 hours and 1 minute apart, less than in the row above, but two dates back, so the
        // date is shown.
        QTest::newRow("two days ago, last minute")
            << at("2026-03-03T23:59:00") << at("2026-03-05T00:00:00") << AppLang::en
            << "03.03 23:59";
        QTest::newRow("older: day and month, no year")
            << at("2026-03-05T09:05:00") << at("2026-06-01T12:00:00") << AppLang::en
            << "05.03 09:05";
        // Day and month agree and only the year differs. A comparison that left out the year would
        // take this for today and show "09:05".
        QTest::newRow("last year, same day and month")
            << at("2025-03-05T09:05:00") << at("2026-03-05T12:00:00") << AppLang::en
            << "05.03 09:05";
        // The day before 1 January has another year and month, so subtracting one from the day
        // number would not find it.
        QTest::newRow("across the new year")
            << at("2025-12-31T23:59:00") << at("2026-01-01T00:01:00") << AppLang::en
            << "Yesterday 23:59";
        // Midnight of 30 March less 24 hours is 23:00 on 28 March, because the 29th has 23 hours.
        // A rule that took its date from there would miss the 29th and show "29.03 00:30".
        QTest::newRow("day after the clocks went forward (23-hour day)")
            << at("2026-03-29T00:30:00") << at("2026-03-30T10:00:00") << AppLang::en
            << "Yesterday 00:30";
        // The 25th has 25 hours, so midnight of the 26th less 24 hours is 01:00 on the 25th. The
        // call is 40 minutes old but belongs to the previous date.
        QTest::newRow("day after the clocks went back (25-hour day)")
            << at("2026-10-25T23:30:00") << at("2026-10-26T00:10:00") << AppLang::en
            << "Yesterday 23:30";
        // Berlin is one hour ahead of UTC in winter, so 23:30 on the 4th becomes 00:30 on the 5th.
        // The day has to be compared after the conversion too, or this would read as yesterday.
        QTest::newRow("stored in UTC, shown in local time")
            << QDateTime(QDate(2026, 3, 4), QTime(23, 30), Qt::UTC) << at("2026-03-05T12:00:00")
            << AppLang::en << "00:30";
    }
    void timeText() {
        // QFETCH looks a column up by the variable's name and checks its type, so renaming a
        // variable or a column means changing both.
        QFETCH(QDateTime, startedAt);
        QFETCH(QDateTime, now);
        QFETCH(AppLang, lang);
        QFETCH(QString, expected);
        QCOMPARE(screen::historyTimeText(startedAt, now, lang), expected);
    }

    // The length decides first: above zero it is shown as minutes and seconds whatever the two
    // flags say. At zero, words take its place, and the flags choose which.
    void durationText_data() {
        QTest::addColumn<int>("seconds");
        QTest::addColumn<bool>("incoming");
        QTest::addColumn<bool>("answered");
        QTest::addColumn<AppLang>("lang");
        QTest::addColumn<QString>("expected");
        QTest::newRow("missed") << 0 << true << false << AppLang::en << "Missed";
        QTest::newRow("missed, Turkish") << 0 << true << false << AppLang::tr << "Cevapsız";
        QTest::newRow("placed, never answered")
            << 0 << false << false << AppLang::en << "Not answered";
        // "Missed" needs an incoming call that was not answered. This one was answered, so at zero
        // seconds it gets the other text.
        QTest::newRow("answered under a second")
            << 0 << true << true << AppLang::en << "Not answered";
        QTest::newRow("placed, German") << 0 << false << false << AppLang::de << "Nicht angenommen";
        QTest::newRow("one second") << 1 << false << true << AppLang::en << "00:01";
        QTest::newRow("75 seconds") << 75 << true << true << AppLang::en << "01:15";
        // 3725 seconds are 62 full minutes (3720 seconds) and 5 seconds; there is no hours part.
        QTest::newRow("minutes do not wrap at 60")
            << 3725 << false << true << AppLang::en << "62:05";
        // The flags alone would give "Missed", but 30 seconds is above zero and the length wins.
        QTest::newRow("a long missed call still shows its length")
            << 30 << true << false << AppLang::en << "00:30";
    }
    void durationText() {
        QFETCH(int, seconds);
        QFETCH(bool, incoming);
        QFETCH(bool, answered);
        QFETCH(AppLang, lang);
        QFETCH(QString, expected);
        QCOMPARE(screen::historyDurationText(seconds, incoming, answered, lang), expected);
    }

    // A call the phone turned away says where it went, or that it came in
    // during do not disturb; other rows say nothing of it.
    void turnedAwayText_data() {
        QTest::addColumn<TurnedAway>("turnedAway");
        QTest::addColumn<QString>("forwardedTo");
        QTest::addColumn<AppLang>("lang");
        QTest::addColumn<QString>("expected"); // empty: none
        QTest::newRow("not turned away") << TurnedAway::no << "" << AppLang::en << "";
        QTest::newRow("forwarded")
            << TurnedAway::forwarded << "2009" << AppLang::en << "Forwarded to 2009";
        QTest::newRow("forwarded, Turkish") << TurnedAway::forwarded << "sip:ayse@pbx"
                                            << AppLang::tr << "Yönlendirildi: sip:ayse@pbx";
        QTest::newRow("do not disturb, busy")
            << TurnedAway::doNotDisturb << "" << AppLang::de << "Kam während „Nicht stören“";
        // Once there is a target, the row reads like any other forwarded call, and do not disturb
        // is not mentioned.
        QTest::newRow("do not disturb, sent on")
            << TurnedAway::doNotDisturb << "2009" << AppLang::de << "Weitergeleitet an 2009";
    }
    void turnedAwayText() {
        QFETCH(TurnedAway, turnedAway);
        QFETCH(QString, forwardedTo);
        QFETCH(AppLang, lang);
        QFETCH(QString, expected);
        // The function returns an optional. value_or() turns "no text" into an empty string, so
        // one text column can hold both kinds of result.
        QCOMPARE(screen::historyTurnedAwayText(turnedAway, forwardedTo, lang).value_or(QString()),
                 expected);
    }

    // The function gets the raw text of the field and the search in force. It returns the trimmed
    // text when that starts a new search, and no value when the search stays as it is.
    void searchAfterTyping_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("current");
        QTest::addColumn<bool>("searches");
        QTest::addColumn<QString>("next");
        QTest::newRow("blanks around") << "  1001 "
                                       << "" << true << "1001";
        // Trimming gives "1001", which is already the search in force, so no second search starts.
        QTest::newRow("a blank added at the end") << "1001 "
                                                  << "1001" << false << "";
        QTest::newRow("emptied") << ""
                                 << "1001" << true << "";
        QTest::newRow("only blanks, nothing searched yet") << "   "
                                                           << "" << false << "";
        QTest::newRow("a letter more") << "1001a"
                                       << "1001" << true << "1001a";
    }
    void searchAfterTyping() {
        QFETCH(QString, typed);
        QFETCH(QString, current);
        QFETCH(bool, searches);
        QFETCH(QString, next);
        const std::optional<QString> result = screen::historySearchAfter(typed, current);
        QCOMPARE(result.has_value(), searches);
        // The text is compared only when a search is expected, since reading an optional without a
        // value is undefined. The check above has already returned if the two disagree.
        if (searches)
            QCOMPARE(*result, next);
    }

    // A row is kept when the search text occurs in at least one of the name, the number or the
    // remote address. Most rows put the match in just one of them, so that field alone decides the
    // result.
    void filter_data() {
        QTest::addColumn<QString>("search");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("number");
        QTest::addColumn<QString>("remote");
        QTest::addColumn<bool>("kept");
        QTest::newRow("empty search keeps all") << ""
                                                << "x"
                                                << "1"
                                                << "r" << true;
        QTest::newRow("contact name, any case") << "AYŞE"
                                                << "Ayşe Yılmaz"
                                                << "+905321112233"
                                                << "<sip:+905321112233@pbx>" << true;
        // The digits sit in the middle of the number, so a match may start anywhere. Neither the
        // name nor the remote address contains them.
        QTest::newRow("number") << "1122"
                                << "Ayşe"
                                << "+905321112233"
                                << "<sip:x@pbx>" << true;
        QTest::newRow("remote only") << "pbx.example"
                                     << "1001"
                                     << "1001"
                                     << "\"Ofis\" <sip:1001@pbx.example.com>" << true;
        QTest::newRow("display name inside remote, other case")
            << "ofis"
            << "1001"
            << "1001"
            << "\"Ofis\" <sip:1001@pbx>" << true;
        // Letters fold as a Turkish or German reader expects, ASCII as before.
        QTest::newRow("tr ş finds Ş") << "şule"
                                      << "Şule Demir"
                                      << "1001"
                                      << "<sip:1001@pbx>" << true;
        // Unicode lower-cases İ to an i followed by a combining dot. That dot would stand between
        // the i and the l, and a plain lower-case search for "ilker" would fail.
        QTest::newRow("tr i finds İ") << "ilker"
                                      << "İLKER"
                                      << "1001"
                                      << "<sip:1001@pbx>" << true;
        QTest::newRow("tr ı finds I") << "ışık"
                                      << "IŞIK"
                                      << "1001"
                                      << "<sip:1001@pbx>" << true;
        QTest::newRow("tr İ finds i") << "İpek"
                                      << "ipek"
                                      << "1001"
                                      << "<sip:1001@pbx>" << true;
        // Folding joins the cases of a letter but does not strip its marks: ğ and g stay different
        // letters.
        QTest::newRow("tr ğ is not g") << "dag"
                                       << "Dağ"
                                       << "1001"
                                       << "<sip:1001@pbx>" << false;
        // ß counts as two letters: the name has six characters and the search seven, so the match
        // cannot go character by character.
        QTest::newRow("de ß finds ss") << "strasse"
                                       << "Straße"
                                       << "1001"
                                       << "<sip:1001@pbx>" << true;
        QTest::newRow("de SS finds ß") << "GROSS"
                                       << "Groß"
                                       << "1001"
                                       << "<sip:1001@pbx>" << true;
        QTest::newRow("de Ä finds ä") << "ÄRZTE"
                                      << "ärzte"
                                      << "1001"
                                      << "<sip:1001@pbx>" << true;
        QTest::newRow("de ö is not o") << "bose"
                                       << "böse"
                                       << "1001"
                                       << "<sip:1001@pbx>" << false;
        // The name spells Ş as S plus a combining cedilla (U+0327), two code points. It equals the
        // single letter ş only after both texts are brought to one normal form.
        QTest::newRow("decomposed letters") << "şule" << QString::fromUtf8("S\u0327ule") << "1001"
                                            << "<sip:1001@pbx>" << true;
        QTest::newRow("ascii any case") << "AHMET"
                                        << "ahmet"
                                        << "1001"
                                        << "<sip:1001@pbx>" << true;
        QTest::newRow("nothing contains it") << "9999"
                                             << "Ayşe"
                                             << "1001"
                                             << "<sip:1001@pbx>" << false;
    }
    void filter() {
        QFETCH(QString, search);
        QFETCH(QString, name);
        QFETCH(QString, number);
        QFETCH(QString, remote);
        QFETCH(bool, kept);
        QCOMPARE(screen::historyMatches(search, name, number, remote), kept);
    }

    // A name equal to the number means that no contact was found for it. The offer needs that and
    // at least one digit in the number.
    void addToContactsOffer_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("number");
        QTest::addColumn<bool>("offered");
        QTest::newRow("unknown number") << "+905321112233"
                                        << "+905321112233" << true;
        QTest::newRow("a contact has it") << "Ayşe"
                                          << "+905321112233" << false;
        // Name and number agree, so no contact is known, but text without a digit is nothing to
        // save as a number.
        QTest::newRow("no digits") << "Bilinmeyen"
                                   << "Bilinmeyen" << false;
        // One digit is enough; letters beside it do not withdraw the offer, since a SIP user name
        // may mix both.
        QTest::newRow("digits among letters") << "ofis-1001"
                                              << "ofis-1001" << true;
        QTest::newRow("empty") << ""
                               << "" << false;
    }
    void addToContactsOffer() {
        QFETCH(QString, name);
        QFETCH(QString, number);
        QFETCH(bool, offered);
        QCOMPARE(screen::offersAddToContacts(name, number), offered);
    }

    // "Today" and "yesterday" move on at midnight, on a panel left open.
    void panelTimesFollowMidnight() {
        // Declared first, so it is in place before the service opens its history and is destroyed
        // last, after the model and the service.
        ThrowawayHome home;
        LocaleController locale;
        locale.set(AppLang::en);
        SipService service;
        // These calls are coroutines. waitFor() runs an event loop until the call has finished, so
        // each step is complete before the next one starts.
        QCoro::waitFor(service.openHistory());
        const QDateTime evening(QDate(2026, 12, 15), QTime(23, 0));
        // The row goes straight into the log, past the service, so the service's own list does not
        // have it until the refresh below.
        QCoro::waitFor(ServiceAccess::callLog(service).insert(
            entry("1001", "<sip:1001@pbx.example.com>", false, true, evening, 30)));
        QCoro::waitFor(service.refreshHistory());
        HistoryPanelModel model(service, locale);
        // 300 ms before midnight on the test's clock, so that a wait until the new day ends well
        // within the two seconds allowed below.
        QDateTime now(QDate(2026, 12, 15), QTime(23, 59, 59, 700));
        // The lambda captures the variable by reference, so assigning to it later moves the
        // model's clock without another call.
        model.setClock([&] { return now; });
        const auto shown = [&] {
            return model.data(model.index(0), HistoryPanelModel::TimeTextRole).toString();
        };
        QCOMPARE(shown(), QStringLiteral("23:00"));
        // Created after the clock is set and before it moves, so it counts just the signals that
        // the new day causes.
        QSignalSpy changes(&model, &QAbstractItemModel::dataChanged);
        // No event loop runs between this line and the wait below, so the model already finds the
        // new date when its update comes.
        now = QDateTime(QDate(2026, 12, 16), QTime(0, 0, 1));
        QTRY_COMPARE_WITH_TIMEOUT(changes.size(), 1, 2000);
        // The third argument of dataChanged lists the roles that changed. Naming the time text
        // alone spares a view from reading the rest of the row again.
        QCOMPARE(changes.first().at(2).value<QList<int>>(),
                 QList<int>{HistoryPanelModel::TimeTextRole});
        QCOMPARE(shown(), QStringLiteral("Yesterday 23:00"));
    }

    // What the panel draws for a caller with no number follows the language
    // it is drawn in; a row an earlier version wrote with the words in it
    // shows them as they are.
    void unknownCallerRowsFollowTheLanguage_data() {
        QTest::addColumn<QString>("number");    // as stored
        QTest::addColumn<QStringList>("shown"); // in tr, en, de
        QTest::newRow("stored as nothing")
            << "" << QStringList{"Bilinmeyen numara", "Unknown number", "Unbekannte Nummer"};
        QTest::newRow("written by an earlier version")
            << "Bilinmeyen numara"
            << QStringList{"Bilinmeyen numara", "Bilinmeyen numara", "Bilinmeyen numara"};
    }

    void unknownCallerRowsFollowTheLanguage() {
        QFETCH(QString, number);
        QFETCH(QStringList, shown);
        ThrowawayHome home;
        LocaleController locale;
        locale.set(AppLang::en);
        SipService service;
        QCoro::waitFor(service.openHistory());
        QCoro::waitFor(ServiceAccess::callLog(service).insert(
            entry(number, "", true, false, QDateTime::currentDateTime().addSecs(-60), 0)));
        QCoro::waitFor(service.refreshHistory());
        HistoryPanelModel model(service, locale);
        // Checked first, because index(0) in the loop needs a row to point at.
        QCOMPARE(model.rowCount(), 1);
        // The order has to match the lists in the table, which are read with the same index.
        const QList<AppLang> langs{AppLang::tr, AppLang::en, AppLang::de};
        for (qsizetype i = 0; i < langs.size(); ++i) {
            // The language changes under a living model with no refresh in between, so the name
            // has to be worked out from the stored row when it is read.
            locale.set(langs[i]);
            const QModelIndex row = model.index(0);
            QCOMPARE(model.data(row, HistoryPanelModel::NameRole).toString(), shown[i]);
            // The number stays as it was stored; only the name role puts words in its place.
            QCOMPARE(model.data(row, HistoryPanelModel::NumberRole).toString(), number);
            QCOMPARE(model.data(row, HistoryPanelModel::CanAddRole).toBool(), false);
        }
    }

    // The panel's model over a real call-log file: the database search, the
    // local filter with contact names, and one search per real change.
    void panelModelSearchesAndFilters() {
        ThrowawayHome home;
        LocaleController locale;
        locale.set(AppLang::en);
        SipService service;
        QCoro::waitFor(service.openHistory());
        const QDateTime now = QDateTime::currentDateTime();
        // The rows go in oldest first, 300, 200 and 100 seconds back, while the panel lists the
        // newest first. This call to 1001 therefore ends up as row 2.
        QCoro::waitFor(ServiceAccess::callLog(service).insert(
            entry("1001", "<sip:1001@pbx.example.com>", true, false, now.addSecs(-300), 0)));
        QCoro::waitFor(ServiceAccess::callLog(service).insert(
            entry("+905321112233", "<sip:+905321112233@pbx>", false, true, now.addSecs(-200), 75)));
        QCoro::waitFor(ServiceAccess::callLog(service).insert(
            entry("Bilinmeyen", "<sip:anonymous@pbx>", true, true, now.addSecs(-100), 5)));
        Contact ayse;
        ayse.name = QStringLiteral("Ayşe Yılmaz");
        ayse.number = QStringLiteral("+90 532 111 22 33"); // the same number, written apart
        // The contact is saved before the refresh, and the model is built after both, so its first
        // rows already carry the contact's name.
        QCoro::waitFor(service.upsertContact(ayse));
        QCoro::waitFor(service.refreshHistory());

        HistoryPanelModel model(service, locale);
        QCOMPARE(model.rowCount(), 3);
        QVERIFY(!model.historyEmpty());
        auto role = [&](int row, HistoryPanelModel::Role r) {
            return model.data(model.index(row), r);
        };
        // Newest first; the contact's name for its number, offers by row.
        QCOMPARE(role(0, HistoryPanelModel::NumberRole).toString(), QStringLiteral("Bilinmeyen"));
        QCOMPARE(role(0, HistoryPanelModel::CanAddRole).toBool(), false);
        QCOMPARE(role(1, HistoryPanelModel::NameRole).toString(), QStringLiteral("Ayşe Yılmaz"));
        QCOMPARE(role(1, HistoryPanelModel::CanAddRole).toBool(), false);
        QCOMPARE(role(1, HistoryPanelModel::DurationTextRole).toString(), QStringLiteral("01:15"));
        QCOMPARE(role(2, HistoryPanelModel::NameRole).toString(), QStringLiteral("1001"));
        // 1001 has a digit and no contact, so its name is the number itself and it alone of the
        // three rows gets the offer.
        QCOMPARE(role(2, HistoryPanelModel::CanAddRole).toBool(), true);
        QCOMPARE(role(2, HistoryPanelModel::MissedRole).toBool(), true);
        QCOMPARE(role(2, HistoryPanelModel::DurationTextRole).toString(), QStringLiteral("Missed"));
        QVERIFY(role(2, HistoryPanelModel::IdRole).isValid());

        // A search by the contact's name: the database finds the calls of
        // the contact's number too.
        QSignalSpy searches(&model, &HistoryPanelModel::searchChanged);
        model.typed(QStringLiteral("  ayşe "));
        // The search text changes at once, already trimmed; the rows follow later, which is why
        // the next checks wait.
        QCOMPARE(model.search(), QStringLiteral("ayşe"));
        // The service takes the rows, then counts the missed calls, then
        // notifies: the model follows the notification.
        QTRY_COMPARE(service.history().size(), 1);
        QTRY_COMPARE(model.rowCount(), 1);
        QCOMPARE(role(0, HistoryPanelModel::NameRole).toString(), QStringLiteral("Ayşe Yılmaz"));
        model.typed(QStringLiteral("ayşe  ")); // the same after trimming: no search
        // One signal for "ayşe" and none for the same word with blanks after it.
        QCOMPARE(searches.count(), 1);
        // A refresh without query (a call ended): the local filter alone, and
        // the contact's name counts.
        QCoro::waitFor(service.refreshHistory());
        // The service holds all the calls again, so it is the model's own filter that leaves one
        // row.
        QCOMPARE(model.rowCount(), 1);
        QCOMPARE(role(0, HistoryPanelModel::NameRole).toString(), QStringLiteral("Ayşe Yılmaz"));

        // A search by number goes to the database and keeps the row.
        model.typed(QStringLiteral("1001"));
        // The refresh above brought the full list back, so a size of one can only come from this
        // new search.
        QTRY_COMPARE(service.history().size(), 1);
        QCOMPARE(model.rowCount(), 1);
        QCOMPARE(role(0, HistoryPanelModel::NumberRole).toString(), QStringLiteral("1001"));
        // Emptying the field loads everything again.
        model.typed(QString());
        QTRY_COMPARE(model.rowCount(), 3);
        // Three real changes: "ayşe", "1001" and the emptied field. The text that differed only in
        // blanks is not among them.
        QCOMPARE(searches.count(), 3);

        // A contact added for 1001 renames its row and withdraws the offer.
        Contact office;
        office.name = QStringLiteral("Ofis");
        office.number = QStringLiteral("1001");
        QCoro::waitFor(service.upsertContact(office));
        // Read right after the contact is saved, with no history refresh: the model looks names up
        // in the current contacts. The call is still the oldest, so it is still row 2.
        QCOMPARE(role(2, HistoryPanelModel::NameRole).toString(), QStringLiteral("Ofis"));
        QCOMPARE(role(2, HistoryPanelModel::CanAddRole).toBool(), false);
        // The texts follow the language.
        locale.set(AppLang::tr);
        QCOMPARE(role(2, HistoryPanelModel::DurationTextRole).toString(),
                 QStringLiteral("Cevapsız"));
        // Closes the log before the end of the scope, where the temporary home it was opened under
        // is destroyed.
        QCoro::waitFor(ServiceAccess::callLog(service).close());
    }
};

// Runs the tests under a QCoreApplication: timers, signals and item models need an event loop but
// no window system. The moc include after it is required because the Q_OBJECT class is defined in
// a .cpp file.
QTEST_GUILESS_MAIN(TestHistoryRules)
#include "tst_history_rules.moc"
