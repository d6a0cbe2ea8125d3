// The window as a screen reader meets it: the real QML screens on the
// stand-in engine, read back through the accessibility tree that Qt's bridge
// publishes over AT-SPI (support/with-accessibility-bus.sh provides the
// display and the buses). In every language and in each of the main states
// of the window, every control that can take the focus has a name, and the
// controls that carry no text of their own are named after what they do.
#include "accessibility_tree.h"
#include "contacts_controller.h"
#include "gui_fixture.h"
#include "l10n.h"
#include "navigation.h"
#include "qml_driver.h"
#include "service_access.h"
#include "test_support.h"

#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

#include <algorithm>
#include <functional>
#include <memory>

namespace {

// The uid doubles as the SIP user, so line("1001", "Ofis") gives user 1001 at pbx.example.com.
// Tests find the account's row through the same uid, as in "accountTile_1001".
SipAccount line(const QString &uid, const QString &label) {
    SipAccount account;
    account.uid = uid;
    account.label = label;
    account.user = uid;
    account.domain = QStringLiteral("pbx.example.com");
    account.status = RegistrationStatus::registered;
    return account;
}

ActiveCall call(int id, CallState state, bool incoming, const QString &remote) {
    ActiveCall c;
    c.id = id;
    c.state = state;
    c.incoming = incoming;
    c.remote = remote;
    c.accountTitle = QStringLiteral("Ofis");
    // Only a confirmed call gets a start time, 75 seconds back, so that it reads as a call already
    // running. A ringing call keeps connectedAt at its default.
    if (state == CallState::confirmed)
        c.connectedAt = QDateTime::currentDateTime().addSecs(-75);
    return c;
}

// An object the screen reader must find in a state: its role as AT-SPI
// names it and its name in the window's language.
struct Expected {
    // Must match a State::name letter for letter, because everyControlIsNamed skips entries whose
    // state differs from the one on screen. A misspelt state would therefore drop the check
    // without a failure.
    const char *state;
    const char *role;
    // Holds UTF-8 with Turkish and German letters, so it is decoded with QString::fromUtf8. The
    // state and role are plain ASCII and are compared as Latin-1.
    const char *name;
};

} // namespace

// Lets QTest store the list in a data column and QFETCH read it back. The macro specialises a Qt
// template, so it has to stand outside the anonymous namespace.
Q_DECLARE_METATYPE(QList<Expected>)

class TestAccessibilityGui : public QObject, private GuiFixture {
    Q_OBJECT

    // One state of the window: what the service holds, then what the user
    // did on the loaded window to get there.
    struct State {
        QString name;
        // Runs on an already loaded window and writes straight into the service's data, so the
        // caller has to emit changed() afterwards.
        std::function<void(SipService &)> setUp;
        // May be empty when the data alone brings up the state, so test it before calling. A
        // failing QVERIFY inside it returns from this function only, not from the test.
        std::function<void(TestAccessibilityGui &)> act;
    };

    AccessibilityTree tree;

    // Writes one contact and one missed incoming call from an hour ago, then refreshes the
    // service, which has to come last to pick up the stored rows. The call's number, 2001, differs
    // from the contact's.
    void fillHistoryAndContacts() {
        Contact ayse;
        ayse.name = QStringLiteral("Ayşe Yılmaz");
        ayse.number = QStringLiteral("+905321112233");
        QCoro::waitFor(ServiceAccess::callLog(*service).upsertContact(ayse));
        CallLogEntry row;
        row.number = QStringLiteral("2001");
        row.remote = QStringLiteral("<sip:2001@pbx.example.com>");
        row.incoming = true;
        row.answered = false;
        row.startedAt = QDateTime::currentDateTime().addSecs(-3600);
        QCoro::waitFor(ServiceAccess::callLog(*service).insert(row));
        QCoro::waitFor(service->refreshContacts());
        QCoro::waitFor(service->refreshHistory());
    }

