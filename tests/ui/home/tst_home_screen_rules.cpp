// The screen rules as tables: line status and line menu, pages, durations,
// the dialer's notice, what the call panel and the ongoing-call bar show, and
// the colour scheme made from the seed.
#include "call_rules.h"
#include "call_tile_model.h"
#include "contacts_model.h"
#include "dialer_rules.h"
#include "history_panel_model.h"
#include "home_screen_rules.h"
#include "l10n.h"
#include "line_switcher.h"
#include "service_access.h"
#include "sip_service.h"
#include "switcher_entry_model.h"
#include "test_support.h"
#include "theme.h"

#include <QSignalSpy>
#include <QTest>

#include <memory>

// A test table keeps its cells as meta-type values, so a column's type must be known to Qt's
// meta-type system before addColumn and QFETCH use it. The macro specialises a Qt template and
// therefore has to stand at global scope, outside the anonymous namespace below.
Q_DECLARE_METATYPE(RegistrationStatus)
Q_DECLARE_METATYPE(std::optional<int>)

namespace {

SipAccount line(const QString &uid, RegistrationStatus status, const QString &label = {}) {
    SipAccount account;
    account.uid = uid;
    account.label = label;
    account.user = uid;
    account.domain = QStringLiteral("pbx.example.com");
    account.status = status;
    return account;
}

// A call in the service's list; connectedFor > 0 connects it that long ago.
ActiveCall &addCall(SipService &service, int id, int state, bool incoming, const QString &remote,
                    int connectedForSeconds = 0) {
    ActiveCall call;
    call.id = id;
    // The tables pass the state as a plain number to keep rows short. As the rows use them, 1 is
    // an outgoing call not answered yet, 2 a ringing incoming call, 3 early media, 4 a call still
    // connecting and 5 a connected one.
    call.state = CallState(state);
    call.incoming = incoming;
    call.remote = remote;
    // The same title goes on each call, whatever line the test has set up. The panel's lineTitle
    // is expected to read "Ofis" from here, and only when the service has two lines.
    call.accountTitle = QStringLiteral("Ofis");
    // With 75 the start lies 75.5 s in the past. Durations drop the fraction, so the text reads
    // 01:15 until another half second has gone by. With 0 connectedAt keeps its default, as for a
    // call that was never answered.
    if (connectedForSeconds > 0) // half a second of slack for a slow machine
        call.connectedAt = QDateTime::currentDateTime().addMSecs(-connectedForSeconds * 1000 - 500);
    ServiceAccess::calls(service).calls.append(call);
    // The reference points into the service's own list, so callers can still change the stored
    // call, for example its held or transferring field. It holds only until the next append, which
    // may move the list's storage, so set such fields before adding another call.
    return ServiceAccess::calls(service).calls.last();
}

} // namespace

// Qt Test finds the private slots through the meta-object and runs each as a test. A slot named
// like another with _data added fills that test's table and is run first; the test then runs once
// per row and reads the cells by column name with QFETCH or QTEST. A misspelt column name shows up
// only when the test runs.
class TestHomeScreenRules : public QObject {
    Q_OBJECT

private:
    // The home is declared before the service, so it is built first and, should cleanup() not have
    // run, destroyed last. The service never outlives the directory it was created in.
    std::unique_ptr<ThrowawayHome> home;
    std::unique_ptr<SipService> service;

private slots:
    // Qt Test calls this before each test and before each row of a table. Every row thus begins
    // with a new service, and what an earlier row put in through ServiceAccess cannot reach the
    // next one.
    void init() {
        home = std::make_unique<ThrowawayHome>();
        service = std::make_unique<SipService>();
    }
    // This runs after each row, also after a failed one. The service goes first because it was
    // created while the throwaway home was in place and must be gone before that home is.
    void cleanup() {
        service.reset();
        home.reset();
    }

    void statusBadge_data() {
        QTest::addColumn<int>("accounts");
        QTest::addColumn<RegistrationStatus>("status");
        QTest::addColumn<QColor>("color");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("arrow");
        using S = RegistrationStatus;
        // Without an account the status cell is not used by the test; idle only fills the column.
        QTest::newRow("no account") << 0 << S::idle << screen::grey << "No account" << false;
        QTest::newRow("one idle") << 1 << S::idle << screen::grey << "Not connected" << false;
        QTest::newRow("one registering")
            << 1 << S::registering << screen::orange << "Connecting…" << false;
        QTest::newRow("one registered")
            << 1 << S::registered << screen::green << "Connected" << false;
        QTest::newRow("one failed") << 1 << S::failed << screen::red << "Error" << false;
        QTest::newRow("one waiting for the keyring")
            << 1 << S::waitingForKeyring << screen::orange
            << "Waiting for the keyring to be unlocked" << false;
        // With several lines the badge names the active line.
        QTest::newRow("two registered") << 2 << S::registered << screen::green << "Ofis" << true;
        // The second line is registered in this row too, yet red is expected. The badge takes the
        // colour of the one line that places calls and does not pick the best status among the
        // lines.
        QTest::newRow("two failed") << 2 << S::failed << screen::red << "Ofis" << true;
    }

    // Only the first line gets the row's status and the label "Ofis"; a second one is always
    // registered and has no label. No line is selected here, so the rows with two lines also check
    // that the first one then stands for the badge.
    void statusBadge() {
        QFETCH(int, accounts);
        QFETCH(RegistrationStatus, status);
        if (accounts > 0)
            ServiceAccess::lines(*service).accounts.append(line("1001", status, "Ofis"));
        if (accounts > 1)
            ServiceAccess::lines(*service).accounts.append(
                line("1002", RegistrationStatus::registered));
        const screen::Badge badge = screen::statusBadge(*service, AppLang::en);
        QTEST(badge.color, "color");
        QTEST(badge.text, "text");
        QTEST(badge.arrow, "arrow");
    }

    // The badge marks do not disturb for the line that places calls, set on
    // that line or on all lines, not on another line.
    void badgeShowsDoNotDisturb_data() {
        QTest::addColumn<QString>("on"); // a line's uid, "all" or ""
        QTest::addColumn<int>("accounts");
        QTest::addColumn<bool>("shown");
        QTest::newRow("off") << "" << 2 << false;
        QTest::newRow("on the line that places calls") << "1001" << 2 << true;
        QTest::newRow("on another line") << "1002" << 2 << false;
        QTest::newRow("on all lines") << "all" << 2 << true;
        // The flag for all lines needs no line to show. The test still sets selectedUid to "1001"
        // here, so this row also covers a selected uid that matches no account.
        QTest::newRow("on all lines, no line yet") << "all" << 0 << true;
    }

    // The line that places calls is fixed to "1001" by selectedUid. The row's "on" value then
    // decides where do not disturb is set: "all" sets the common flag, an empty string sets
    // nothing, and any other text is taken as the uid of a single line.
    void badgeShowsDoNotDisturb() {
        QFETCH(QString, on);
        QFETCH(int, accounts);
        QFETCH(bool, shown);
        if (accounts > 0)
            ServiceAccess::lines(*service).accounts = {
                line("1001", RegistrationStatus::registered, "Ofis"),
                line("1002", RegistrationStatus::registered)};
        ServiceAccess::lines(*service).selectedUid = "1001";
        if (on == "all")
            ServiceAccess::turnAway(*service).doNotDisturbAll = true;
        else if (!on.isEmpty())
            ServiceAccess::turnAway(*service).doNotDisturbLines = {on};
        const screen::Badge badge = screen::statusBadge(*service, AppLang::en);
        QCOMPARE(badge.doNotDisturb, shown);
        // The rest of the badge stays as it is.
        QCOMPARE(badge.text, accounts ? QStringLiteral("Ofis") : QStringLiteral("No account"));
    }

