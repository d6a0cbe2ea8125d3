#include "screen_states.h"

#include "contacts_controller.h"
#include "dialer_state.h"
#include "failure_texts.h"
#include "navigation.h"
#include "qml_driver.h"
#include "service_access.h"
#include "service_text.h"
#include "sip_service.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>
#include <QVariantMap>

#include <algorithm>

namespace {

// Only fills in the struct: the status is set by hand and the uid doubles as the user name, so
// "1001" becomes user 1001 at the example domain.
SipAccount line(const QString &uid, const QString &label, RegistrationStatus status) {
    SipAccount account;
    account.uid = uid;
    account.label = label;
    account.user = uid;
    account.domain = QStringLiteral("santral.example.com");
    account.status = status;
    return account;
}

// A line whose registration the server refused, with the text the service
// writes for that in the window's language.
SipAccount refusedLine(const SipService &service) {
    // The uid 1003 is also what the editor-existing-errors state hands to openEditor() to find the
    // card, so the two must stay equal.
    SipAccount account =
        line(QStringLiteral("1003"), QStringLiteral("Depo"), RegistrationStatus::failed);
    // The text is given as a function of the language, and the service's current language is
    // passed along with it.
    account.setStatusText(ServiceText([](AppLang lang) {
                              return registrationFailureText(403, QStringLiteral("Forbidden"),
                                                             lang);
                          }),
                          service.language());
    return account;
}

ActiveCall call(int id, CallState state, bool incoming, const QString &remote,
                int connectedSeconds) {
    ActiveCall c;
    c.id = id;
    c.state = state;
    c.incoming = incoming;
    c.remote = remote;
    c.accountTitle = QStringLiteral("Ofis");
    // Zero leaves connectedAt unset, as for a call still ringing. Otherwise the start is counted
    // back from now, so 95 gives a call that began 95 seconds ago, whatever the time of the run.
    if (connectedSeconds > 0)
        c.connectedAt = QDateTime::currentDateTime().addSecs(-connectedSeconds);
    return c;
}

void twoLines(SipService &service) {
    ServiceAccess::lines(service).accounts = {
        line(QStringLiteral("1001"), QStringLiteral("Ofis"), RegistrationStatus::registered),
        line(QStringLiteral("1002"), QStringLiteral("Ev"), RegistrationStatus::registered)};
}

// One connected outgoing call on two lines.
void oneCall(SipService &service) {
    twoLines(service);
    ServiceAccess::calls(service).calls = {
        call(1, CallState::confirmed, false,
             QStringLiteral("\"Müşteri Hizmetleri\" <sip:4440123@pbx>"), 95)};
    ServiceAccess::calls(service).activeCallId = 1;
}

// A held call, a connected one in focus, and a waiting one ringing in.
void heldAndWaiting(SipService &service) {
    twoLines(service);
    ServiceAccess::calls(service).calls = {
        call(1, CallState::confirmed, true, QStringLiteral("<sip:2001@pbx>"), 9),
        call(2, CallState::confirmed, false,
             QStringLiteral("\"Müşteri Hizmetleri\" <sip:4440123@pbx>"), 75),
        call(3, CallState::incoming, true, QStringLiteral("\"Ayşe Yılmaz\" <sip:05321112233@pbx>"),
             0)};
    ServiceAccess::calls(service).calls[0].held = true;
    ServiceAccess::calls(service).activeCallId = 2;
}

void codecs(SipService &service) {
    ServiceAccess::media(service).codecs = {{QStringLiteral("opus/48000/2"), 250},
                                            {QStringLiteral("G722/16000/1"), 249},
                                            {QStringLiteral("PCMA/8000/1"), 248},
                                            {QStringLiteral("PCMU/8000/1"), 0}};
}

// A scroll area's position, as a share of how far it scrolls.
void scrollArea(QmlDriver &ui, const QString &name, qreal share) {
    QQuickItem *scroll = ui.item(name);
    auto *flick = scroll ? scroll->property("contentItem").value<QQuickItem *>() : nullptr;
    if (!flick)
        return;
    QTest::qWait(100);
    const qreal end =
        std::max<qreal>(0, flick->property("contentHeight").toReal() - flick->height());
    flick->setProperty("contentY", end * share);
}

void scrollSettings(QmlDriver &ui, qreal share) {
    scrollArea(ui, QStringLiteral("settingsScroll"), share);
}

// A line with every network setting, TURN on.
SipAccount networkLine() {
    SipAccount account =
        line(QStringLiteral("1004"), QStringLiteral("Şube"), RegistrationStatus::registered);
    LineNetwork &n = account.network;
    n.outboundProxy = QStringLiteral("sip:198.51.100.7:5070;transport=tcp");
    n.authUser = QStringLiteral("sube-1004");
    n.expires = 600;
    n.stunServer = QStringLiteral("stun.example.com:3478");
    n.ice = true;
    n.turn = true;
    n.turnUser = QStringLiteral("relay");
    n.turnPassword = QStringLiteral("secret");
    n.keepalive = 30;
    return account;
}

// Opens the account editor from the settings page: for a new account, or
// for the line `uid` by a click on its card. With `showErrors`, both
// required fields hold a blank and Save is pressed.
void openEditor(QmlDriver &ui, const QString &uid, bool showErrors) {
    // The button or card may lie below the visible part of the page; naming the scroll view lets
    // click() bring it into sight.
    ui.setScrollArea(QStringLiteral("settingsScroll"));
    ui.click(uid.isEmpty() ? QStringLiteral("addAccountButton")
                           : QStringLiteral("accountTile_") + uid);
    // The fields exist only once the editor is open, so nothing is filled in before it shows. If
    // it never shows, the state is left as it is.
    if (!ui.waitFor(QStringLiteral("accountEditor")) || !showErrors)
        return;
    for (const char *field : {"domainField", "userField"}) {
        // A single space is not an empty string, so the error appears only where the form treats
        // blanks as missing.
        if (QQuickItem *input = ui.item(QString::fromLatin1(field)))
            input->setProperty("text", QStringLiteral(" "));
    }
    // Emits the button's signal directly, so the button need not be in sight as it would for a
    // mouse click.
    if (QQuickItem *submit = ui.item(QStringLiteral("submitButton")))
        QMetaObject::invokeMethod(submit, "clicked");
}

void fillHistoryAndContacts(SipService &s);

QList<ScreenStates::State> callStates() {
    using Home = ScreenStates::Home;
    return {
        {QStringLiteral("no-account"), [](SipService &) {}, {}},
        {QStringLiteral("dialer-two-lines"),
         [](SipService &s) {
             twoLines(s);
             ServiceAccess::lines(s).allLinesActive = true;
         },
         [](Home &h) {
             h.dialer.setNumber(QStringLiteral("0212 555 12 34"));
         }},
        // The focus ring of a dial key, reached with the keyboard.
        {QStringLiteral("dialer-keyboard-focus"), twoLines,
         [](Home &h) {
             h.ui.tabTo(QStringLiteral("dialKey_5"));
         }},
        // Do not disturb on the line that places calls: the badge's mark and
        // the line menu's switches.
        {QStringLiteral("do-not-disturb-line-menu"),
         [](SipService &s) {
             twoLines(s);
             ServiceAccess::turnAway(s).doNotDisturbLines = {QStringLiteral("1001")};
         },
         [](Home &h) {
             h.ui.click(QStringLiteral("titleSwitcherButton"));
         }},
        {QStringLiteral("incoming-ringing"),
         [](SipService &s) {
             twoLines(s);
             ServiceAccess::calls(s).calls = {
                 call(1, CallState::incoming, true,
                      QStringLiteral("\"Ayşe Yılmaz\" <sip:05321112233@pbx>"), 0)};
             ServiceAccess::calls(s).activeCallId = 1;
         },
         {}},
        // A connected call with a held one: the row to merge or hand over.
        {QStringLiteral("connected-held-recording"),
         [](SipService &s) {
             twoLines(s);
             ServiceAccess::calls(s).calls = {
                 call(1, CallState::confirmed, true, QStringLiteral("<sip:2001@pbx>"), 754),
                 call(2, CallState::confirmed, false,
                      QStringLiteral("\"Müşteri Hizmetleri\" <sip:4440123@pbx>"), 75)};
             ServiceAccess::calls(s).calls[0].held = true;
             ServiceAccess::calls(s).calls[1].recording = true;
             ServiceAccess::calls(s).activeCallId = 2;
         },
         {}},
        // The connection's bars reached with the keyboard: the tip tells the
        // level and the figures.
        {QStringLiteral("call-quality-focus"),
         [](SipService &s) {
             oneCall(s);
             ServiceAccess::calls(s).calls[0].quality = {2.1, 35, 180, QStringLiteral("PCMU/8000")};
         },
         [](Home &h) {
             h.ui.tabTo(QStringLiteral("qualityMark"));
         }},
        // A connection that stayed poor: its one notice.
        {QStringLiteral("call-quality-poor-notice"),
         [](SipService &s) {
             oneCall(s);
             ServiceAccess::calls(s).calls[0].quality = {8.4, 72, 430,
                                                         QStringLiteral("opus/48000")};
         },
         [](Home &h) {
             emit h.service.notice(T(h.service.language(), TextKey::poorConnection));
         }},
        // Two calls at the desk: one held, one in focus, and a third ringing
        // behind them; and the same with an error from the focus call.
        {QStringLiteral("two-calls-held-waiting"), heldAndWaiting, {}},
        {QStringLiteral("two-calls-held-waiting-error"),
         [](SipService &s) {
             heldAndWaiting(s);
             ServiceAccess::notices(s).lastError =
                 ServiceText::of(TextKey::transferTargetNotReached);
         },
         {}},
        // A call rings in while another is being dialled.
        {QStringLiteral("two-calls-ringing"),
         [](SipService &s) {
             twoLines(s);
             ServiceAccess::calls(s).calls = {
                 call(1, CallState::calling, false, QStringLiteral("<sip:2001@pbx>"), 0),
                 call(2, CallState::incoming, true,
                      QStringLiteral("\"Ayşe Yılmaz\" <sip:05321112233@pbx>"), 0)};
             ServiceAccess::calls(s).activeCallId = 2;
         },
         {}},
        // The title bar's line menu, open.
        {QStringLiteral("line-menu-open"),
         [](SipService &s) {
             twoLines(s);
             ServiceAccess::lines(s).selectedUid = QStringLiteral("1001");
         },
         [](Home &h) {
             h.ui.click(QStringLiteral("titleSwitcherButton"));
             QTest::qWait(300);
         }},
        {QStringLiteral("transfer-failed"),
         [](SipService &s) {
             oneCall(s);
             ServiceAccess::notices(s).lastError =
                 ServiceText::of(TextKey::transferTargetNotReached);
         },
         {}},
        {QStringLiteral("transfer-sheet"), oneCall,
         [](Home &h) {
             h.ui.click(QStringLiteral("transferAction"));
             h.ui.waitFor(QStringLiteral("transferField"));
         }},
        // The sheet with the phone book and the history to pick from.
        {QStringLiteral("transfer-sheet-choices"),
         [](SipService &s) {
             oneCall(s);
             fillHistoryAndContacts(s);
         },
         [](Home &h) {
             h.ui.click(QStringLiteral("transferAction"));
             h.ui.waitFor(QStringLiteral("transferField"));
             QTest::qWait(300); // the sheet has slid in
             h.ui.typeInto(QStringLiteral("transferField"), QStringLiteral("5"));
         }},
        {QStringLiteral("ongoing-bar-settings"),
         [](SipService &s) {
             twoLines(s);
             ServiceAccess::calls(s).calls = {call(1, CallState::confirmed, false,
                                                   QStringLiteral("<sip:05321112233@pbx>"), 3725)};
             ServiceAccess::calls(s).calls[0].recording = true;
             ServiceAccess::calls(s).activeCallId = 1;
         },
         [](Home &h) {
             h.nav.goTo(Page::Settings);
         }},
        {QStringLiteral("history-during-call"),
         [](SipService &s) {
             twoLines(s);
             ServiceAccess::calls(s).calls = {
                 call(1, CallState::confirmed, false, QStringLiteral("<sip:2001@pbx>"), 75)};
             ServiceAccess::calls(s).activeCallId = 1;
         },
         [](Home &h) {
             h.nav.goTo(Page::History);
         }},
    };
}

// The settings page, the account editor, the codec page and the About block.
QList<ScreenStates::State> settingsStates() {
    using Home = ScreenStates::Home;
    return {
        {QStringLiteral("settings-none"),
         [](SipService &s) { ServiceAccess::media(s).codecs.clear(); },
         {}},
        {QStringLiteral("settings-one-failed"),
         [](SipService &s) { ServiceAccess::lines(s).accounts = {refusedLine(s)}; },
         {}},
        {QStringLiteral("settings-two"),
         [](SipService &s) {
             ServiceAccess::lines(s).accounts = {line(QStringLiteral("1001"),
                                                      QStringLiteral("Ofis"),
                                                      RegistrationStatus::registering),
                                                 refusedLine(s)};
             ServiceAccess::lines(s).selectedUid = QStringLiteral("1001");
             ServiceAccess::lines(s).allLinesActive = true;
             codecs(s);
         },
         {}},
        // Voicemail waiting on the first line, of unknown number on the second.
        {QStringLiteral("settings-voicemail"),
         [](SipService &s) {
             twoLines(s);
             ServiceAccess::lines(s).accounts[0].voicemailNew = 3;
             ServiceAccess::lines(s).accounts[0].voicemailOld = 8;
             ServiceAccess::lines(s).accounts[0].voicemailAccount =
                 QStringLiteral("sip:*97@santral.example.com");
             ServiceAccess::lines(s).accounts[1].voicemailNew = -1;
             ServiceAccess::lines(s).accounts[1].voicemailNumber = QStringLiteral("*97");
         },
         [](Home &h) {
             h.nav.goTo(Page::Settings);
         }},
        // The keyring locked at start: one line waits for its password, one
        // was added meanwhile and keeps its password in memory.
        {QStringLiteral("settings-keyring-locked"),
         [](SipService &s) {
             ServiceAccess::lines(s).accounts = {line(QStringLiteral("1001"),
                                                      QStringLiteral("Ofis"),
                                                      RegistrationStatus::waitingForKeyring),
                                                 line(QStringLiteral("1002"), QStringLiteral("Ev"),
                                                      RegistrationStatus::registered)};
             ServiceAccess::lines(s).accounts[0].passwordState = PasswordState::unread;
             ServiceAccess::lines(s).accounts[0].setStatusText(
                 ServiceText::of(TextKey::waitingForKeyring), s.language());
             ServiceAccess::lines(s).accounts[1].passwordState = PasswordState::unsaved;
             ServiceAccess::lines(s).selectedUid = QStringLiteral("1001");
             ServiceAccess::notices(s).lastError = ServiceText::of(TextKey::keyringLocked);
         },
         {}}, // the chosen line is not connected: the window opens on the settings
        // The menu of a line that is not the chosen one, opened from its card.
        {QStringLiteral("settings-line-menu-open"), twoLines,
         [](Home &h) {
             h.nav.goTo(Page::Settings);
             QTest::qWait(100);
             if (QQuickItem *button = h.ui.itemIn(QStringLiteral("accountTile_1002"),
                                                  QStringLiteral("tileMenuButton")))
                 h.ui.click(button);
             QTest::qWait(300);
         }},
        {QStringLiteral("settings-scrolled"),
         [](SipService &s) {
             twoLines(s);
             codecs(s);
         },
         [](Home &h) {
             h.nav.goTo(Page::Settings);
             scrollSettings(h.ui, 0.5);
         }},
        {QStringLiteral("editor-new"), [](SipService &) {},
         [](Home &h) {
             openEditor(h.ui, QString(), false);
         }},
        {QStringLiteral("editor-existing-errors"),
         [](SipService &s) { ServiceAccess::lines(s).accounts = {refusedLine(s)}; },
         [](Home &h) {
             openEditor(h.ui, QStringLiteral("1003"), true);
         }},
        // The line's call forwarding unfolded, its unanswered target
        // refused as the line's own number when saved.
        {QStringLiteral("editor-forwarding-error"),
         [](SipService &s) {
             ServiceAccess::lines(s).accounts = {line(
                 QStringLiteral("1001"), QStringLiteral("Ofis"), RegistrationStatus::registered)};
             ServiceAccess::turnAway(s).forwarding.insert(
                 QStringLiteral("1001"),
                 LineForwarding{{}, QStringLiteral("sip:ayse@santral.example.com"), {}, 25});
         },
         [](Home &h) {
             h.nav.goTo(Page::Settings);
             QTest::qWait(100);
             openEditor(h.ui, QStringLiteral("1001"), false);
             if (QQuickItem *field = h.ui.item(QStringLiteral("forwardNoAnswerField")))
                 field->setProperty("text", QStringLiteral("1001"));
             if (QQuickItem *submit = h.ui.item(QStringLiteral("submitButton")))
                 QMetaObject::invokeMethod(submit, "clicked");
             QTest::qWait(100);
             QQuickItem *scroll = h.ui.item(QStringLiteral("editorScroll"));
             auto *flick = scroll ? scroll->property("contentItem").value<QQuickItem *>() : nullptr;
             if (flick)
                 flick->setProperty("contentY",
                                    std::max<qreal>(0, flick->property("contentHeight").toReal() -
                                                           flick->height()));
         }},
        // Do not disturb on: the settings page offers forwarding its calls.
        {QStringLiteral("settings-do-not-disturb"),
         [](SipService &s) {
             twoLines(s);
             ServiceAccess::turnAway(s).doNotDisturbAll = true;
         },
         [](Home &h) {
             h.nav.goTo(Page::Settings);
             scrollSettings(h.ui, 0.25);
         }},
        // The end of the form: the network section folded under its header.
        {QStringLiteral("editor-new-end"), [](SipService &) {},
         [](Home &h) {
             openEditor(h.ui, QString(), false);
             scrollArea(h.ui, QStringLiteral("editorScroll"), 1);
         }},
        // The network section open by itself (the line has settings there),
        // with a wrong value in each checked field after Save.
        {QStringLiteral("editor-network-errors"),
         [](SipService &s) { ServiceAccess::lines(s).accounts = {networkLine()}; },
         [](Home &h) {
             h.nav.goTo(Page::Settings);
             QTest::qWait(50);
             openEditor(h.ui, QStringLiteral("1004"), false);
             const QList<std::pair<const char *, QString>> wrong{
                 {"proxyField", QStringLiteral("proxy.example.com")},
                 {"authUserField", QStringLiteral("sube 1004")},
                 {"expiresField", QStringLiteral("30")},
                 {"keepaliveField", QStringLiteral("7200")},
                 {"stunField", QStringLiteral("stun:stun.example.com")},
                 {"turnUserField", QStringLiteral("re lay")}};
             for (const auto &[field, text] : wrong) {
                 if (QQuickItem *input = h.ui.item(QString::fromLatin1(field)))
                     input->setProperty("text", text);
             }
             if (QQuickItem *submit = h.ui.item(QStringLiteral("submitButton")))
                 QMetaObject::invokeMethod(submit, "clicked");
             scrollArea(h.ui, QStringLiteral("editorScroll"), 0.75);
         }},
        {QStringLiteral("codecs"), codecs,
         [](Home &h) {
             if (QQuickItem *tile = h.ui.item(QStringLiteral("codecsTile")))
                 QMetaObject::invokeMethod(tile, "clicked");
         }},
        {QStringLiteral("about"), codecs,
         [](Home &h) {
             scrollSettings(h.ui, 1);
         }},
        // A desktop without a tray: the page ends with Quit.
        {QStringLiteral("about-no-tray"), codecs,
         [](Home &h) {
             h.nav.setQuitInWindow(true);
             scrollSettings(h.ui, 1);
         }},
    };
}

// The history panel and the contacts page. The rows live in the call-log
// file, which every state starts from empty.
void clearHistoryAndContacts(SipService &s) {
    QCoro::waitFor(ServiceAccess::callLog(s).clear());
    for (const Contact &c : QCoro::waitFor(ServiceAccess::callLog(s).contacts()))
        QCoro::waitFor(ServiceAccess::callLog(s).deleteContact(*c.id));
    QCoro::waitFor(s.refreshContacts());
    QCoro::waitFor(s.refreshHistory());
}

void fillHistoryAndContacts(SipService &s) {
    const auto contact = [&s](const char *name, const char *number, const char *note) {
        Contact c;
        c.name = QString::fromUtf8(name);
        c.number = QString::fromUtf8(number);
        c.note = QString::fromUtf8(note);
        QCoro::waitFor(ServiceAccess::callLog(s).upsertContact(c));
    };
    contact("Ayşe Yılmaz", "+905321112233", "Ofis");
    contact("Burak Demir", "2001", "");
    contact("şule Kaya", "+905559876543", "Muhasebe");
    contact("Zeynep Çelik", "1005", "");
    const QDateTime now = QDateTime::currentDateTime();
    const QDateTime today = QDateTime(now.date(), QTime(9, 5));
    const auto entry = [&s](const char *number, bool incoming, bool answered, QDateTime at,
                            int seconds) {
        CallLogEntry row;
        row.number = QString::fromUtf8(number);
        row.remote = QStringLiteral("<sip:%1@santral.example.com>").arg(row.number);
        row.incoming = incoming;
        row.answered = answered;
        row.startedAt = at;
        row.durationSec = seconds;
        QCoro::waitFor(ServiceAccess::callLog(s).insert(row));
    };
    // Rows from today, yesterday and days before: each writes its time
    // differently.
    entry("4440123", false, true, QDateTime(now.date().addDays(-9), QTime(16, 40)), 3725);
    entry("2001", false, false, QDateTime(now.date().addDays(-1), QTime(17, 30)), 0);
    entry("+905321112233", true, true, QDateTime(now.date().addDays(-1), QTime(11, 2)), 75);
    entry("+905559876543", true, false, QDateTime(now.date().addDays(-3), QTime(8, 15)), 0);
    entry("Bilinmeyen", true, false, today.addSecs(-3600), 0);
    entry("+905329998877", true, false, today, 0);
    QCoro::waitFor(s.refreshContacts());
    QCoro::waitFor(s.refreshHistory());
}

void filled(SipService &s) {
    // fillHistoryAndContacts() adds no lines, so the accounts come from here; contacts-watched
    // relies on accounts[0] being present.
    twoLines(s);
    fillHistoryAndContacts(s);
}

ContactsController *phoneBook(ScreenStates::Home &h) {
    // Found by type and object name among the window's QObject children, and null if there is
    // none, so callers check it.
    return h.ui.window()->findChild<ContactsController *>(QStringLiteral("contactsController"));
}

QList<ScreenStates::State> historyContactsStates() {
    using Home = ScreenStates::Home;
    return {
        {QStringLiteral("history"), filled,
         [](Home &h) {
             h.nav.goTo(Page::History);
         }},
        {QStringLiteral("history-no-match"), filled,
         [](Home &h) {
             h.nav.goTo(Page::History);
             if (QQuickItem *search = h.ui.waitFor(QStringLiteral("historySearch")))
                 search->setProperty("text", QStringLiteral("zzz"));
         }},
        // The question before the whole history goes.
        {QStringLiteral("history-clear-question"), filled,
         [](Home &h) {
             h.nav.goTo(Page::History);
             if (h.ui.waitFor(QStringLiteral("historyClear")))
                 h.ui.click(QStringLiteral("historyClear"));
             h.ui.waitFor(QStringLiteral("historyClearDialogBody"));
             QTest::qWait(300);
         }},
        {QStringLiteral("contacts-list"), filled,
         [](Home &h) {
             h.nav.goTo(Page::Contacts);
         }},
        {QStringLiteral("contacts-importing"), filled,
         [](Home &h) {
             h.nav.goTo(Page::Contacts);
             // An import that has been running for more than a second.
             ServiceAccess::history(h.service).importProgress = 0.42;
             emit h.service.importProgressChanged();
             QTest::qWait(1200);
         }},
        {QStringLiteral("contacts-empty"), twoLines,
         [](Home &h) {
             h.nav.goTo(Page::Contacts);
         }},
        {QStringLiteral("contacts-editor-errors"), filled,
         [](Home &h) {
             h.nav.goTo(Page::Contacts);
             if (ContactsController *book = phoneBook(h))
                 book->addContact(QStringLiteral(" "));
             QTest::qWait(300);
             if (QObject *editor = h.ui.object(QStringLiteral("contactEditor")))
                 QMetaObject::invokeMethod(editor, "save");
         }},
        // Watched colleagues: ringing (with a pick-up code on the line), on a
        // call, idle, and one whose state is not known yet.
        {QStringLiteral("contacts-watched"),
         [](SipService &s) {
             filled(s);
             ServiceAccess::lines(s).accounts[0].pickupCode = QStringLiteral("**");
             for (Contact c : QCoro::waitFor(ServiceAccess::callLog(s).contacts())) {
                 c.watch = true;
                 QCoro::waitFor(ServiceAccess::callLog(s).upsertContact(c));
             }
             QCoro::waitFor(s.refreshContacts());
         },
         [](Home &h) {
             ServiceAccess::lines(h.service).lineStatus = {
                 {QStringLiteral("+905321112233"), {LineActivity::ringing, {}}},
                 {QStringLiteral("2001"), {LineActivity::busy, {}}},
                 {QStringLiteral("+905559876543"), {LineActivity::idle, {}}}};
             emit h.service.changed();
             h.nav.goTo(Page::Contacts);
         }},
        // An existing entry: the footer holds Delete, Cancel and Save.
        {QStringLiteral("contacts-editor-existing"), filled,
         [](Home &h) {
             h.nav.goTo(Page::Contacts);
             const QList<Contact> all =
                 QCoro::waitFor(ServiceAccess::callLog(h.service).contacts());
             ContactsController *book = phoneBook(h);
             if (!book || all.isEmpty())
                 return;
             const Contact &first = all.first();
             book->editContact(first);
             QTest::qWait(300);
         }},
    };
}

// No lines, calls, error, history or contacts.
void freshStart(SipService &service) {
    ServiceAccess::calls(service).calls.clear();
    ServiceAccess::calls(service).activeCallId.reset();
    ServiceAccess::lines(service).accounts.clear();
    ServiceAccess::lines(service).selectedUid.reset();
    ServiceAccess::lines(service).allLinesActive = false;
    ServiceAccess::notices(service).lastError.clear();
    ServiceAccess::history(service).importProgress.reset();
    clearHistoryAndContacts(service);
    emit service.changed();
}

} // namespace