    // Run before each state is set up, so that rows stored for one state do not turn up in the
    // next. The two refreshes bring the service in line with the emptied store.
    void clearHistoryAndContacts() {
        QCoro::waitFor(ServiceAccess::callLog(*service).clear());
        // The loop goes over a list fetched once up front, so deleting contacts on the way does
        // not disturb it. Contacts need this pass of their own besides clear().
        for (const Contact &c : QCoro::waitFor(ServiceAccess::callLog(*service).contacts()))
            QCoro::waitFor(ServiceAccess::callLog(*service).deleteContact(*c.id));
        QCoro::waitFor(service->refreshContacts());
        QCoro::waitFor(service->refreshHistory());
    }

    // Builds the states from a few shared steps. The steps capture each other by value because the
    // returned functions run after this method has ended and its local lambdas are gone.
    QList<State> states() {
        const auto twoLines = [](SipService &s) {
            ServiceAccess::lines(s).accounts = {
                line(QStringLiteral("1001"), QStringLiteral("Ofis")),
                line(QStringLiteral("1002"), QStringLiteral("Ev"))};
            ServiceAccess::lines(s).selectedUid = QStringLiteral("1001");
        };
        const auto connected = [twoLines](SipService &s) {
            twoLines(s);
            ServiceAccess::calls(s).calls = {
                call(1, CallState::confirmed, true, QStringLiteral("<sip:2001@pbx>")),
                call(2, CallState::confirmed, false,
                     QStringLiteral("\"Müşteri Hizmetleri\" <sip:4440123@pbx>"))};
            // The list is indexed by position while activeCallId holds an id: calls[0] is call 1,
            // on hold, and calls[1] is call 2, the active one.
            ServiceAccess::calls(s).calls[0].held = true;
            // These figures reappear in the expected label: 2.1 as the loss, 35 ms as the jitter,
            // 180 ms as the delay, and "PCMU/8000" as just PCMU. Change them together with the
            // three language rows.
            ServiceAccess::calls(s).calls[1].quality = {2.1, 35, 180, QStringLiteral("PCMU/8000")};
            ServiceAccess::calls(s).activeCallId = 2;
        };
        const auto codecs = [twoLines](SipService &s) {
            twoLines(s);
            ServiceAccess::media(s).codecs = {{QStringLiteral("opus/48000/2"), 250},
                                              {QStringLiteral("PCMA/8000/1"), 248},
                                              {QStringLiteral("PCMU/8000/1"), 0}};
        };
        // Captures this as well, since the history and contacts are written through the fixture's
        // service. The list of states must not outlive the test object.
        const auto filled = [this, twoLines](SipService &s) {
            twoLines(s);
            fillHistoryAndContacts();
        };
        // Returns the step that does the navigating instead of navigating at once. States that use
        // it have no wait of their own and rely on the pause before the tree is read.
        const auto goTo = [](Page page) {
            return [page](TestAccessibilityGui &t) {
                t.nav->goTo(page);
            };
        };
        return {
            {QStringLiteral("dialer"), twoLines, {}},
            {QStringLiteral("ringing"),
             [twoLines](SipService &s) {
                 // The expected alert ends in 2002, the user part of the address, and not in the
                 // quoted display name.
                 twoLines(s);
                 ServiceAccess::calls(s).calls = {
                     call(1, CallState::incoming, true,
                          QStringLiteral("\"Ayşe Yılmaz\" <sip:2002@pbx>"))};
                 ServiceAccess::calls(s).activeCallId = 1;
             },
             {}},
            {QStringLiteral("connected and held"), connected, {}},
            {QStringLiteral("transfer sheet"), connected,
             [](TestAccessibilityGui &t) {
                 QVERIFY(t.ui.click("transferActionButton"));
                 // The click only starts the sheet opening, so its "opened" property is polled
                 // until it turns true or the time runs out.
                 QTRY_VERIFY(t.ui.object("transferSheet")->property("opened").toBool());
             }},
            {QStringLiteral("settings"), codecs, goTo(Page::Settings)},
            {QStringLiteral("account editor"), twoLines,
             [](TestAccessibilityGui &t) {
                 t.nav->goTo(Page::Settings);
                 // Each wait makes sure that the next step has something to act on: the page
                 // before its tile is clicked, then the editor before the tree is read.
                 QVERIFY(t.ui.waitFor(QStringLiteral("settingsPage")));
                 QVERIFY(t.ui.click(QStringLiteral("accountTile_1001")));
                 QVERIFY(t.ui.waitFor(QStringLiteral("accountEditor")));
             }},
            {QStringLiteral("codec page"), codecs,
             [](TestAccessibilityGui &t) {
                 t.nav->goTo(Page::Settings);
                 QVERIFY(t.ui.waitFor(QStringLiteral("codecsTile")));
                 // Raises the tile's clicked signal directly instead of sending a pointer event,
                 // so it works wherever the tile lies on the page.
                 QMetaObject::invokeMethod(t.ui.item(QStringLiteral("codecsTile")), "clicked");
                 QVERIFY(t.ui.waitFor(QStringLiteral("codecPage")));
             }},
            {QStringLiteral("history panel"), filled,
             [](TestAccessibilityGui &t) {
                 t.nav->goTo(Page::History);
                 QVERIFY(t.ui.waitFor(QStringLiteral("historyRow_0")));
             }},
            {QStringLiteral("contacts page"), filled, goTo(Page::Contacts)},
            {QStringLiteral("contact editor"), filled,
             [](TestAccessibilityGui &t) {
                 t.nav->goTo(Page::Contacts);
                 QVERIFY(t.ui.waitFor(QStringLiteral("contactsPage")));
                 // Asks the window's controller to open the editor with a number filled in,
                 // without going through a button. The check after it stops the step before a null
                 // pointer is used.
                 auto *book = t.windowChild<ContactsController>("contactsController");
                 QVERIFY(book);
                 book->addContact(QStringLiteral("2001"));
                 QTRY_VERIFY(t.ui.object("contactEditor")->property("opened").toBool());
             }},
        };
    }

private slots:
    // Loads a window once so that the application shows up on the accessibility bus, and fails
    // early with the tree's own error if it does not. The window is then closed, as each test
    // loads its own.
    void initTestCase() {
        QVERIFY(openGui(std::nullopt));
        QVERIFY(loadWindow());
        QVERIFY2(tree.waitForApplication(), qPrintable(tree.error()));
        closeWindow();
    }