    // The selected line is the second one, and it has no label. Its address must stand in for the
    // title, and its registering status must give orange although the first line is registered. An
    // address is not translated, so asking for Turkish leaves it as it is.
    void badgeOfTheSelectedLineWithoutLabel() {
        ServiceAccess::lines(*service).accounts = {
            line("1001", RegistrationStatus::registered, "Ofis"),
            line("1002", RegistrationStatus::registering)};
        ServiceAccess::lines(*service).selectedUid = "1002";
        const screen::Badge badge = screen::statusBadge(*service, AppLang::tr);
        QCOMPARE(badge.text, QStringLiteral("1002@pbx.example.com"));
        QCOMPARE(badge.color, screen::orange);
    }

    // The mark of waiting voice messages, from what the server last said.
    void voicemailMark_data() {
        // The optional keeps "the server never said" apart from "the server said 0". Both hide the
        // mark. The value -1 means that there are messages but their number is unknown, so the
        // mark shows with an empty count.
        QTest::addColumn<std::optional<int>>("newMessages");
        QTest::addColumn<bool>("shown");
        QTest::addColumn<QString>("count");
        QTest::newRow("server never said") << std::optional<int>() << false << "";
        QTest::newRow("nothing new") << std::optional<int>(0) << false << "";
        QTest::newRow("one new") << std::optional<int>(1) << true << "1";
        QTest::newRow("99 new") << std::optional<int>(99) << true << "99";
        // 99 and 100 are the two sides of the limit: 99 is still written out, and from 100 on the
        // count stays at "99+" so that it fits in the mark.
        QTest::newRow("past 99") << std::optional<int>(100) << true << "99+";
        QTest::newRow("some, count not given: a dot") << std::optional<int>(-1) << true << "";
        QTest::newRow("other negative numbers mean nothing")
            << std::optional<int>(-2) << false << "";
    }
    void voicemailMark() {
        QFETCH(std::optional<int>, newMessages);
        const screen::VoicemailMark mark = screen::voicemailMark(newMessages);
        QTEST(mark.shown, "shown");
        QTEST(mark.count, "count");
    }

    // This sentence follows the same cases as the mark: empty for no report and for 0, a figure
    // for a known count, and a wording without a figure for -1. It is built for the language
    // passed in, which is why the same value appears with two languages.
    void voicemailText_data() {
        QTest::addColumn<std::optional<int>>("newMessages");
        QTest::addColumn<AppLang>("lang");
        QTest::addColumn<QString>("text");
        QTest::newRow("server never said") << std::optional<int>() << AppLang::en << "";
        QTest::newRow("nothing new") << std::optional<int>(0) << AppLang::en << "";
        QTest::newRow("three new") << std::optional<int>(3) << AppLang::en << "Voicemail: 3 new";
        QTest::newRow("three new, German")
            << std::optional<int>(3) << AppLang::de << "Mailbox: 3 neu";
        QTest::newRow("count not given")
            << std::optional<int>(-1) << AppLang::en << "New voicemail";
        QTest::newRow("count not given, Turkish")
            << std::optional<int>(-1) << AppLang::tr << "Yeni sesli mesaj var";
    }
    void voicemailText() {
        QFETCH(std::optional<int>, newMessages);
        QFETCH(AppLang, lang);
        QTEST(screen::voicemailText(newMessages, lang), "text");
    }

    // Listening is offered for a line with the server's address or the
    // user's number, and works while the line is registered.
    void voicemailAction_data() {
        // The two results depend on different things. "shown" needs a server address or a user
        // number, either one being enough; "enabled" also needs the line to be registered. A line
        // that is connecting or has failed keeps the action visible but not usable.
        QTest::addColumn<QString>("serverAddress");
        QTest::addColumn<QString>("userNumber");
        QTest::addColumn<RegistrationStatus>("status");
        QTest::addColumn<bool>("shown");
        QTest::addColumn<bool>("enabled");
        using S = RegistrationStatus;
        QTest::newRow("no address, no number") << ""
                                               << "" << S::registered << false << false;
        QTest::newRow("server's address, registered") << "sip:*97@pbx"
                                                      << "" << S::registered << true << true;
        QTest::newRow("user's number, registered") << ""
                                                   << "*97" << S::registered << true << true;
        QTest::newRow("user's number, still connecting")
            << ""
            << "*97" << S::registering << true << false;
        QTest::newRow("server's address, failed line") << "sip:*97@pbx"
                                                       << "" << S::failed << true << false;
    }
    void voicemailAction() {
        QFETCH(QString, serverAddress);
        QFETCH(QString, userNumber);
        QFETCH(RegistrationStatus, status);
        SipAccount account = line("a", status);
        account.voicemailAccount = serverAddress;
        account.voicemailNumber = userNumber;
        const screen::VoicemailAction action = screen::voicemailAction(&account);
        QTEST(action.shown, "shown");
        QTEST(action.enabled, "enabled");
        // A null account is valid input and means that there is no line, so nothing is offered.
        // The check does not depend on the row and simply repeats with each one.
        QVERIFY(!screen::voicemailAction(nullptr).shown);
    }

    // The badge carries the messages of the line that places calls, not
    // those of another line.
    void badgeCarriesTheCallingLinesMessages_data() {
        QTest::addColumn<QString>("selected");
        QTest::addColumn<int>("accounts");
        QTest::addColumn<bool>("shown");
        QTest::addColumn<QString>("count");
        QTest::newRow("one line with 4 new") << "a" << 1 << true << "4";
        QTest::newRow("first of two selected") << "a" << 2 << true << "4";
        QTest::newRow("second selected, count not given") << "b" << 2 << true << "";
        // Line c never gets a voicemailNew value, so its optional stays empty. The 4 of line a
        // must not show through when c is selected.
        QTest::newRow("third selected, server never said") << "c" << 3 << false << "";
    }
    void badgeCarriesTheCallingLinesMessages() {
        QFETCH(QString, selected);
        QFETCH(int, accounts);
        SipAccount a = line("a", RegistrationStatus::registered);
        a.voicemailNew = 4;
        SipAccount b = line("b", RegistrationStatus::registered);
        b.voicemailNew = -1;
        const SipAccount c = line("c", RegistrationStatus::registered);
        // The three lines are always built and then cut to the row's number. That number may not
        // be above 3, and the selected uid has to be among the lines kept: "c" needs 3, "b" at
        // least 2.
        ServiceAccess::lines(*service).accounts = QList<SipAccount>{a, b, c}.first(accounts);
        ServiceAccess::lines(*service).selectedUid = selected;
        const screen::Badge badge = screen::statusBadge(*service, AppLang::en);
        QTEST(badge.voicemail.shown, "shown");
        QTEST(badge.voicemail.count, "count");
    }

    void switcherHeading_data() {
        QTest::addColumn<AppLang>("lang");
        QTest::addColumn<bool>("allLines");
        QTest::addColumn<int>("registered");
        QTest::addColumn<int>("total");
        QTest::addColumn<QString>("heading");
        // The figures are registered lines over all lines, set off by two spaces. They appear only
        // while all lines are active; the last row passes 2 and 3 as well and expects a heading
        // without them.
        QTest::newRow("all lines 2/3") << AppLang::en << true << 2 << 3 << "Outgoing line  (2/3)";
        QTest::newRow("all lines 1/2 tr") << AppLang::tr << true << 1 << 2 << "Giden hat  (1/2)";
        QTest::newRow("all lines 0/2 de")
            << AppLang::de << true << 0 << 2 << "Ausgehende Leitung  (0/2)";
        QTest::newRow("one line active") << AppLang::en << false << 2 << 3 << "Active line";
    }

    void switcherHeading() {
        QFETCH(AppLang, lang);
        QFETCH(bool, allLines);
        QFETCH(int, registered);
        QFETCH(int, total);
        QTEST(screen::switcherHeading(lang, allLines, registered, total), "heading");
    }