QList<ScreenStates::State> ScreenStates::all() {
    return callStates() + settingsStates() + historyContactsStates();
}

QList<ScreenStates::Size> ScreenStates::sizes() {
    // The narrow size equals the minimum that show() puts on the window, so a smaller entry here
    // would not be reached.
    return {{QStringLiteral("narrow"), QSize(360, 520)},
            {QStringLiteral("wide"), QSize(1000, 720)}};
}

QQuickWindow *ScreenStates::show(QQmlApplicationEngine &engine, SipService &service,
                                 const State &state, QSize size) {
    // The window starts from a fresh service, and not from the lines and
    // calls of the state shown before, which would change under its first
    // layout.
    freshStart(service);
    // Objects waiting for deleteLater(), such as an earlier window, are destroyed now, so they do
    // not react to the service while the new window loads.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    engine.load(QUrl(QStringLiteral("qrc:/Torvi/Main.qml")));
    if (engine.rootObjects().isEmpty())
        return nullptr;
    auto *window = qobject_cast<QQuickWindow *>(engine.rootObjects().constLast());
    if (!window)
        return nullptr;
    // Opening the history panel asks for a wider window; a state is seen at
    // the size given all the same.
    const auto resize = [window, size] {
        // The minimum is lowered first, because a window cannot be resized below it.
        window->setMinimumSize(QSize(360, 520));
        window->resize(size);
    };
    resize();
    window->show();
    if (!QTest::qWaitForWindowExposed(window)) {
        // A window that never got on screen is deleted here; on success it is returned open, and
        // null tells the caller that there is none.
        delete window;
        return nullptr;
    }
    QTest::qWait(150); // the loads of the home screen
    // Clears again after the home screen has loaded, so the set-up starts from empty whatever that
    // loading brought in.
    freshStart(service);
    if (state.setUp)
        state.setUp(service);
    // Makes the window take up what the set-up wrote, before the act looks for items that depend
    // on it.
    emit service.changed();
    auto *nav = window->findChild<Navigation *>(QStringLiteral("navigation"));
    auto *dialer = window->findChild<DialerState *>(QStringLiteral("dialer"));
    // The act needs both objects and is skipped if either is missing.
    if (state.act && nav && dialer) {
        QmlDriver ui(window);
        // Both the driver and this struct end with the block, so an act must finish its work
        // before it returns and keep no reference to them.
        Home home{service, *nav, *dialer, ui};
        state.act(home);
    }
    // Repeated because the act may have changed the size or the minimum, for example by opening
    // the history panel.
    resize();
    QTest::qWait(400); // the resize and the animations settle
    return window;
}