    void cleanupTestCase() { closeGui(); }

    // A handful of names per language, from the table of texts: icon-only
    // buttons after their action, fields after their label, the dial keys
    // after their digit, and the call panel's alert.
    void everyControlIsNamed_data() {
        QTest::addColumn<AppLang>("lang");
        QTest::addColumn<QList<Expected>>("expected");
        // The three rows list the same 16 controls in the same order, so a new entry belongs in
        // all of them. In Turkish "Kapat" names both the hang-up button and the settings' close
        // button, and only the state tells them apart. The codec page, history panel and contacts
        // page have no entries and are covered by the check for unnamed controls alone.
        QTest::newRow("tr")
            << AppLang::tr
            << QList<Expected>{
                   {"dialer", "push button", "Arama geçmişi"},
                   {"dialer", "push button", "Ayarlar"},
                   {"dialer", "push button", "Rehber"},
                   {"dialer", "push button", "5"},
                   {"dialer", "text", "Numara girin"},
                   {"ringing", "push button", "Yanıtla"},
                   {"ringing", "push button", "Reddet"},
                   {"ringing", "alert message", "Gelen arama, 2002"},
                   {"connected and held", "push button", "Kapat"},
                   {"connected and held", "push button", "Beklet"},
                   {"connected and held", "label",
                    "Bağlantı: orta · kayıp %2,1 · titreşim 35 ms · gecikme 180 ms · PCMU"},
                   {"transfer sheet", "text", "Hedef numara"},
                   {"settings", "push button", "Kapat"},
                   {"settings", "combo box", "Dil"},
                   {"account editor", "push button", "Şifreyi göster"},
                   {"contact editor", "text", "İsim *"},
               };
        QTest::newRow("en")
            << AppLang::en
            << QList<Expected>{
                   {"dialer", "push button", "Call history"},
                   {"dialer", "push button", "Settings"},
                   {"dialer", "push button", "Contacts"},
                   {"dialer", "push button", "5"},
                   {"dialer", "text", "Enter number"},
                   {"ringing", "push button", "Answer"},
                   {"ringing", "push button", "Reject"},
                   {"ringing", "alert message", "Incoming call, 2002"},
                   {"connected and held", "push button", "Hang up"},
                   {"connected and held", "push button", "Hold"},
                   {"connected and held", "label",
                    "Connection: fair · loss 2.1% · jitter 35 ms · delay 180 ms · PCMU"},
                   {"transfer sheet", "text", "Target number"},
                   {"settings", "push button", "Close"},
                   {"settings", "combo box", "Language"},
                   {"account editor", "push button", "Show password"},
                   {"contact editor", "text", "Name *"},
               };
        // The quality label follows the language's number format: the loss of 2.1 is "2,1 %" here,
        // "2.1%" in English and "%2,1" in Turkish.
        QTest::newRow("de")
            << AppLang::de
            << QList<Expected>{
                   {"dialer", "push button", "Anrufverlauf"},
                   {"dialer", "push button", "Einstellungen"},
                   {"dialer", "push button", "Kontakte"},
                   {"dialer", "push button", "5"},
                   {"dialer", "text", "Nummer eingeben"},
                   {"ringing", "push button", "Annehmen"},
                   {"ringing", "push button", "Ablehnen"},
                   {"ringing", "alert message", "Eingehender Anruf, 2002"},
                   {"connected and held", "push button", "Auflegen"},
                   {"connected and held", "push button", "Halten"},
                   {"connected and held", "label",
                    "Verbindung: mäßig · Verlust 2,1 % · Jitter 35 ms · Verzögerung 180 ms · PCMU"},
                   {"transfer sheet", "text", "Zielnummer"},
                   {"settings", "push button", "Schließen"},
                   {"settings", "combo box", "Sprache"},
                   {"account editor", "push button", "Passwort anzeigen"},
                   {"contact editor", "text", "Name *"},
               };
    }