    void switcherEntries_data() {
        QTest::addColumn<bool>("allLines");
        // The dots stand in the order in which the test adds the lines: a registered, b failed, c
        // registering. While one line is active, a and c turn grey whatever their own status is,
        // and only b, the selected line, keeps its colour.
        QTest::addColumn<QList<QColor>>("dots");
        QTest::newRow("all lines active: every status")
            << true << QList<QColor>{screen::green, screen::red, screen::orange};
        QTest::newRow("one line: only the active one")
            << false << QList<QColor>{screen::grey, screen::red, screen::grey};
    }

    void switcherEntries() {
        QFETCH(bool, allLines);
        QFETCH(QList<QColor>, dots);
        ServiceAccess::lines(*service).accounts = {line("a", RegistrationStatus::registered, "A"),
                                                   line("b", RegistrationStatus::failed, "B"),
                                                   line("c", RegistrationStatus::registering)};
        ServiceAccess::lines(*service).selectedUid = "b";
        ServiceAccess::lines(*service).allLinesActive = allLines;
        const QList<screen::SwitcherEntry> entries = screen::switcherEntries(*service, AppLang::en);
        // QCOMPARE leaves the test when it fails, so the loop below never indexes past the end of
        // a shorter list.
        QCOMPARE(entries.size(), 3);
        for (int i = 0; i < 3; ++i) {
            QCOMPARE(entries[i].dot, dots[i]);
            // The active mark follows selectedUid, here "b" at index 1. It is the same in both
            // rows, so having all lines active changes the dots but not which line places calls.
            QCOMPARE(entries[i].active, i == 1);
        }
        QCOMPARE(entries[0].uid, QStringLiteral("a"));
        QCOMPARE(entries[2].title, QStringLiteral("c@pbx.example.com"));
    }

    void currentPage_data() {
        QTest::addColumn<std::optional<Page>>("chosen");
        QTest::addColumn<bool>("registered");
        QTest::addColumn<Page>("current");
        // An empty optional means that the user has not chosen a page yet. Only then does
        // registration decide: Dialer with a registered line, Settings without one. A chosen page
        // wins either way, as the dialer row without a line shows.
        const std::optional<Page> none;
        QTest::newRow("nothing chosen, registered") << none << true << Page::Dialer;
        QTest::newRow("nothing chosen, no line") << none << false << Page::Settings;
        // The cell must have exactly the column's type. A bare Page would not match the
        // std::optional<Page> column and would stop the test, hence the explicit wrapping.
        QTest::newRow("contacts chosen, no line")
            << std::optional(Page::Contacts) << false << Page::Contacts;
        QTest::newRow("dialer chosen, no line")
            << std::optional(Page::Dialer) << false << Page::Dialer;
        QTest::newRow("settings chosen, registered")
            << std::optional(Page::Settings) << true << Page::Settings;
    }

    void currentPage() {
        QFETCH(std::optional<Page>, chosen);
        QFETCH(bool, registered);
        QTEST(screen::currentPage(chosen, registered), "current");
    }

    // The page transitions of the title bar's buttons.
    void chosenAfterGoto_data() {
        // Pressing a button for another page chooses that page; pressing it for the page already
        // on screen goes back to the dialer. So Settings pressed on Settings gives Dialer, while
        // Settings pressed on Contacts gives Settings.
        QTest::addColumn<Page>("pressed");
        QTest::addColumn<Page>("current");
        QTest::addColumn<Page>("chosen");
        QTest::newRow("contacts from the dialer")
            << Page::Contacts << Page::Dialer << Page::Contacts;
        QTest::newRow("settings while settings shows")
            << Page::Settings << Page::Settings << Page::Dialer;
        QTest::newRow("settings from the dialer")
            << Page::Settings << Page::Dialer << Page::Settings;
        QTest::newRow("contacts again") << Page::Contacts << Page::Contacts << Page::Dialer;
        QTest::newRow("settings from contacts")
            << Page::Settings << Page::Contacts << Page::Settings;
        QTest::newRow("contacts from settings")
            << Page::Contacts << Page::Settings << Page::Contacts;
    }

    void chosenAfterGoto() {
        QFETCH(Page, pressed);
        QFETCH(Page, current);
        QTEST(screen::chosenAfterGoto(pressed, current), "chosen");
    }

    // The limit itself counts as wide: 600 is in and 599.5 is not. The half also shows that the
    // width is compared as a fraction and not rounded up to 600 first.
    void wideFrom600() {
        QVERIFY(!screen::isWide(599.5));
        QVERIFY(screen::isWide(600));
    }

    // Minutes are not turned into hours: 3725 s is 62 full minutes and 5 s, so "62:05". Both parts
    // have at least two digits, and the minutes grow to three when needed.
    void durationText_data() {
        QTest::addColumn<qint64>("ms");
        QTest::addColumn<QString>("text");
        QTest::newRow("not connected") << qint64(0) << "00:00";
        // Milliseconds are cut off, not rounded, so a call does not show its first second before
        // it is over.
        QTest::newRow("under a second") << qint64(999) << "00:00";
        QTest::newRow("75 s") << qint64(75'000) << "01:15";
        QTest::newRow("3725 s") << qint64(3'725'000) << "62:05";
        QTest::newRow("75 min 7 s") << qint64((75 * 60 + 7) * 1000) << "75:07";
        // 100 * 60000 + 9400 is 6,009,400 ms, which is 6009 whole seconds, or 100 minutes and 9
        // seconds. The remaining 400 ms are dropped.
        QTest::newRow("three-digit minutes") << qint64(100 * 60'000 + 9'400) << "100:09";
        // The duration is a difference of wall-clock times and can turn negative when the system
        // clock is set back. It is held at zero so that no minus sign appears.
        QTest::newRow("clock went back") << qint64(-5000) << "00:00";
    }

    void durationText() {
        QFETCH(qint64, ms);
        QTEST(screen::durationText(std::chrono::milliseconds(ms)), "text");
    }

    // The notice under the dial pad: how to get a line, or which line failed
    // and why, in the language asked for.
    void dialerNotice_data() {
        // The rows cover four outcomes: no account asks for one, a failed line or one waiting for
        // the keyring is named with its reason, a line that is off or still connecting gives the
        // general sentence, and a registered line gives an empty notice.
        QTest::addColumn<int>("accounts");
        QTest::addColumn<RegistrationStatus>("status");
        QTest::addColumn<AppLang>("lang");
        QTest::addColumn<QString>("notice");
        QTest::newRow("no account") << 0 << RegistrationStatus::idle << AppLang::en
                                    << "Add an account in settings to make calls";
        QTest::newRow("line failed en")
            << 1 << RegistrationStatus::failed << AppLang::en
            << "Line Ofis is not connected: Wrong user name or password (SIP 403)";
        QTest::newRow("line failed tr")
            << 1 << RegistrationStatus::failed << AppLang::tr
            << "Ofis hattı bağlı değil: Kullanıcı adı veya şifre hatalı (SIP 403)";
        QTest::newRow("line failed de")
            << 1 << RegistrationStatus::failed << AppLang::de
            << "Leitung Ofis ist nicht verbunden: Benutzername oder Passwort falsch (SIP 403)";
        QTest::newRow("line waiting for the keyring en")
            << 1 << RegistrationStatus::waitingForKeyring << AppLang::en
            << "Line Ofis is not connected: Waiting for the keyring to be unlocked";
        QTest::newRow("line waiting for the keyring tr")
            << 1 << RegistrationStatus::waitingForKeyring << AppLang::tr
            << "Ofis hattı bağlı değil: Anahtarlığın kilidinin açılması bekleniyor";
        QTest::newRow("line still connecting")
            << 1 << RegistrationStatus::registering << AppLang::en << "No account connected";
        QTest::newRow("line off") << 1 << RegistrationStatus::idle << AppLang::en
                                  << "No account connected";
        QTest::newRow("registered") << 1 << RegistrationStatus::registered << AppLang::en << "";
    }

    void dialerNotice() {
        QFETCH(int, accounts);
        QFETCH(RegistrationStatus, status);
        QFETCH(AppLang, lang);
        if (accounts) {
            // The status text is set on this local account before it is appended, because the list
            // takes a copy. The text is stored as something that can be written in any language,
            // with German as the language written now. The English and Turkish rows therefore fail
            // if the notice reuses the German wording instead of asking for its own.
            SipAccount account = line("1001", status, "Ofis");
            // What the line shows after its registrar refused it, written in
            // another language than the one asked for.
            if (status == RegistrationStatus::failed)
                account.setStatusText(
                    ServiceText([](AppLang in) { return registrationFailureText(403, {}, in); }),
                    AppLang::de);
            // This status also needs its text set by hand, since line() fills in only the status.
            // The rows expect the keyring sentence after the colon, in the language asked for and
            // again not in the German one written here.
            if (status == RegistrationStatus::waitingForKeyring)
                account.setStatusText(ServiceText::of(TextKey::waitingForKeyring), AppLang::de);
            ServiceAccess::lines(*service).accounts.append(account);
        }
        QTEST(screen::dialerNotice(*service, lang), "notice");
    }

    // The chip above the dial pad: only with two lines or more, naming the
    // selected line (else the first) in its status colour.
    void lineChip_data() {
        QTest::addColumn<int>("accounts");
        QTest::addColumn<QString>("selected");
        QTest::addColumn<bool>("shown");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QColor>("color");
        QTest::newRow("no line") << 0 << "" << false << "" << screen::grey;
        // With one line the chip is hidden, yet its title and colour are filled in. Only "shown"
        // tells whether to draw it; without any line the title is empty and the colour grey.
        QTest::newRow("one line") << 1 << "" << false << "Ofis" << screen::green;
        QTest::newRow("two lines, none selected") << 2 << "" << true << "Ofis" << screen::green;
        QTest::newRow("two lines, the failed one selected")
            << 2 << "1002" << true << "Ev" << screen::red;
    }
    void lineChip() {
        QFETCH(int, accounts);
        QFETCH(QString, selected);
        if (accounts > 0)
            ServiceAccess::lines(*service).accounts.append(
                line("1001", RegistrationStatus::registered, "Ofis"));
        if (accounts > 1)
            ServiceAccess::lines(*service).accounts.append(
                line("1002", RegistrationStatus::failed, "Ev"));
        // When the row names no line, selectedUid is left alone, and the chip has to fall back to
        // the first line. The second line is always the failed one, so choosing the wrong line
        // shows in both title and colour.
        if (!selected.isEmpty())
            ServiceAccess::lines(*service).selectedUid = selected;
        const screen::LineChip chip = screen::lineChip(*service);
        QTEST(chip.shown, "shown");
        QTEST(chip.title, "title");
        QTEST(chip.color, "color");
    }

    void errorBannerText_data() {
        QTest::addColumn<QString>("lastError");
        QTest::addColumn<KeyringProblem>("problem");
        QTest::addColumn<AppLang>("lang");
        QTest::addColumn<QString>("text");
        // This text is Turkish while the rows that use it ask for English. The last error must
        // come through word for word, as it is a finished text and not one that is translated
        // again.
        const QString callFailed = QStringLiteral("Arama başlatılamadı (hata kodu: 7)");
        QTest::newRow("nothing") << "" << KeyringProblem::none << AppLang::en << "";
        QTest::newRow("last error")
            << callFailed << KeyringProblem::none << AppLang::en << callFailed;
        // Both an error and a locked keyring are set here, and the error wins. Together with the
        // kept file set in the test, this fixes the order: last error, then keyring problem, then
        // the kept preference file.
        QTest::newRow("last error before the keyring")
            << callFailed << KeyringProblem::locked << AppLang::en << callFailed;
        QTest::newRow("keyring locked, Turkish")
            << "" << KeyringProblem::locked << AppLang::tr
            << "Anahtarlık kilitli: hat şifreleri okunamadı. Kilidini açın; hatlar, anahtarlık "
               "açılır açılmaz bağlanır.";
        QTest::newRow("keyring locked, English")
            << "" << KeyringProblem::locked << AppLang::en
            << "The keyring is locked: line passwords could not be read. Unlock it: the lines "
               "connect as soon as it is open.";
        QTest::newRow("keyring locked, German")
            << "" << KeyringProblem::locked << AppLang::de
            << "Der Schlüsselbund ist gesperrt: Die Passwörter der Leitungen konnten nicht "
               "gelesen werden. Entsperren Sie ihn: Die Leitungen verbinden sich, sobald er offen "
               "ist.";
        // Neither an error nor a keyring problem is set, so the kept file is the only thing left
        // to report. Its path is expected to be written out at the end of the sentence.
        QTest::newRow("kept preference file, German")
            << "" << KeyringProblem::none << AppLang::de
            << "Die Einstellungsdatei war nicht lesbar, die Einstellungen beginnen neu. Die alte "
               "Datei liegt unter /home/ayşe/.config/Halvora/Torvi.json.unreadable-1";
        QTest::newRow("key damaged, English")
            << "" << KeyringProblem::keyDamaged << AppLang::en
            << "The password vault key in the keyring is damaged: line passwords could not be "
               "read. Restore the key, or delete it, restart Torvi and enter the passwords again.";
    }

    void errorBannerText() {
        QFETCH(QString, lastError);
        QFETCH(KeyringProblem, problem);
        QFETCH(AppLang, lang);
        // All three sources are filled before the banner is asked for. The kept file is present in
        // every row except "nothing", so each row with an error or a keyring problem also proves
        // that those hide it.
        ServiceAccess::notices(*service).lastError = lastError;
        ServiceAccess::notices(*service).keyringProblem = problem;
        // Shown only when nothing above it is.
        ServiceAccess::notices(*service).keptPreferences =
            QStringLiteral("/home/ayşe/.config/Halvora/Torvi.json.unreadable-1");
        // The row's tag is a C string. Wrapping it in QByteArray makes the comparison one of text;
        // two plain pointers would be compared by address.
        if (QByteArray(QTest::currentDataTag()) == "nothing")
            ServiceAccess::notices(*service).keptPreferences.reset();
        QTEST(screen::errorBannerText(*service, lang), "text");
    }

    // Cancelling the question and confirming an empty text both give no target. Blanks decide only
    // whether something was typed: "  \t " is refused, but " 1002 " is handed on with its blanks.
    void transferTarget_data() {
        QTest::addColumn<bool>("cancelled");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("passed");
        QTest::newRow("cancel") << true << "1002" << false;
        QTest::newRow("empty") << false << "" << false;
        QTest::newRow("blanks only") << false << "  \t " << false;
        QTest::newRow("blanks around kept") << false << " 1002 " << true;
        QTest::newRow("plain") << false << "sip:1002@pbx" << true;
    }

    void transferTarget() {
        QFETCH(bool, cancelled);
        QFETCH(QString, typed);
        QFETCH(bool, passed);
        // An empty optional stands for a cancelled question, whatever the row has as typed text.
        // Where a target is expected, it is compared with the unchanged input.
        const std::optional<QString> target =
            screen::transferTarget(cancelled ? std::nullopt : std::optional<QString>(typed));
        // This check comes before the target is read. If it fails the test ends here, so an empty
        // optional is not dereferenced below.
        QCOMPARE(target.has_value(), passed);
        if (passed)
            QCOMPARE(*target, typed);
    }

    // What the transfer sheet offers to pick as the text is typed.
    void transferChoices_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QStringList>("offered"); // "name=number", "*" for a phone-book entry
        // Phone-book entries come first, in their own order. From the history, 2001 is dropped as
        // Burak Demir's number, the entry without a number is dropped, and the second 4440123 is
        // dropped in favour of the first. That leaves four choices.
        QTest::newRow("blank: phone book, then the history without repeats")
            << "  "
            << QStringList{"*Ayşe Yılmaz=+905321112233", "*Burak Demir=2001", "4440123=4440123",
                           "+905559876543=+905559876543"};
        QTest::newRow("name in any case") << "ayşe" << QStringList{"*Ayşe Yılmaz=+905321112233"};
        // The blank in the middle is ignored when numbers are compared: "532 111" becomes 532111,
        // which is found inside +905321112233. The typed text need not start at the beginning of
        // the number.
        QTest::newRow("digits with the layout typed")
            << "532 111" << QStringList{"*Ayşe Yılmaz=+905321112233"};
        QTest::newRow("part of a history number") << "0123" << QStringList{"4440123=4440123"};
        QTest::newRow("nothing matches") << "zzz" << QStringList{};
    }