    // A screen reader, or anything else on the accessibility bus, reads
    // the password field as it shows: masked while the password is hidden.
    void hiddenPasswordIsNotHandedOut() {
        // The last loop of this test searches the tree for the "Parola" part, so a different
        // secret needs a different search word there.
        const QString secret = QStringLiteral("Gizli-Parola-7391");
        locale->set(AppLang::tr);
        fake->reset();
        QVERIFY(loadWindow(QSize(480, 800)));
        ServiceAccess::lines(*service).accounts = {
            line(QStringLiteral("1001"), QStringLiteral("Ofis"))};
        emit service->changed();
        nav->goTo(Page::Settings);
        QVERIFY(ui.waitFor(QStringLiteral("settingsPage")));
        QVERIFY(ui.click(QStringLiteral("accountTile_1001")));
        QVERIFY(ui.waitFor(QStringLiteral("accountEditor")));
        QVERIFY(ui.typeInto(QStringLiteral("passwordField"), secret));
        // Proves that the field really holds the secret, so that a masked text in the tree cannot
        // come from typing that failed.
        QCOMPARE(ui.item(QStringLiteral("passwordField"))->property("text").toString(), secret);
        QTest::qWait(300);

        // The nodes are taken first and the window and account cleaned up before anything is
        // checked, because a failing check returns at once and would leave them to the next test.
        const QList<AccessibleNode> nodes = tree.walk();
        closeWindow();
        ServiceAccess::lines(*service).accounts.clear();
        QVERIFY(!nodes.isEmpty());
        const QString label = T(AppLang::tr, TextKey::password);
        const auto field =
            std::find_if(nodes.begin(), nodes.end(), [&label](const AccessibleNode &n) {
                // The text object is found through its parent's name: the label sits on the field
                // around it.
                return n.role.contains(QStringLiteral("text")) && n.parentName == label;
            });
        QVERIFY2(field != nodes.end(), "the password field is in the tree");
        // The mask shows one character for each one typed, here 17, so an empty or shortened text
        // fails as well.
        QCOMPARE(field->text.size(), secret.size());
        QVERIFY2(field->text != secret, "the field hands out the password");
        for (const AccessibleNode &node : nodes) {
            QVERIFY2(!node.text.contains(QStringLiteral("Parola")) &&
                         !node.name.contains(QStringLiteral("Parola")),
                     qPrintable(node.path));
        }
    }