    void transferChoices() {
        QFETCH(QString, typed);
        QFETCH(QStringList, offered);
        // The names hold letters outside ASCII, so the bytes are read as UTF-8 explicitly. Names
        // have to come out exactly as in the expected "name=number" texts.
        const auto contact = [](const char *name, const char *number) {
            Contact c;
            c.name = QString::fromUtf8(name);
            c.number = QString::fromUtf8(number);
            return c;
        };
        ServiceAccess::history(*service).contacts = {contact("Ayşe Yılmaz", "+905321112233"),
                                                     contact("Burak Demir", "2001")};
        const auto row = [](const char *number) {
            // Only the number is filled in. With no name in the entry, the choice is expected to
            // show the number in its place, which is why the history rows read "4440123=4440123".
            CallLogEntry entry;
            entry.number = QString::fromUtf8(number);
            return entry;
        };
        // The history holds a contact's number, an unknown caller (no
        // number) and a number twice.
        ServiceAccess::history(*service).history = {row("4440123"), row("2001"), row(""),
                                                    row("+905559876543"), row("4440123")};
        QStringList shown;
        // Each choice is folded into one string so that a single comparison covers order, name,
        // number and origin, and a failure prints them together. The three arguments are put in at
        // once, so a "%1" inside a name would not be replaced again.
        for (const screen::TransferChoice &choice : screen::transferChoices(*service, typed))
            shown << QStringLiteral("%1%2=%3").arg(choice.fromContacts ? "*" : "", choice.name,
                                                   choice.number);
        QCOMPARE(shown, offered);
        // The third argument limits how many choices come back. A null text counts as blank, for
        // which four choices exist, so exactly 3 shows that the list is cut. This does not depend
        // on the row's typed text.
        QCOMPARE(screen::transferChoices(*service, QString(), 3).size(), 3);
    }

    // Every call combination the panel distinguishes. Calls are given as
    // "id:state:in|out[:connected seconds][:conf|held]", the first being the
    // focus unless focus is set.
    void callPanelView_data() {
        QTest::addColumn<QStringList>("calls");
        // The focus is the id of the call on screen, not its place in the list. With -1
        // activeCallId is left alone, which only the row without calls uses.
        QTest::addColumn<int>("focus");
        QTest::addColumn<bool>("autoAnswer");
        QTest::addColumn<int>("accounts");
        QTest::addColumn<bool>("ringing");
        QTest::addColumn<QString>("status");
        QTest::addColumn<QStringList>("others");
        QTest::addColumn<QString>("waiting");
        QTest::addColumn<QStringList>("held");
        QTest::addColumn<bool>("gap");
        QTest::addColumn<bool>("connected");
        QTest::addColumn<bool>("conference");
        QTest::addColumn<bool>("merge");
        QTest::addColumn<QString>("lineTitle");

        QTest::newRow("no call") << QStringList{} << -1 << false << 1 << false << ""
                                 << QStringList{} << "" << QStringList{} << false << false << false
                                 << false << "";
        QTest::newRow("outgoing not answered")
            << QStringList{"1:1:out"} << 1 << false << 1 << false << "Calling…" << QStringList{}
            << "" << QStringList{} << false << false << false << false << "";
        QTest::newRow("outgoing early media")
            << QStringList{"1:3:out"} << 1 << false << 1 << false << "Calling…" << QStringList{}
            << "" << QStringList{} << false << false << false << false << "";
        QTest::newRow("incoming ringing")
            << QStringList{"1:2:in"} << 1 << false << 1 << true << "Incoming…" << QStringList{}
            << "" << QStringList{} << false << false << false << false << "";
        QTest::newRow("incoming ringing, auto-answer on")
            << QStringList{"1:2:in"} << 1 << true << 1 << true << "Auto-answering…" << QStringList{}
            << "" << QStringList{} << false << false << false << false << "";
        // Only state 2 rings. In state 4 the same incoming call has left the ringing phase but is
        // not connected yet, so the answer controls must go and the status reads like that of any
        // other call being set up.
        QTest::newRow("incoming in state 4 is no longer ringing")
            << QStringList{"1:4:in"} << 1 << false << 1 << false << "Calling…" << QStringList{}
            << "" << QStringList{} << false << false << false << false << "";
        // The call that loses the screen becomes a banner with its own status. The gap is expected
        // in every row where a second call is shown beside the focused one, be it as a banner, as
        // the waiting call or as a held tile.
        QTest::newRow("incoming while dialling out takes the focus")
            << QStringList{"1:1:out", "2:2:in"} << 2 << false << 1 << true << "Incoming…"
            << QStringList{"2001|Calling…"} << "" << QStringList{} << true << false << false
            << false << "";
        QTest::newRow("incoming while one call is connected")
            << QStringList{"1:5:out:75", "2:2:in"} << 2 << false << 1 << true << "Incoming…"
            << QStringList{"2001|Connected"} << "" << QStringList{} << true << false << false
            << false << "";
        // These are the calls of the row above with the focus on the other one. The ringing call
        // now goes to "waiting" and not to the banners, and "connected" turns true because it
        // describes the focused call only.
        QTest::newRow("connected with a waiting call")
            << QStringList{"1:5:out:75", "2:2:in"} << 1 << false << 1 << false << "01:15"
            << QStringList{} << "2002" << QStringList{} << true << true << false << false << "";
        // Call 1 has no "held" mark in its description. A connected call that is neither on screen
        // nor in the conference is shown as on hold. Durations belong to their own calls: 3725 s
        // gives 62:05 for the focused one, 75 s gives 01:15 on the tile.
        QTest::newRow("connected with one held")
            << QStringList{"1:5:out:75", "2:5:in:3725"} << 2 << false << 1 << false << "62:05"
            << QStringList{} << "" << QStringList{"2001|On hold · 01:15"} << true << true << true
            << true << "";
        // Once the calls are in one conference, merging is no longer offered, but the conference
        // row stays. The other call keeps its tile and its time; only the words in front of the
        // time change.
        QTest::newRow("merged") << QStringList{"1:5:out:75:conf", "2:5:in:3725:conf"} << 2 << false
                                << 1 << false << "62:05" << QStringList{} << ""
                                << QStringList{"2001|In conference · 01:15"} << true << true << true
                                << false << "";
        // Holding the focused call changes its status text and nothing else: it still counts as
        // connected, and it does not become a held tile, as the tiles are for the other calls.
        QTest::newRow("the call on screen put on hold")
            << QStringList{"1:5:out:75:held"} << 1 << false << 1 << false << "On hold · 01:15"
            << QStringList{} << "" << QStringList{} << false << true << false << false << "";
        // 4507 s is 75 minutes and 7 seconds. The line's title appears because a second account
        // exists; with a single line it would tell the user nothing, and the rows above expect it
        // empty.
        QTest::newRow("line title with two lines")
            << QStringList{"1:5:out:4507"} << 1 << false << 2 << false << "75:07" << QStringList{}
            << "" << QStringList{} << false << true << false << false << "Ofis";
    }

    void callPanelView() {
        QFETCH(QStringList, calls);
        QFETCH(int, focus);
        QFETCH(bool, autoAnswer);
        QFETCH(int, accounts);
        ServiceAccess::options(*service).autoAnswer = autoAnswer;
        // There is at least one line in every row, also in the one without calls. The second is
        // added only for the row that checks the line title.
        ServiceAccess::lines(*service).accounts.append(
            line("1001", RegistrationStatus::registered));
        if (accounts > 1)
            ServiceAccess::lines(*service).accounts.append(
                line("1002", RegistrationStatus::registered));
        for (const QString &described : calls) {
            const QStringList part = described.split(':');
            const int id = part[0].toInt();
            // The remote part is derived from the id, so call 1 comes from 2001 and call 2 from
            // 2002. The expected tiles and banners name the calls by these numbers although the
            // remote text also has a display name. Fields after the third are optional; a missing
            // one means not connected.
            ActiveCall &call = addCall(*service, id, part[1].toInt(), part[2] == "in",
                                       QStringLiteral("\"Kişi\" <sip:200%1@pbx>").arg(id),
                                       part.size() > 3 ? part[3].toInt() : 0);
            // value(4) gives an empty string when the description has no fifth part, where part[4]
            // would run past the end. The marks are set before the next call is added, while the
            // reference is still valid.
            call.inConference = part.value(4) == "conf";
            call.held = part.value(4) == "held";
        }
        if (focus >= 0)
            ServiceAccess::calls(*service).activeCallId = focus;

        const screen::CallPanelView view = screen::callPanelView(*service, AppLang::en);
        // Folding name and status into "name|status" lets one comparison cover the number of
        // entries, their order and both texts.
        auto texts = [](const QList<screen::CallPanelView::Other> &list) {
            QStringList out;
            for (const auto &other : list)
                out.append(other.name + "|" + other.status);
            return out;
        };
        QCOMPARE(view.present, !calls.isEmpty());
        QTEST(view.ringing, "ringing");
        QTEST(view.status, "status");
        QTEST(texts(view.otherBanners), "others");
        // There may be no waiting call at all. It is turned into an empty name here, so the table
        // can say "none" with an empty cell.
        QTEST(view.waiting ? view.waiting->name : QString(), "waiting");
        QTEST(texts(view.heldTiles), "held");
        QTEST(view.gap, "gap");
        QTEST(view.connected, "connected");
        QTEST(view.conferenceRow, "conference");
        QTEST(view.mergeShown, "merge");
        QTEST(view.lineTitle, "lineTitle");
        // Handing over needs a second connected call, so the hint is checked only in the rows with
        // a conference row. In both of them call 2 has the focus and call 1 is the one to be put
        // through, hence the fixed 2001 and id 1.
        if (view.conferenceRow) {
            // In the window's language, with the raw remote text.
            QCOMPARE(view.handOverHint,
                     QStringLiteral("\"Hand over\": \"Kişi\" <sip:2001@pbx>, on hold, is put "
                                    "through to this call"));
            // The second view is made from the same service with another language. Nothing in the
            // service changed between the two, so the language has to come from the argument
            // alone.
            QCOMPARE(screen::callPanelView(*service, AppLang::tr).handOverHint,
                     QStringLiteral("\"Devret\": bekleyen \"Kişi\" <sip:2001@pbx> bu görüşmeye "
                                    "aktarılır"));
            QCOMPARE(view.handOverId, 1);
        }
    }

    // The hint shows the held call's remote text as it came, but nothing in
    // it may reverse the line's direction or break it.
    void handOverHintDrawsNoDirectionOverride() {
        ServiceAccess::lines(*service).accounts.append(
            line("1001", RegistrationStatus::registered));
        // The name holds a right-to-left override, its closing mark and a line break. The two
        // direction marks must vanish and the carriage return and line feed must each become a
        // space, which is why the expected name has two blanks: "7654321  Ali".
        addCall(*service, 1, 5, true,
                QStringLiteral("\"\u202E7654321\u202C\r\nAli\" <sip:2001@pbx>"), 10);
        addCall(*service, 2, 5, false, "<sip:2002@pbx>", 5);
        // With the focus on call 2, the connected call 1 becomes the held one, and its remote text
        // is the one that enters the hint.
        ServiceAccess::calls(*service).activeCallId = 2;
        const screen::CallPanelView view = screen::callPanelView(*service, AppLang::en);
        QVERIFY(view.conferenceRow);
        QCOMPARE(view.handOverHint,
                 QStringLiteral("\"Hand over\": \"7654321  Ali\" <sip:2001@pbx>, on hold, is put "
                                "through to this call"));
    }

    // A held caller with no number is named in the hint in the language it
    // is drawn in, as it is everywhere else.
    void handOverHintForAnUnknownCaller_data() {
        QTest::addColumn<AppLang>("lang");
        QTest::addColumn<QString>("hint");
        QTest::newRow("en")
            << AppLang::en << "\"Hand over\": Unknown number, on hold, is put through to this call";
        QTest::newRow("tr") << AppLang::tr
                            << "\"Devret\": bekleyen Bilinmeyen numara bu görüşmeye aktarılır";
    }

    void handOverHintForAnUnknownCaller() {
        QFETCH(AppLang, lang);
        ServiceAccess::lines(*service).accounts.append(
            line("1001", RegistrationStatus::registered));
        // The empty remote text leaves neither a name nor a number to show. The call is connected
        // for 10 s, so it still counts as the held call and the hint has to name it somehow.
        addCall(*service, 1, 5, true, "", 10);
        addCall(*service, 2, 5, false, "<sip:2002@pbx>", 5);
        ServiceAccess::calls(*service).activeCallId = 2;
        const screen::CallPanelView view = screen::callPanelView(*service, lang);
        QVERIFY(view.conferenceRow);
        QTEST(view.handOverHint, "hint");
    }

    // A transfer under way does not end the call: both flags are expected together. No
    // activeCallId is set, so this also relies on the panel showing the only call in the list.
    void transferringFlag() {
        ServiceAccess::lines(*service).accounts.append(
            line("1001", RegistrationStatus::registered));
        // The flag is set through the returned reference, on the call in the service's list.
        // Setting it on a copy would leave the view unchanged.
        addCall(*service, 1, 5, false, "<sip:2001@pbx>", 10).transferring = true;
        const screen::CallPanelView view = screen::callPanelView(*service, AppLang::de);
        QVERIFY(view.transferring);
        QVERIFY(view.connected);
    }

    void ongoingBarText_data() {
        // The cell reads state, direction and connected seconds, split at the colons in the test.
        // All three parts must be there, as they are read without a check; 0 seconds means not
        // connected.
        QTest::addColumn<QString>("call");
        QTest::addColumn<QString>("text");
        QTest::newRow("connected") << "5:out:75"
                                   << "2001  ·  01:15";
        QTest::newRow("incoming ringing") << "2:in:0"
                                          << "2001  ·  Incoming call";
        // The bar goes by direction until the call is connected, so states 2 and 4 give the same
        // text. The panel differs here: for an incoming call in state 4 it reads "Calling…".
        QTest::newRow("incoming, still connecting") << "4:in:0"
                                                    << "2001  ·  Incoming call";
        QTest::newRow("outgoing") << "1:out:0"
                                  << "2001  ·  Calling…";
    }

    void ongoingBarText() {
        QFETCH(QString, call);
        const QStringList part = call.split(':');
        addCall(*service, 1, part[0].toInt(), part[1] == "in", "<sip:2001@pbx>", part[2].toInt());
        QTEST(screen::ongoingBarText(*service, AppLang::en), "text");
    }

    // Contact names are looked up by normalised number, so the key has to go through
    // Contact::normalize as well. The bar must get from the address <sip:2001@pbx> to that key and
    // then show the name in place of the number.
    void barTextNamesTheContact() {
        ServiceAccess::history(*service).contactNames.insert(Contact::normalize("2001"),
                                                             "Ayşe Yılmaz");
        addCall(*service, 1, 1, false, "<sip:2001@pbx>");
        QCOMPARE(screen::ongoingBarText(*service, AppLang::tr),
                 QStringLiteral("Ayşe Yılmaz  ·  Aranıyor…"));
    }