    // Takes one language through all the states, each in a fresh window, and collects the problems
    // instead of stopping at the first. One run thus reports every unnamed control and every
    // missing object.
    void everyControlIsNamed() {
        QFETCH(AppLang, lang);
        QFETCH(QList<Expected>, expected);
        locale->set(lang);
        int walked = 0;
        int focusable = 0;
        int named = 0;
        QStringList unnamed;
        QStringList missing;
        for (const State &state : states()) {
            fake->reset();
            QVERIFY(loadWindow(QSize(480, 800)));
            QTest::qWait(100); // the loads of the home screen
            clearHistoryAndContacts();
            state.setUp(*service);
            // setUp changed the data behind the service's back, so this signal is what tells the
            // window to read it again.
            emit service->changed();
            if (state.act) {
                state.act(*this);
                // A failed check inside act has only left that function, so the test has to stop
                // itself here or it would go on to read a half-prepared window.
                if (QTest::currentTestFailed())
                    return;
            }
            QTest::qWait(300); // pages and popups finish their transitions

            const QList<AccessibleNode> nodes = tree.walk();
            QVERIFY2(!nodes.isEmpty(), qPrintable(state.name));
            walked += int(nodes.size());
            for (const AccessibleNode &node : nodes) {
                // These counts only feed the summary line. The verdict comes from unnamedControls
                // and the expected list.
                if (needsName(node)) {
                    ++focusable;
                    named += hasName(node) ? 1 : 0;
                }
            }
            for (const QString &control : unnamedControls(nodes))
                unnamed.append(QStringLiteral("%1: %2").arg(state.name, control));
            for (const Expected &e : expected) {
                if (state.name != QLatin1String(e.state))
                    continue;
                const QString name = QString::fromUtf8(e.name);
                const bool found =
                    std::any_of(nodes.begin(), nodes.end(), [&e, &name](const AccessibleNode &n) {
                        // The object must be showing, since one that is in the tree but not on
                        // screen is no use to the reader. Role and name must match exactly, and
                        // one match is enough.
                        return n.showing && n.role == QLatin1String(e.role) && n.name == name;
                    });
                if (!found)
                    missing.append(QStringLiteral("%1: %2 \"%3\"")
                                       .arg(QLatin1String(e.state), QLatin1String(e.role), name));
            }

            closeWindow();
            // Cleared after the window is gone, because setUp fills only what its state needs.
            // Without this, the two calls of "transfer sheet" would still be there in "settings".
            ServiceAccess::calls(*service).calls.clear();
            ServiceAccess::calls(*service).activeCallId.reset();
            ServiceAccess::lines(*service).accounts.clear();
            ServiceAccess::lines(*service).selectedUid.reset();
            ServiceAccess::media(*service).codecs.clear();
        }
        qInfo("%s: %d controls walked, %d focusable, %d named", qPrintable(l10n::storedName(lang)),
              walked, focusable, named);
        // Every line in full: a failure message is cut short.
        for (const QString &control : unnamed)
            qWarning("without a name: %s", qPrintable(control));
        for (const QString &object : missing)
            qWarning("not in the tree: %s", qPrintable(object));
        // Comes after the warnings because a failure returns here, before the missing objects are
        // checked. By then both lists have been printed.
        QVERIFY2(unnamed.isEmpty(),
                 qPrintable(QStringLiteral("%1 controls without a name").arg(unnamed.size())));
        QVERIFY2(
            missing.isEmpty(),
            qPrintable(QStringLiteral("%1 expected objects not in the tree").arg(missing.size())));
    }
};

QTEST_MAIN(TestAccessibilityGui)
#include "tst_accessibility_gui.moc"