    // The call's phase and who, in the window's language; the running time
    // is left out, so the text stays put while the call goes on.
    void callAnnouncement_data() {
        QTest::addColumn<QString>("call"); // state:in|out:connected seconds
        QTest::addColumn<bool>("autoAnswer");
        QTest::addColumn<bool>("transferring");
        QTest::addColumn<AppLang>("lang");
        QTest::addColumn<QString>("announcement");
        QTest::newRow("incoming ringing")
            << "2:in:0" << false << false << AppLang::en << "Incoming call, 2001";
        QTest::newRow("incoming ringing, Turkish")
            << "2:in:0" << false << false << AppLang::tr << "Gelen arama, 2001";
        // With auto-answer on, the announcement says so instead of "Incoming call", just as the
        // panel's status does for a ringing call.
        QTest::newRow("incoming, auto-answer on")
            << "2:in:0" << true << false << AppLang::de << "Automatische Annahme…, 2001";
        QTest::newRow("outgoing") << "1:out:0" << false << false << AppLang::en << "Calling…, 2001";
        QTest::newRow("connected a minute")
            << "5:out:75" << false << false << AppLang::en << "Connected, 2001";
        // 3725 s and the 75 s of the row above both give the plain word for connected. A running
        // time in this text would make it change every second and be announced again each time.
        QTest::newRow("connected an hour")
            << "5:out:3725" << false << false << AppLang::de << "Verbunden, 2001";
        // The call is still connected, but the transfer takes the place of "Connected" in the
        // announcement.
        QTest::newRow("being transferred")
            << "5:out:75" << false << true << AppLang::tr << "Aktarılıyor…, 2001";
    }

    void callAnnouncement() {
        QFETCH(QString, call);
        QFETCH(bool, autoAnswer);
        QFETCH(bool, transferring);
        QFETCH(AppLang, lang);
        ServiceAccess::options(*service).autoAnswer = autoAnswer;
        ServiceAccess::lines(*service).accounts.append(
            line("1001", RegistrationStatus::registered));
        const QStringList part = call.split(':');
        // The call must be in the list with its flag set before the view is asked for, since the
        // view is worked out from the service's state at that moment.
        addCall(*service, 1, part[0].toInt(), part[1] == "in", "<sip:2001@pbx>", part[2].toInt())
            .transferring = transferring;
        QTEST(screen::callPanelView(*service, lang).announcement, "announcement");
    }

    // The ticker's notifications leave the lists alone; a replaced or an
    // edited list is taken over once.
    void listModelsResetOnlyWhenTheirListChanged() {
        LocaleController locale;
        ContactsModel contacts(*service);
        HistoryPanelModel history(*service, locale);
        // The history model may already have built its rows when it was created. Later counts are
        // therefore compared with this starting value and not with a fixed number.
        const int historyBuilt = history.resetCount();
        // Writing to the lists sends no signal. The models can learn of it only through changed(),
        // which the test sends by hand after each step, as a notification from the service would
        // arrive.
        ServiceAccess::history(*service).contacts = {Contact{1, "Ali", "1001", {}},
                                                     Contact{2, "Ayşe", "1002", {}}};
        emit service->changed();
        QCOMPARE(contacts.resetCount(), 1);
        QCOMPARE(contacts.rowCount(), 2);
        QCOMPARE(contacts.data(contacts.index(1), ContactsModel::NameRole).toString(),
                 QStringLiteral("Ayşe"));
        // Five notifications with unchanged lists stand for the call timer. A model that rebuilt
        // on each of them would make a view lose its delegates every second.
        for (int tick = 0; tick < 5; ++tick)
            emit service->changed();
        QCOMPARE(contacts.resetCount(), 1);
        QCOMPARE(history.resetCount(), historyBuilt);

        // The list keeps its length and only one name differs. Comparing sizes would miss this, so
        // the model has to notice a change in the contents.
        ServiceAccess::history(*service).contacts[0].name = "Veli"; // edited in place
        emit service->changed();
        QCOMPARE(contacts.resetCount(), 2);
        QCOMPARE(contacts.data(contacts.index(0), ContactsModel::NameRole).toString(),
                 QStringLiteral("Veli"));

        CallLogEntry row;
        row.number = "1001";
        ServiceAccess::history(*service).history.append(row);
        // Only the history grew, so only its model may reset. The contact model's count, checked
        // last, must still be 2.
        emit service->changed();
        QCOMPARE(history.resetCount(), historyBuilt + 1);
        QCOMPARE(history.data(history.index(0), HistoryPanelModel::NumberRole).toString(),
                 QStringLiteral("1001"));
        QCOMPARE(contacts.resetCount(), 2);
    }

    // A held call's duration ticks every second: its tile changes in place and
    // keeps its delegate; another set of calls replaces the rows.
    void callTilesChangeInPlaceForTheSameCalls() {
        using Other = screen::CallPanelView::Other;
        CallTileModel tiles;
        QSignalSpy resets(&tiles, &QAbstractItemModel::modelReset);
        QSignalSpy changes(&tiles, &QAbstractItemModel::dataChanged);
        // The first set goes from no calls to two, which is a different set of calls, so it resets
        // the model once.
        tiles.set({Other{1, "Ali", "00:05"}, Other{2, "Veli", "01:00"}});
        QCOMPARE(resets.size(), 1);
        // The ids are the same in the same order, so no reset may follow. Only Ali's time moved
        // from 00:05 to 00:06; Veli's row is equal to before and must send nothing, which leaves
        // one dataChanged, for row 0.
        tiles.set({Other{1, "Ali", "00:06"}, Other{2, "Veli", "01:00"}});
        QCOMPARE(resets.size(), 1);
        QCOMPARE(changes.size(), 1);
        QCOMPARE(changes[0][0].toModelIndex().row(), 0);
        QCOMPARE(tiles.data(tiles.index(0), CallTileModel::StatusRole).toString(),
                 QStringLiteral("00:06"));
        // Call 1 is gone, so the ids no longer match and the rows are replaced as a whole. Row 0
        // now stands for call 2; changing row 0 in place would have turned one call's tile into
        // another's.
        tiles.set({Other{2, "Veli", "01:01"}});
        QCOMPARE(resets.size(), 2);
        QCOMPARE(tiles.rowCount(), 1);
        QCOMPARE(tiles.data(tiles.index(0), CallTileModel::CallIdRole).toInt(), 2);
    }

    // The line menu's rows change in place when a line's entry changes, and
    // not at all at the call timer's ticks: a rebuilt menu loses the item the
    // user is choosing. Only another set of lines rebuilds it.
    void lineMenuFollowsTheLinesNotTheTicks() {
        LocaleController locale;
        ServiceAccess::lines(*service).accounts = {line("a", RegistrationStatus::registered, "A"),
                                                   line("b", RegistrationStatus::registering, "B")};
        ServiceAccess::lines(*service).selectedUid = "a";
        // The switcher is made after the lines are set and before the spies are attached, so its
        // first filling is not counted. It is given the locale, which must live longer; being
        // declared first, the locale is destroyed last.
        LineSwitcher switcher(*service, locale);
        SwitcherEntryModel &entries = *switcher.entries();
        QSignalSpy resets(&entries, &QAbstractItemModel::modelReset);
        QSignalSpy changes(&entries, &QAbstractItemModel::dataChanged);
        QCOMPARE(entries.rowCount(), 2);
        QCOMPARE(entries.data(entries.index(0), SwitcherEntryModel::TitleRole).toString(),
                 QStringLiteral("A"));
        QVERIFY(entries.data(entries.index(0), SwitcherEntryModel::ActiveRole).toBool());
        // The ticks must leave both spies empty. Even a dataChanged with equal values would count,
        // so unchanged rows have to be recognised and skipped.
        for (int tick = 0; tick < 5; ++tick)
            emit service->changed();
        QCOMPARE(resets.size() + changes.size(), 0);

        // Line a is the active line and already shows its own green, so its row stays equal. B
        // goes from grey to the orange of a registering line, which gives one change, on row 1.
        ServiceAccess::lines(*service).allLinesActive = true; // B's dot takes its status colour
        emit service->changed();
        QCOMPARE(changes.size(), 1);
        QCOMPARE(changes.last().at(0).toModelIndex().row(), 1);
        QCOMPARE(entries.data(entries.index(1), SwitcherEntryModel::DotRole).value<QColor>(),
                 screen::orange);
        // Each changed row sends its own signal: a loses the active mark and b gains it, so the
        // count goes from 1 to 3. The dots stay, since all lines are active and show their own
        // status.
        ServiceAccess::lines(*service).selectedUid = "b"; // both rows' marks move
        emit service->changed();
        QCOMPARE(changes.size(), 3);
        QVERIFY(entries.data(entries.index(1), SwitcherEntryModel::ActiveRole).toBool());
        QVERIFY(!entries.data(entries.index(0), SwitcherEntryModel::ActiveRole).toBool());
        QCOMPARE(resets.size(), 0);

        // Another set of uids is the one case that resets the menu. The remaining row must be b,
        // which also shows that the rows were really rebuilt from the new list.
        ServiceAccess::lines(*service).accounts.removeFirst();
        emit service->changed();
        QCOMPARE(resets.size(), 1);
        QCOMPARE(entries.rowCount(), 1);
        QCOMPARE(entries.data(entries.index(0), SwitcherEntryModel::UidRole).toString(),
                 QStringLiteral("b"));
    }

    // A line's new count changes its row in place: the menu stays as it is,
    // with the new count and its spoken text on that row only.
    void lineMenuCountChangesInPlace() {
        LocaleController locale;
        // The spoken text depends on the language, so it is set before the switcher is made.
        // Otherwise the expected English sentence would hang on the language the controller starts
        // with.
        locale.set(AppLang::en);
        ServiceAccess::lines(*service).accounts = {line("a", RegistrationStatus::registered, "A"),
                                                   line("b", RegistrationStatus::registered, "B")};
        ServiceAccess::lines(*service).selectedUid = "a";
        LineSwitcher switcher(*service, locale);
        SwitcherEntryModel &entries = *switcher.entries();
        QSignalSpy resets(&entries, &QAbstractItemModel::modelReset);
        QSignalSpy changes(&entries, &QAbstractItemModel::dataChanged);
        QVERIFY(!entries.data(entries.index(1), SwitcherEntryModel::VoicemailShownRole).toBool());

        // Only line b gets messages, while a is the line that places calls. Row 1 must change and
        // the badge must not, as it carries the count of the calling line alone.
        ServiceAccess::lines(*service).accounts[1].voicemailNew = 2;
        emit service->changed();
        QCOMPARE(changes.size(), 1);
        QCOMPARE(changes.last().at(0).toModelIndex().row(), 1);
        QVERIFY(entries.data(entries.index(1), SwitcherEntryModel::VoicemailShownRole).toBool());
        QCOMPARE(entries.data(entries.index(1), SwitcherEntryModel::VoicemailCountRole).toString(),
                 QStringLiteral("2"));
        QCOMPARE(entries.data(entries.index(1), SwitcherEntryModel::VoicemailTextRole).toString(),
                 QStringLiteral("Voicemail: 2 new"));
        QVERIFY(!switcher.badge().voicemail.shown); // the badge is line A's

        // Going back to 0 hides the mark, again as a change to the same row and not as a reset.
        // That is the second dataChanged of the test.
        ServiceAccess::lines(*service).accounts[1].voicemailNew = 0;
        emit service->changed();
        QCOMPARE(changes.size(), 2);
        QVERIFY(!entries.data(entries.index(1), SwitcherEntryModel::VoicemailShownRole).toBool());
        QCOMPARE(resets.size(), 0);
    }

    // Tones are CIELAB lightness at the seed's hue.
    void toneHasItsLightnessAndHue_data() {
        // The tones run from near black to near white, because the ends are where a colour on the
        // screen has the least room to keep the seed's hue and strength.
        QTest::addColumn<double>("toneValue");
        for (double t : {10.0, 20.0, 30.0, 40.0, 80.0, 90.0, 95.0, 98.0})
            QTest::newRow(qPrintable(QString::number(t))) << t;
    }

    void toneHasItsLightnessAndHue() {
        QFETCH(double, toneValue);
        const tonal::Lch seed = tonal::toLch(QColor(Theme::seedColor));
        // The tone is made as an ordinary colour and measured again, so the rounding of its
        // channels shows up in the result. The tolerances for lightness and hue allow for that
        // rounding.
        const tonal::Lch got = tonal::toLch(tonal::tone(seed, toneValue));
        QVERIFY2(std::abs(got.l - toneValue) < 0.6, qPrintable(QString::number(got.l)));
        QVERIFY2(std::abs(got.h - seed.h) < 4, qPrintable(QString::number(got.h)));
        // Very dark and very light tones cannot be as colourful as the seed on a screen. The
        // chroma may therefore fall by any amount, and only an upper bound is checked.
        QVERIFY(got.c <= seed.c + 1);
    }

    void seedToneIsTheSeed() {
        const tonal::Lch seed = tonal::toLch(QColor(Theme::seedColor));
        // Asking for the tone at the seed's own lightness should lead back to the seed. One step
        // per channel is allowed for rounding. The expected channels are written out below, so a
        // new Theme::seedColor needs new numbers here.
        const QColor back = tonal::tone(seed, seed.l);
        QVERIFY(std::abs(back.red() - 0x15) <= 1);
        QVERIFY(std::abs(back.green() - 0x65) <= 1);
        QVERIFY(std::abs(back.blue() - 0xC0) <= 1);
    }

    void lightAndDarkSchemes() {
        const tonal::Scheme light = tonal::scheme(QColor(Theme::seedColor), false);
        const tonal::Scheme dark = tonal::scheme(QColor(Theme::seedColor), true);
        auto l = [](QColor c) {
            return tonal::toLch(c).l;
        };
        // Lightness runs from 0 for black to 100 for white. The bounds keep surface and text far
        // apart: above 95 against below 15 in the light scheme, and below 10 against above 85 in
        // the dark one.
        QVERIFY(l(light.surface) > 95 && l(dark.surface) < 10);
        QVERIFY(l(light.onSurface) < 15 && l(dark.onSurface) > 85);
        // The main colour has to stand out from its surface, so it is the darker one on the light
        // surface and the lighter one on the dark surface.
        QVERIFY(l(light.primary) < l(dark.primary));
        // The containers step away from the surface in order.
        QVERIFY(l(light.surfaceContainerLow) > l(light.surfaceContainerHighest));
        // The direction turns round with the scheme: on a light surface the highest container is
        // the darker one, on a dark surface the lighter one. Only the two ends of the series are
        // compared.
        QVERIFY(l(dark.surfaceContainerLow) < l(dark.surfaceContainerHighest));
        // Errors are red whatever the seed.
        QVERIFY(light.error.red() > light.error.blue());
    }

    // Each mode is set by name and compared with a scheme made directly from the seed. This checks
    // that the theme switches at once, in both directions, and that its colours come from the same
    // rules as the tests above.
    void forcedModeWins() {
        Theme theme;
        theme.setMode("dark");
        QVERIFY(theme.dark());
        QCOMPARE(theme.surface(), tonal::scheme(QColor(Theme::seedColor), true).surface);
        theme.setMode("light");
        QVERIFY(!theme.dark());
        QCOMPARE(theme.primary(), tonal::scheme(QColor(Theme::seedColor), false).primary);
    }
};

// The guiless main creates a QCoreApplication, which is enough here: colours, models and signals
// work without a window or a display. The moc output is included after the class because Q_OBJECT
// stands in a source file, and the generated code needs the full class definition.
QTEST_GUILESS_MAIN(TestHomeScreenRules)
#include "tst_home_screen_rules.moc"
