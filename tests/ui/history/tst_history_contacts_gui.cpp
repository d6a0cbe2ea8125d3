// The history panel and the contacts page in the real window (offscreen), with
// the service on the stand-in engine and a real call-log file; every step acts
// through mouse and keys on named objects, or through the function a file
// dialog's answer calls.
#include "contacts_controller.h"
#include "dialer_state.h"
#include "gui_fixture.h"
#include "l10n.h"
#include "navigation.h"
#include "preferences.h"
#include "qml_driver.h"
#include "service_access.h"
#include "test_support.h"
#include "theme.h"

#include <QDir>
#include <QFile>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSGRendererInterface>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

Q_DECLARE_METATYPE(AppLang)

class TestHistoryContactsGui : public QObject, private GuiFixture {
    Q_OBJECT

private:
    // Both objects are borrowed from the window. init() looks them up in each new window and
    // cleanup() clears them once it is closed, so that no pointer into an old window reaches the
    // next test.
    DialerState *dialer = nullptr;
    ContactsController *phoneBook = nullptr;

    // Writes to the call log behind the service's back, so reload() has to follow before the panel
    // can be expected to show the row. A negative age puts the start into the future: -5 means
    // five seconds from now.
    void addCall(const QString &number, bool incoming, bool answered, int durationSec,
                 qint64 secondsAgo = 60) {
        CallLogEntry row;
        row.number = number;
        row.remote = QStringLiteral("<sip:%1@pbx.example.com>").arg(number);
        row.incoming = incoming;
        row.answered = answered;
        row.startedAt = QDateTime::currentDateTime().addSecs(-secondsAgo);
        row.durationSec = durationSec;
        QCoro::waitFor(ServiceAccess::callLog(*service).insert(row));
    }
    // Goes straight to the store and not through the service's own upsertContact(), so the
    // service's list has to be read again with reload(). The contact's watch mark stays at its
    // default.
    void addContact(const QString &name, const QString &number, const QString &note = {}) {
        Contact contact;
        contact.name = name;
        contact.number = number;
        contact.note = note;
        QCoro::waitFor(ServiceAccess::callLog(*service).upsertContact(contact));
    }
    // Both reads are waited for, so on return the service's lists match the store and a test can
    // open the panel at once.
    void reload() {
        QCoro::waitFor(service->refreshContacts());
        QCoro::waitFor(service->refreshHistory());
    }
    // Waits twice, since the navigation state changes before the panel has to be visible; clicks
    // on the panel's buttons need the second.
    void openPanel() {
        ui.click("historyButton");
        QTRY_VERIFY(nav->historyOpen());
        QTRY_VERIFY(ui.shown("historyPanel"));
    }
    void openContacts() {
        ui.click("contactsButton");
        QTRY_VERIFY(ui.shown("contactsPage"));
    }
    // Counts the rows of the model, not the items drawn. A list view builds its items later and
    // only near the visible part, so tests also wait for a "historyRow_N" before they look into
    // it.
    int panelCount() { return ui.object("historyRows")->property("count").toInt(); }

private slots:
    // English from the start, because the texts are compared word for word.
    void initTestCase() { QVERIFY(openGui(AppLang::en)); }

    void init() {
        // The engine's record of calls outlives a test, and callsOf() is compared with exact
        // lists, so it has to start empty.
        fake->reset();
        QVERIFY(loadWindow({460, 780}));
        dialer = windowChild<DialerState>("dialer");
        QVERIFY(dialer);
        phoneBook = windowChild<ContactsController>("contactsController");
        QVERIFY(phoneBook);
        // The log opens while the event loop runs, so emptying it has to wait for that. The short
        // pause after it lets work still queued from loading the window finish first.
        QTRY_VERIFY(ServiceAccess::callLog(*service).isOpen());
        QTest::qWait(100);
        // Every test starts from an empty call log and phone book.
        QCoro::waitFor(ServiceAccess::callLog(*service).clear());
        // The loop runs over a list fetched once, so deleting from the store does not disturb it.
        // Entries read from the store carry an id, which is why it is dereferenced without a
        // check.
        for (const Contact &c : QCoro::waitFor(ServiceAccess::callLog(*service).contacts()))
            QCoro::waitFor(ServiceAccess::callLog(*service).deleteContact(*c.id));
        reload();
        setLine(RegistrationStatus::failed); // a line, not registered: the dialer shows
        nav->goTo(Page::Dialer);
    }

    void cleanup() {
        // The window goes first, so nothing in it can react while the service's state is taken
        // apart below.
        closeWindow();
        dialer = nullptr;
        phoneBook = nullptr;
        // The service lives on between tests. A line, a call or a waiting dial left here would
        // turn up in the next test's window.
        ServiceAccess::lines(*service).accounts.clear();
        ServiceAccess::calls(*service).calls.clear();
        ServiceAccess::calls(*service).activeCallId.reset();
        ServiceAccess::calls(*service).pendingDial.reset();
        // Some import tests switch the language; the others compare English texts.
        locale->set(AppLang::en);
    }

    void cleanupTestCase() { closeGui(); }

    void emptyPanel() {
        openPanel();
        QCOMPARE(ui.textOf("historyEmptyText"), QStringLiteral("No call records yet."));
        QVERIFY(ui.shown("historyEmptyText"));
        // With no calls there is nothing to clear or to search, so the message stands alone.
        QVERIFY(!ui.shown("historyClear"));
        QVERIFY(!ui.shown("historySearch"));
        QVERIFY(!ui.shown("historyList"));
        // The close button closes it again.
        ui.click("historyClose");
        QTRY_VERIFY(!nav->historyOpen());
    }

    void rowsSearchAndNoMatch() {
        addContact(QStringLiteral("Ayşe Yılmaz"), QStringLiteral("+905321112233"));
        // The ages decide the order in the panel, newest first: 1001 (100 s) becomes row 0, the
        // contact's call (200 s) row 1 and 2002 (300 s) row 2.
        addCall(QStringLiteral("2002"), false, false, 0, 300);         // placed, unanswered
        addCall(QStringLiteral("+905321112233"), true, true, 75, 200); // received
        addCall(QStringLiteral("1001"), true, false, 0, 100);          // missed
        reload();
        openPanel();
        QTRY_COMPARE(panelCount(), 3);
        QVERIFY(ui.shown("historyList"));
        QVERIFY(!ui.shown("historyEmptyText"));
        QVERIFY(ui.shown("historyClear"));
        QVERIFY(ui.shown("historySearch"));
        // The count is right before the items exist, so the last row is awaited before the code
        // below looks inside any of them.
        QTRY_VERIFY(ui.item("historyRow_2"));

        // Missed: red symbol, semi-bold name, "Missed".
        QCOMPARE(ui.itemIn("historyRow_0", "historyDirection")->property("text").toString(),
                 QStringLiteral("call_missed"));
        QCOMPARE(ui.itemIn("historyRow_0", "historyName")->property("font").value<QFont>().weight(),
                 QFont::DemiBold);
        QVERIFY(ui.itemIn("historyRow_0", "historyDetail")
                    ->property("text")
                    .toString()
                    .endsWith(QStringLiteral("  ·  Missed")));
        QVERIFY(ui.itemIn("historyRow_0", "historyAdd")->isVisible());
        // Received from a contact: green symbol, the contact's name, no offer.
        QCOMPARE(ui.itemIn("historyRow_1", "historyDirection")->property("text").toString(),
                 QStringLiteral("call_received"));
        QCOMPARE(ui.itemIn("historyRow_1", "historyName")->property("text").toString(),
                 QStringLiteral("Ayşe Yılmaz"));
        QCOMPARE(ui.itemIn("historyRow_1", "historyName")->property("font").value<QFont>().weight(),
                 QFont::Normal);
        // 75 seconds of talk read as 01:15. The ending alone is compared, because the text before
        // it depends on the time of the run.
        QVERIFY(ui.itemIn("historyRow_1", "historyDetail")
                    ->property("text")
                    .toString()
                    .endsWith(QStringLiteral("  ·  01:15")));
        QVERIFY(!ui.itemIn("historyRow_1", "historyAdd")->isVisible());
        // Placed, never answered: the outgoing symbol and "Not answered".
        QCOMPARE(ui.itemIn("historyRow_2", "historyDirection")->property("text").toString(),
                 QStringLiteral("call_made"));
        QVERIFY(ui.itemIn("historyRow_2", "historyDetail")
                    ->property("text")
                    .toString()
                    .endsWith(QStringLiteral("  ·  Not answered")));
        // The three colours differ.
        const QColor missed =
            ui.itemIn("historyRow_0", "historyDirection")->property("color").value<QColor>();
        const QColor received =
            ui.itemIn("historyRow_1", "historyDirection")->property("color").value<QColor>();
        const QColor placed =
            ui.itemIn("historyRow_2", "historyDirection")->property("color").value<QColor>();
        // Only the strongest channel of each colour is checked, so a theme may change its shades
        // as long as red, green and blue stay apart.
        QVERIFY(missed.red() > missed.green() && missed.red() > missed.blue());
        QVERIFY(received.green() > received.red() && received.green() > received.blue());
        QVERIFY(placed.blue() > placed.red() && placed.blue() > placed.green());

        // No registered line: call back is disabled, a tap still picks.
        QVERIFY(!ui.itemIn("historyRow_0", "historyCallBack")->isEnabled());
        ui.click("historyRow_0");
        QTRY_COMPARE(dialer->number(), QStringLiteral("1001"));
        // The row is already built, so the button has to follow the line's status by itself,
        // without the panel being opened again.
        setLine(RegistrationStatus::registered);
        QTRY_VERIFY(ui.itemIn("historyRow_0", "historyCallBack")->isEnabled());

        // A search that matches nothing: the field stays with its cross.
        ui.typeInto("historySearch", QStringLiteral("zzz"));
        QTRY_COMPARE(panelCount(), 0);
        QVERIFY(ui.shown("historySearch"));
        QVERIFY(ui.shown("historySearchClear"));
        // The dash and not "No call records yet.": there are calls, only none that match.
        QTRY_COMPARE(ui.textOf("historyEmptyText"), QStringLiteral("—"));
        QVERIFY(ui.shown("historyEmptyText"));
        QVERIFY(!ui.shown("historyList"));
        ui.click("historySearchClear");
        QTRY_COMPARE(panelCount(), 3);
        QCOMPARE(ui.textOf("historySearch"), QString());
        QVERIFY(!ui.shown("historySearchClear"));
        // Nothing of a search outlives the panel: it opens again empty.
        ui.typeInto("historySearch", QStringLiteral("1001"));
        QTRY_COMPARE(panelCount(), 1);
        ui.click("historyClose");
        QTRY_VERIFY(!nav->historyOpen());
        // Reads the calls again while the panel is closed. A search still in force somewhere would
        // narrow this read and show in the count below.
        QCoro::waitFor(service->refreshHistory());
        openPanel();
        QCOMPARE(ui.textOf("historySearch"), QString());
        // The field and the rows each hold the search. An empty field over rows still filtered by
        // "1001" would show one call of three and give no hint why.
        QCOMPARE(ui.object("historyRows")->property("search").toString(), QString());
        QTRY_COMPARE(panelCount(), 3);
    }

    // The panel is kept while closed: it opens again at the newest call,
    // wherever it was scrolled to, in the wide form and in the narrow one.
    void reopenedPanelShowsTheNewestCall_data() {
        QTest::addColumn<bool>("narrow");
        QTest::newRow("wide") << false;
        QTest::newRow("narrow") << true;
    }
    void reopenedPanelShowsTheNewestCall() {
        QFETCH(bool, narrow);
        // The numbers run from 1000 to 1039 and each call is a second older than the one before,
        // so 1000 is the newest in row 0 and 1039 the oldest in row 39.
        for (int i = 0; i < 40; ++i)
            addCall(QStringLiteral("10%1").arg(i, 2, 10, QChar('0')), true, true, 10, 100 + i);
        reload();
        if (narrow)
            nav->setWindow(nullptr); // a window the desktop keeps at its size
        openPanel();
        QTRY_COMPARE(panelCount(), 40);
        QQuickItem *list = ui.item("historyList");
        QVERIFY(list);
        // More than twice the view's height makes the check below meaningful: the bottom position
        // is the content's height less one view, so it lies more than one view away from the top.
        QTRY_VERIFY(list->property("contentHeight").toReal() > 2 * list->height());
        // A list view's content need not begin at 0, so top and bottom are both reckoned from its
        // origin.
        const qreal top = list->property("originY").toReal();
        list->setProperty("contentY",
                          top + list->property("contentHeight").toReal() - list->height());
        QTRY_VERIFY(ui.shown("historyRow_39"));
        QVERIFY(list->property("contentY").toReal() > top + list->height());
        ui.click("historyClose");
        QTRY_VERIFY(!nav->historyOpen());
        openPanel();
        QTRY_VERIFY(ui.shown("historyRow_0"));
        QCOMPARE(ui.itemIn("historyRow_0", "historyName")->property("text").toString(),
                 QStringLiteral("1000"));
        // Looked up again instead of using the pointer from before the panel was closed, which
        // need not be the item shown now.
        list = ui.item("historyList");
        QVERIFY(list);
        QCOMPARE(list->property("contentY").toReal(), list->property("originY").toReal());
        // Gives the navigation its window back, which the narrow case took away; in the wide case
        // this changes nothing.
        nav->setWindow(window);
    }

    // Up and Down move the focus from a row's button to the same button of
    // the row above or below, and stop at either end.
    void arrowKeysMoveWithinTheLists_data() {
        // The names are prefixes of object names; the row's index is put behind them, as in
        // "contactRow_2".
        QTest::addColumn<QString>("row");
        QTest::addColumn<QString>("button");
        QTest::newRow("history") << "historyRow_"
                                 << "historyCallBack";
        QTest::newRow("contacts") << "contactRow_"
                                  << "contactCall";
    }
    void arrowKeysMoveWithinTheLists() {
        QFETCH(QString, row);
        QFETCH(QString, button);
        // Fills both lists, although each table row uses only one of them, so the body stays the
        // same for both.
        for (int i = 0; i < 3; ++i) {
            addContact(QStringLiteral("Kişi %1").arg(i), QStringLiteral("100%1").arg(i));
            addCall(QStringLiteral("200%1").arg(i), true, true, 10, 100 * (i + 1));
        }
        reload();
        setLine(RegistrationStatus::registered); // the call buttons are enabled
        // The first letter of "historyRow_" or "contactRow_" tells which of the two places to
        // open.
        if (row.startsWith(u'h'))
            openPanel();
        else
            openContacts();
        QTRY_VERIFY(ui.item(row + "2"));
        QVERIFY(ui.tabTo(button, 60));
        // The button has the same object name in each row, so the name alone would not tell them
        // apart; the focused item must also lie inside row i. No item may hold the focus for a
        // moment, hence the null check.
        const auto focused = [&](int i) {
            QQuickItem *holder = window->activeFocusItem();
            return holder && holder->objectName() == button &&
                   ui.item(row + QString::number(i))->isAncestorOf(holder);
        };
        QVERIFY(focused(0));
        ui.press(Qt::Key_Down);
        QTRY_VERIFY(focused(1));
        ui.press(Qt::Key_Down);
        QTRY_VERIFY(focused(2));
        ui.press(Qt::Key_Down); // the last row keeps it
        // The focus is expected to stay, so there is no change to poll for. The pause gives a
        // wrong move, out of the list or round to the other end, the time to happen.
        QTest::qWait(50);
        QVERIFY(focused(2));
        // Two steps from row 2 lead to row 0; the single press after that has to be held at the
        // top.
        ui.press(Qt::Key_Up, 2);
        QTRY_VERIFY(focused(0));
        ui.press(Qt::Key_Up);
        QTest::qWait(50);
        QVERIFY(focused(0));
    }

    void deleteAndClear() {
        // The call to 1002 is the newer one and so stands in row 0. Deleting that row has to leave
        // 1001, which shows that the right call went and not merely one of them.
        addCall(QStringLiteral("1001"), true, true, 10, 200);
        addCall(QStringLiteral("1002"), true, true, 10, 100);
        reload();
        openPanel();
        QTRY_COMPARE(panelCount(), 2);
        QTRY_VERIFY(ui.item("historyRow_1"));
        QVERIFY(ui.itemIn("historyRow_0", "historyDelete")->isEnabled());
        ui.clickIn("historyRow_0", "historyDelete");
        QTRY_COMPARE(panelCount(), 1);
        // value(0) gives a default entry for an empty list, so a wrong delete fails the comparison
        // instead of stopping the program.
        QCOMPARE(service->history().value(0).number, QStringLiteral("1001"));
        // Clearing everything cannot be undone: the broom asks first, and
        // both ways of saying no keep every call.
        ui.click("historyClear");
        QTRY_VERIFY(ui.shown("historyClearDialogBody"));
        QCOMPARE(ui.textOf("historyClearDialogBody"),
                 QStringLiteral("Every call will be removed from the history. This cannot be "
                                "undone; your contacts stay."));
        // The dialog is open and nothing is decided yet. If the clearing had already begun behind
        // it, the pause would let it show in the count.
        QTest::qWait(300);
        QCOMPARE(panelCount(), 1);
        ui.click("historyClearCancel");
        QTRY_VERIFY(!ui.shown("historyClearDialogBody"));
        ui.click("historyClear");
        QTRY_VERIFY(ui.shown("historyClearDialogBody"));
        ui.press(Qt::Key_Escape);
        QTRY_VERIFY(!ui.shown("historyClearDialogBody"));
        QTest::qWait(300);
        QCOMPARE(panelCount(), 1);
        // After both refusals the store is read as well, since the panel might still show a call
        // that is gone from the file.
        QCOMPARE(QCoro::waitFor(ServiceAccess::callLog(*service).recent()).size(), 1);
        ui.click("historyClear");
        QTRY_VERIFY(ui.shown("historyClearDialogBody"));
        ui.click("historyClearConfirm");
        // Confirming starts work that ends later, so the count is polled; the store is checked at
        // the end, when the panel already shows the empty state.
        QTRY_COMPARE(panelCount(), 0);
        QTRY_COMPARE(ui.textOf("historyEmptyText"), QStringLiteral("No call records yet."));
        QVERIFY(!ui.shown("historyClear"));
        QVERIFY(QCoro::waitFor(ServiceAccess::callLog(*service).recent()).isEmpty());
    }

    void badgeGoesWhenThePanelOpens() {
        // The missed calls start 5, 6 and 7 seconds from now. A call counts as missed and unseen
        // only after the last look at the history, and the future start puts it beyond doubt on
        // that side.
        for (int i = 0; i < 3; ++i)
            addCall(QStringLiteral("100%1").arg(i), true, false, 0, -5 - i); // after the last look
        // Answered, so it may not raise the number: the badge shows 3, not 4.
        addCall(QStringLiteral("2000"), true, true, 30, -10);
        reload();
        QTRY_COMPARE(service->missedCount(), 3);
        QTRY_VERIFY(ui.shown("missedBadge"));
        // The label inside the badge is not looked up by a name; the texts of all objects in it
        // are searched for the number.
        const QList<QObject *> labels = ui.objects(QString(), ui.item("missedBadge"));
        bool three = false;
        for (QObject *label : labels)
            three = three || label->property("text").toString() == QStringLiteral("3");
        QVERIFY(three);
        QCOMPARE(ui.item("historyButton")->property("iconName").toString(),
                 QStringLiteral("history"));
        openPanel();
        // Opening the panel is itself the look that counts the calls as seen; no row has to be
        // touched.
        QTRY_VERIFY(!ui.shown("missedBadge"));
        QCOMPARE(ui.item("historyButton")->property("iconName").toString(),
                 QStringLiteral("history_toggle_off"));
        QVERIFY(ui.item("historyButton")->property("selected").toBool());
    }

    void addToContactsFromHistory() {
        addCall(QStringLiteral("+905329998877"), true, false, 0);
        reload();
        openPanel();
        QTRY_VERIFY(ui.item("historyRow_0"));
        ui.clickIn("historyRow_0", "historyAdd");
        // "opened" becomes true only when the popup's opening transition is over, "visible"
        // already at its start. Waiting for the former keeps keys and clicks from reaching a
        // dialog still on its way in. For the closing, the tests wait until "visible" is false.
        QTRY_VERIFY(ui.object("contactEditor")->property("opened").toBool());
        QCOMPARE(ui.textOf("contactEditorTitle"), QStringLiteral("Add contact"));
        QCOMPARE(ui.textOf("editorNumberInput"), QStringLiteral("+905329998877"));
        // The number is filled in already, so the cursor has to stand in the name field. The
        // typing below goes to whatever holds the focus, and without this wait the letters could
        // land elsewhere.
        QTRY_VERIFY(ui.item("editorNameInput")->hasActiveFocus());
        QVERIFY(!ui.shown("contactDelete"));
        ui.type(QStringLiteral("Mert"));
        ui.click("contactSave");
        QTRY_VERIFY(!ui.object("contactEditor")->property("visible").toBool());
        QTRY_COMPARE(service->contacts().size(), 1);
        QCOMPARE(service->contacts().first().name, QStringLiteral("Mert"));
        QCOMPARE(service->contacts().first().number, QStringLiteral("+905329998877"));
        // The row now shows the name and no longer offers to add it.
        QTRY_COMPARE(ui.itemIn("historyRow_0", "historyName")->property("text").toString(),
                     QStringLiteral("Mert"));
        QVERIFY(!ui.itemIn("historyRow_0", "historyAdd")->isVisible());
    }

    void editorChecksOnSaveOnly() {
        openContacts();
        QCOMPARE(ui.textOf("contactsEmptyText"), QStringLiteral("No contacts yet."));
        ui.click("contactsAdd");
        QTRY_VERIFY(ui.object("contactEditor")->property("opened").toBool());
        QCOMPARE(ui.textOf("contactEditorTitle"), QStringLiteral("Add contact"));
        QCOMPARE(ui.textOf("editorNumberInput"), QString());
        QCOMPARE(ui.textOf("editorNameLabel"), QStringLiteral("Name *"));
        QCOMPARE(ui.textOf("editorNumberLabel"), QStringLiteral("Number *"));
        QCOMPARE(ui.textOf("editorNoteLabel"), QStringLiteral("Note (optional)"));
        // The form opens without complaints although both fields are empty; messages come with an
        // attempt to save.
        QVERIFY(!ui.shown("editorNameError"));
        QVERIFY(!ui.shown("editorNumberError"));
        ui.click("contactSave");
        QTRY_VERIFY(ui.shown("editorNameError"));
        QCOMPARE(ui.textOf("editorNameError"), QStringLiteral("Name is required"));
        QVERIFY(ui.shown("editorNumberError"));
        QCOMPARE(ui.textOf("editorNumberError"), QStringLiteral("Number is required"));
        QVERIFY(ui.object("contactEditor")->property("visible").toBool());
        // Blanks only are still empty; a name alone leaves the number's message.
        ui.typeInto("editorNumberInput", QStringLiteral("   "));
        ui.typeInto("editorNameInput", QStringLiteral(" Zeynep "));
        ui.click("contactSave");
        // The old message goes when the second save checks the fields again. The number's message
        // stays, since three blanks count as nothing.
        QTRY_VERIFY(!ui.shown("editorNameError"));
        QVERIFY(ui.shown("editorNumberError"));
        QVERIFY(service->contacts().isEmpty());
        ui.typeInto("editorNumberInput", QStringLiteral("0532 444"));
        // The blank at the end must be gone from the stored note, just like those around the name.
        ui.typeInto("editorNoteInput", QStringLiteral("Ofis "));
        ui.press(Qt::Key_Return); // Enter in a field saves like the button
        QTRY_VERIFY(!ui.object("contactEditor")->property("visible").toBool());
        QTRY_COMPARE(service->contacts().size(), 1);
        QCOMPARE(service->contacts().first().name, QStringLiteral("Zeynep"));
        QCOMPARE(service->contacts().first().number, QStringLiteral("0532 444"));
        QCOMPARE(service->contacts().first().note, QStringLiteral("Ofis"));
        QTRY_VERIFY(ui.item("contactRow_0"));
        QCOMPARE(ui.itemIn("contactRow_0", "contactSubtitle")->property("text").toString(),
                 QStringLiteral("0532 444 · Ofis"));
        QCOMPARE(ui.itemIn("contactRow_0", "contactBadge")->property("text").toString(),
                 QStringLiteral("Z"));
    }

    void editCancelAndDeleteWithoutConfirmation() {
        addContact(QStringLiteral("şule"), QStringLiteral("1001"));
        addContact(QStringLiteral("Ali"), QStringLiteral("1002"), QStringLiteral("Ev"));
        reload();
        openContacts();
        QTRY_VERIFY(ui.item("contactRow_1"));
        // Row 1 although it was added first: the phone book is sorted by name, so Ali comes before
        // şule.
        QCOMPARE(ui.itemIn("contactRow_1", "contactBadge")->property("text").toString(),
                 QStringLiteral("Ş"));
        QCOMPARE(ui.itemIn("contactRow_1", "contactSubtitle")->property("text").toString(),
                 QStringLiteral("1001"));
        ui.clickIn("contactRow_1", "contactEdit");
        QTRY_VERIFY(ui.object("contactEditor")->property("opened").toBool());
        QCOMPARE(ui.textOf("contactEditorTitle"), QStringLiteral("Edit contact"));
        QCOMPARE(ui.textOf("editorNameInput"), QStringLiteral("şule"));
        QCOMPARE(ui.textOf("editorNumberInput"), QStringLiteral("1001"));
        QVERIFY(ui.shown("contactDelete"));
        // Cancel changes nothing, even with edits typed.
        ui.typeInto("editorNoteInput", QStringLiteral("x"));
        ui.click("contactCancel");
        QTRY_VERIFY(!ui.object("contactEditor")->property("visible").toBool());
        // Nothing should happen after a cancel, so there is nothing to poll for; a wrong save gets
        // this time to arrive before the note is compared.
        QTest::qWait(100);
        QCOMPARE(service->contacts().size(), 2);
        QCOMPARE(service->contacts().at(1).note, QString());
        // Delete: gone at once, no question asked.
        ui.clickIn("contactRow_1", "contactEdit");
        QTRY_VERIFY(ui.object("contactEditor")->property("opened").toBool());
        ui.click("contactDelete");
        // The entry goes without a second click, so a question put in between would make this wait
        // run out.
        QTRY_COMPARE(service->contacts().size(), 1);
        QCOMPARE(service->contacts().first().name, QStringLiteral("Ali"));
        QVERIFY(!ui.object("contactEditor")->property("visible").toBool());
    }

    // The editor is a dialog, made before it first shows: its switch keeps
    // its handle where the scene is drawn in software all the same, also when
    // it opens as the page comes (from a link or another screen, say).
    void editorSwitchHandleIsDrawnInSoftware() {
        // The test says something only where the scene is drawn in software; with another renderer
        // it has to fail here and not pass without having looked.
        QCOMPARE(ui.window()->rendererInterface()->graphicsApi(), QSGRendererInterface::Software);
        addContact(QStringLiteral("Ali"), QStringLiteral("2002"));
        reload();
        nav->goTo(Page::Contacts);
        auto *book = windowChild<ContactsController>("contactsController");
        QVERIFY(book);
        const Contact ali = service->contacts().first();
        // Called right after the change of page, without waiting for it to show: the editor has to
        // cope with opening while its page is still arriving.
        book->editContact(ali);
        QTRY_VERIFY(ui.object("contactEditor")->property("opened").toBool());
        QQuickItem *toggle = ui.item("editorWatchSwitch");
        QVERIFY(toggle);
        auto *indicator = toggle->property("indicator").value<QQuickItem *>();
        QVERIFY(indicator);
        // The drawn picture is looked at, not the item's properties, which could be right while
        // nothing appears. Drawing needs some frames, so it is tried again for up to two seconds.
        QTRY_VERIFY_WITH_TIMEOUT(
            ui.drawnInItsColour(indicator->property("handle").value<QQuickItem *>()), 2000);
        ui.click("contactCancel");
        QTRY_VERIFY(!ui.object("contactEditor")->property("visible").toBool());
    }

    // Watching a colleague from the editor: the line is watched through the
    // registered line, the row's dot follows what the server says, and a
    // call ringing there is picked up with the line's pick-up code.
    void watchedColleagueAndPickUp() {
        addContact(QStringLiteral("Ali"), QStringLiteral("2002"));
        reload();
        setLine(RegistrationStatus::registered);
        // Set in the service's own list after the line exists, since setLine() is given only a
        // status. Without the code the row would offer no pick-up.
        ServiceAccess::lines(*service).accounts[0].pickupCode = QStringLiteral("**");
        openContacts();
        QTRY_VERIFY(ui.item("contactRow_0"));
        QVERIFY(!ui.itemIn("contactRow_0", "contactLineState")->isVisible());
        ui.clickIn("contactRow_0", "contactEdit");
        QTRY_VERIFY(ui.object("contactEditor")->property("opened").toBool());
        QCOMPARE(ui.textOf("editorWatchTitle"), QStringLiteral("Watch their line"));
        ui.click("editorWatchSwitch");
        ui.click("contactSave");
        QTRY_VERIFY(!service->contacts().isEmpty() && service->contacts().first().watch);
        // The whole list is compared, so a second request for the same line would fail as well.
        QTRY_COMPARE(fake->callsOf("torvi_watch_line"),
                     QStringList{"torvi_watch_line(3,\"2002\")"});
        QTRY_VERIFY(ui.item("contactRow_0"));
        QTRY_VERIFY(ui.itemIn("contactRow_0", "contactLineState") &&
                    ui.itemIn("contactRow_0", "contactLineState")->isVisible());
        // The rows may be built anew meanwhile (the page reads the book again).
        const auto colour = [this] {
            // Finds the dot anew at each call. While the rows are being rebuilt there may be none,
            // and the invalid colour returned then matches no expected one, so a polling check
            // simply tries again.
            QQuickItem *dot = ui.itemIn("contactRow_0", "contactLineState");
            return dot ? dot->property("color").value<QColor>() : QColor();
        };
        for (const QColor &lit : {Theme::callGreen(), Theme::ringingAmber(), Theme::hangupRed()})
            QVERIFY(colour() != lit); // grey while nothing is known

        // The event's first value names the watch. Watches count from 0 in the order they were
        // asked for, so 0 is Ali's line, the only one watched here.
        fake->pushEvent(EventType::lineStatus, 0, int(LineActivity::ringing), 0, lineId,
                        "sip:5555@pbx");
        WAIT_FOR_DRAIN();
        QTRY_COMPARE(colour(), Theme::ringingAmber());
        QTRY_VERIFY(ui.itemIn("contactRow_0", "contactPickUp")->isVisible());
        ui.clickIn("contactRow_0", "contactPickUp");
        // The code and the colleague's number are joined into one number to dial: "**" and "2002"
        // give "**2002".
        QTRY_COMPARE(fake->callsOf("torvi_make_call"),
                     QStringList{"torvi_make_call(3,\"**2002\")"});

        // The call shows on the dialer page; back to the phone book.
        fake->pushEvent(EventType::lineStatus, 0, int(LineActivity::busy), 0, lineId, "");
        WAIT_FOR_DRAIN();
        // Removes the call that the pick-up started, so that it no longer claims the screen. The
        // lists are changed from outside, so the service does not announce it; the signal has to
        // be emitted by hand.
        ServiceAccess::calls(*service).calls.clear();
        ServiceAccess::calls(*service).activeCallId.reset();
        emit service->changed();
        nav->goTo(Page::Contacts);
        QTRY_VERIFY(ui.shown("contactsPage"));
        QTRY_VERIFY(ui.itemIn("contactRow_0", "contactLineState"));
        QTRY_COMPARE(colour(), Theme::hangupRed());
        // On a busy line there is no ringing call left to take, so the offer goes although the
        // code and the registration are still there.
        QVERIFY(!ui.itemIn("contactRow_0", "contactPickUp")->isVisible());
    }

    void searchTapAndCall() {
        addContact(QStringLiteral("Ayşe"), QStringLiteral("+905321112233"));
        addContact(QStringLiteral("Burak"), QStringLiteral("1002"));
        reload();
        openContacts();
        QTRY_VERIFY(ui.item("contactRow_1"));
        // init() leaves a line whose registration failed, so there is nothing to call through yet.
        QVERIFY(!ui.itemIn("contactRow_0", "contactCall")->isEnabled()); // no registered line
        ui.typeInto("contactsSearch", QStringLiteral("bur"));
        // The search narrows the service's own list, so contacts() holds only the matches while
        // one is active. The match ignores case: "bur" finds "Burak".
        QTRY_COMPARE(service->contacts().size(), 1);
        QTRY_COMPARE(ui.itemIn("contactRow_0", "contactName")->property("text").toString(),
                     QStringLiteral("Burak"));
        // Added behind what is there, which makes "burxx". The five backspaces further down take
        // away exactly these letters.
        ui.type(QStringLiteral("xx"));
        QTRY_VERIFY(service->contacts().isEmpty());
        QTRY_VERIFY(ui.shown("contactsEmptyText"));
        // The same words as for an empty phone book, unlike the history panel, which shows a dash
        // for a search without matches.
        QCOMPARE(ui.textOf("contactsEmptyText"), QStringLiteral("No contacts yet."));
        ui.pressIn("contactsSearch", Qt::Key_Backspace, 5);
        QTRY_COMPARE(ui.textOf("contactsSearch"), QString()); // every key reached the field
        QTRY_COMPARE(service->contacts().size(), 2);
        // A tap puts the number into the dialer and shows it, without dialing.
        QTRY_VERIFY(ui.item("contactRow_0"));
        ui.click("contactRow_0");
        QTRY_COMPARE(nav->currentPage(), Page::Dialer);
        QCOMPARE(dialer->number(), QStringLiteral("+905321112233"));
        QVERIFY(service->calls().isEmpty());
        // With a registered line the call button dials and leaves the field.
        openContacts();
        setLine(RegistrationStatus::registered);
        QTRY_VERIFY(ui.item("contactRow_1"));
        QTRY_VERIFY(ui.itemIn("contactRow_1", "contactCall")->isEnabled());
        ui.clickIn("contactRow_1", "contactCall");
        QTRY_COMPARE(nav->currentPage(), Page::Dialer);
        QTRY_COMPARE(service->calls().size(), 1);
        QVERIFY(service->calls().first().remote.contains(QStringLiteral("1002")));
        // Burak was called, yet the field still holds Ayşe's number from the tap before: calling
        // from a row does not go through the dialer's field.
        QCOMPARE(dialer->number(), QStringLiteral("+905321112233"));
    }

    void importThroughTheFileDialogsFunction() {
        openContacts();
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("rehber.csv"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // Four entries, three of them usable. The quoted name keeps its comma, "Yılmaz, Can", and
        // the doubled quotes in its note stand for single ones: Ev "2". The last entry has no
        // number and is left out, without a word about it in the message.
        file.write("isim,numara,not\n"
                   "Ayşe,+905321112233,Ofis\n"
                   "Mehmet,1002,\n"
                   "\"Yılmaz, Can\",1003,\"Ev \"\"2\"\"\"\n"
                   "Eksik,,not\n");
        // Closing writes out what is still buffered; the import opens the file by its path and
        // would otherwise find it incomplete.
        file.close();
        QSignalSpy messages(phoneBook, &ContactsController::message);
        const std::optional<int> taken =
            QCoro::waitFor(phoneBook->importContacts(QUrl::fromLocalFile(path)));
        QCOMPARE(taken, std::optional<int>(3));
        QCOMPARE(messages.count(), 1);
        QCOMPARE(messages.first().first().toString(), QStringLiteral("3 contacts imported"));
        QTRY_VERIFY(ui.shown("messageBar"));
        QCOMPARE(ui.textOf("messageText"), QStringLiteral("3 contacts imported"));
        QTRY_COMPARE(service->contacts().size(), 3);
        QTRY_VERIFY(ui.item("contactRow_2"));
        // A file that cannot be read: no message, the list as it was.
        const std::optional<int> missing = QCoro::waitFor(phoneBook->importContacts(
            QUrl::fromLocalFile(dir.filePath(QStringLiteral("yok.csv")))));
        // No value means that the file was not read at all. That differs from 0, which
        // importIntoARefusingPhoneBookSaysSo() expects for a file that was read but of which
        // nothing could be stored.
        QVERIFY(!missing);
        QCOMPARE(messages.count(), 1);
        QCOMPARE(service->contacts().size(), 3);
    }

    // An import that runs longer than a second shows how far it got on the
    // contacts page; before that, and once it has ended, nothing shows.
    void longImportShowsItsProgress() {
        openContacts();
        // Stands in for a running import by setting the share and emitting the signal, so the test
        // needs no file large enough to take more than a second.
        auto report = [&](std::optional<double> share) {
            ServiceAccess::history(*service).importProgress = share;
            emit service->importProgressChanged();
        };
        report(0.0);
        QVERIFY(!ui.shown("contactsImportProgress"));
        // Outside a visible import the controller reports -1, which no real share can be. A share
        // of 0 counts as not yet worth showing, the same as none at all.
        QCOMPARE(phoneBook->importProgress(), -1.0);
        report(0.4);
        QTRY_VERIFY(ui.shown("contactsImportProgress"));
        QCOMPARE(phoneBook->importProgress(), 0.4);
        report(std::nullopt);
        QVERIFY(!ui.shown("contactsImportProgress"));
        QCOMPARE(phoneBook->importProgress(), -1.0);
    }

    // A file from another program over an entry that is already there,
    // matched by number: the name keeps its letters and the note is the file's.
    void importOtherEncodings_data() {
        QTest::addColumn<QByteArray>("bytes");
        // The literal is split after \xFE because a hexadecimal escape takes in every hex digit
        // that follows, and the next letter, e, is one. Joined up, the two would no longer be the
        // bytes meant.
        QTest::newRow("Windows-1254")
            << QByteArray("isim,numara,not\r\nAy\xFE"
                          "e Y\xFDlmaz,+90 532 111 22 33,Do\xF0um g\xFCn\xFC\r\n");
        QTest::newRow("UTF-8 with byte-order mark") << QByteArray(
            "\xEF\xBB\xBFisim,numara,not\nAyşe Yılmaz,+90 532 111 22 33,Doğum günü\n");
    }

    void importOtherEncodings() {
        QFETCH(QByteArray, bytes);
        // Stored without blanks, while the file writes the number with them. Both have to count as
        // the same number, or the import would add a second Ayşe.
        addContact(QStringLiteral("Ayşe Yılmaz"), QStringLiteral("+905321112233"),
                   QStringLiteral("Ofis"));
        reload();
        openContacts();
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("eski.csv"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        file.close();
        QSignalSpy messages(phoneBook, &ContactsController::message);
        // An entry that is replaced counts as imported too, so the result is 1 although the phone
        // book does not grow.
        QCOMPARE(QCoro::waitFor(phoneBook->importContacts(QUrl::fromLocalFile(path))),
                 std::optional<int>(1));
        QCOMPARE(messages.count(), 1);
        QCOMPARE(messages.first().first().toString(), QStringLiteral("1 contacts imported"));
        QCOMPARE(service->contacts().size(), 1);
        QCOMPARE(service->contacts().first().name, QStringLiteral("Ayşe Yılmaz"));
        QCOMPARE(service->contacts().first().note, QStringLiteral("Doğum günü"));
    }

    // Lines that the phone book does not take (a control character, a field
    // beyond any real one) are counted by reason in the import's message, in
    // the language shown.
    void importSaysWhatItSkippedAndWhy_data() {
        QTest::addColumn<AppLang>("lang");
        QTest::addColumn<QString>("shown");
        QTest::newRow("English")
            << AppLang::en
            << "1 contacts imported · 2 lines skipped: a control character in the name, number "
               "or note · 1 lines skipped: a name may have at most 200 characters, a number 64, "
               "a note 2000";
        QTest::newRow("Turkish") << AppLang::tr
                                 << "1 kişi içe aktarıldı · 2 satır atlandı: ad, numara ya da "
                                    "notta denetim karakteri var · 1 satır atlandı: ad 200, "
                                    "numara 64, not 2000 karakterden uzun olamaz";
        QTest::newRow("German") << AppLang::de
                                << "1 Kontakte importiert · 2 Zeilen übersprungen: ein "
                                   "Steuerzeichen in Name, Nummer oder Notiz · 1 Zeilen "
                                   "übersprungen: ein Name darf höchstens 200 Zeichen haben, eine "
                                   "Nummer 64, eine Notiz 2000";
    }

    void importSaysWhatItSkippedAndWhy() {
        QFETCH(AppLang, lang);
        QFETCH(QString, shown);
        locale->set(lang);
        openContacts();
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("rehber.csv"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // The text contains a zero byte, at which a plain C string would end, so its length is
        // given: 16 for the heading, 11 for the first entry and 12 for the second make 39. It has
        // to be counted again whenever the text changes. The break after \x1B keeps the following
        // digits out of the escape.
        file.write(QByteArray("isim,numara,not\nA\0li,1001,\nVeli,10\x1B"
                              "02,\n",
                              39));
        // A name of 300 letters is over the limit of 200 that the message states. With the two
        // control characters before it, that makes two lines skipped for one reason and one for
        // the other; only Ayşe is left.
        file.write(QByteArray(300, 'x') + ",1003,\nAyşe,1004,\n");
        file.close();
        QSignalSpy messages(phoneBook, &ContactsController::message);
        QCOMPARE(QCoro::waitFor(phoneBook->importContacts(QUrl::fromLocalFile(path))),
                 std::optional<int>(1));
        QCOMPARE(messages.count(), 1);
        QCOMPARE(messages.first().first().toString(), shown);
        QTRY_COMPARE(service->contacts().size(), 1);
        QCOMPARE(service->contacts().first().name, QStringLiteral("Ayşe"));
    }

    // A phone book that cannot be written: the message bar gives the number
    // really stored and the database's reason, and the entries stay.
    void importIntoARefusingPhoneBookSaysSo() {
        // Has the same number as the first entry of the file below. A write that got through would
        // therefore replace her name, which the last comparisons would notice.
        addContact(QStringLiteral("Ayşe"), QStringLiteral("1001"), QStringLiteral("Ofis"));
        reload();
        openContacts();
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("rehber.csv"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("isim,numara,not\nYeni,1001,\nAli,1002,\n");
        file.close();
        // Made only after Ayşe is stored, because the phone book takes no more writes from here
        // on. The check after it makes sure that the block is really in place; without it the
        // import would succeed and the test would blame the wrong part.
        RefusedContactWrites refused(CallLogRepository::defaultPath());
        QVERIFY2(refused.error.isEmpty(), qPrintable(refused.error));
        QSignalSpy messages(phoneBook, &ContactsController::message);
        // The file itself is readable, so the answer is 0 and not an empty value.
        QCOMPARE(QCoro::waitFor(phoneBook->importContacts(QUrl::fromLocalFile(path))),
                 std::optional<int>(0));
        QCOMPARE(messages.count(), 1);
        const QString shown = messages.first().first().toString();
        // The beginning and the reason are checked apart, so the database may put words of its own
        // around the reason. The full text is passed along to be printed on a failure.
        QVERIFY2(shown.startsWith(
                     QStringLiteral("0 contacts imported · The contacts could not be saved: ")),
                 qPrintable(shown));
        QVERIFY2(shown.contains(QStringLiteral("database or disk is full")), qPrintable(shown));
        QTRY_VERIFY(ui.shown("messageBar"));
        QCOMPARE(ui.textOf("messageText"), shown);
        QCOMPARE(service->contacts().size(), 1);
        QCOMPARE(service->contacts().first().name, QStringLiteral("Ayşe"));
        QCOMPARE(service->contacts().first().note, QStringLiteral("Ofis"));
    }

    // A long phone book: a position past the end is pulled back, and a jump
    // from the end to the top builds only the rows it lands on (a view left
    // past its end used to build every row in between, one by one).
    void longListJumpsBuildOnlyVisibleRows() {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("long.csv"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("isim,numara,not\n");
        const int total = 3000;
        // The index is padded to four digits, so that sorting by name gives the order of the file
        // and "Kişi 0000" comes first. Each number is different, since entries with the same
        // number would be merged into one.
        for (int i = 0; i < total; ++i)
            file.write(QStringLiteral("Kişi %1,%2,\n")
                           .arg(i, 4, 10, QChar('0'))
                           .arg(5550000 + i)
                           .toUtf8());
        file.close();
        openContacts();
        QCOMPARE(QCoro::waitFor(phoneBook->importContacts(QUrl::fromLocalFile(path))),
                 std::optional<int>(total));
        QTRY_COMPARE(service->contacts().size(), total);
        QQuickItem *list = ui.item("contactsList");
        QVERIFY(list);
        // Waits until the view has taken in the long list; before that, its end would be worked
        // out from too small a height.
        QTRY_VERIFY(list->property("contentHeight").toReal() > 100 * list->height());
        // The items a list view has built are children of its content item, so their number tells
        // how many rows exist at the moment, whatever the model's count is.
        const auto rowsBuilt = [list] {
            auto *content = list->property("contentItem").value<QQuickItem *>();
            return content ? content->childItems().size() : -1;
        };
        const qreal end = list->property("originY").toReal() +
                          list->property("contentHeight").toReal() - list->height();
        // Five view heights past the last row, a place where no row could be shown. The check
        // after the pause allows one pixel for rounding.
        list->setProperty("contentY", end + 5 * list->height());
        QTest::qWait(50);
        QVERIFY(list->property("contentY").toReal() <= end + 1);
        list->setProperty("contentY", list->property("originY"));
        QTest::qWait(50);
        // Far more than a screen can hold, yet far below 3000, so the limit catches a view that
        // builds its way through the list without depending on the row's height.
        QVERIFY2(rowsBuilt() < 100, qPrintable(QString::number(rowsBuilt())));
        QTRY_VERIFY(ui.item("contactRow_0"));
        QCOMPARE(ui.itemIn("contactRow_0", "contactName")->property("text").toString(),
                 QStringLiteral("Kişi 0000"));
    }

    void exportThroughTheFolderDialog() {
        addContact(QStringLiteral("Ayşe"), QStringLiteral("+905321112233"), QStringLiteral("Ofis"));
        addContact(QStringLiteral("Burak"), QStringLiteral("1002"));
        reload();
        openContacts();
        // Only the listed entries: a search is active.
        ui.typeInto("contactsSearch", QStringLiteral("ay"));
        // The export takes what the page lists, so the search has to be in force before the menu
        // is opened; Burak may not appear in the file.
        QTRY_COMPARE(service->contacts().size(), 1);
        QTemporaryDir dir;
        QFile old(dir.filePath(QStringLiteral("torvi-rehber.csv")));
        QVERIFY(old.open(QIODevice::WriteOnly));
        // Longer than the new content, so writing over it without cutting it off would leave a
        // tail that the comparison of the whole file finds.
        old.write("an older, longer file that must be replaced whole\n");
        old.close();

        QSignalSpy messages(phoneBook, &ContactsController::message);
        ui.click("contactsMenuButton");
        QTRY_VERIFY(ui.shown("contactsExport"));
        ui.click("contactsExport");
        QObject *dialog = ui.object("exportDialog");
        QVERIFY(dialog);
        QTRY_VERIFY(dialog->property("visible").toBool());
        QCOMPARE(dialog->property("title").toString(), QStringLiteral("Export contacts"));
        // With no folder used yet the picker starts at home, not in the
        // folder the program was started from.
        QCOMPARE(dialog->property("currentFolder").toUrl(), QUrl::fromLocalFile(QDir::homePath()));
        // The user picks the folder and accepts.
        QVERIFY(dialog->setProperty("currentFolder", QUrl::fromLocalFile(dir.path())));
        // Setting the folder and calling accept() takes the place of the user's choice, so the
        // dialog's own handler runs as it would after a click.
        QVERIFY(dialog->setProperty("selectedFolder", QUrl::fromLocalFile(dir.path())));
        QVERIFY(QMetaObject::invokeMethod(dialog, "accept"));
        // The message comes once the export is done, so after this wait the file can be opened and
        // read.
        QTRY_COMPARE(messages.count(), 1);
        const QString target = dir.filePath(QStringLiteral("torvi-rehber.csv"));
        QCOMPARE(messages.first().first().toString(),
                 QStringLiteral("Contacts exported: ") + target);
        QFile written(target);
        QVERIFY(written.open(QIODevice::ReadOnly));
        QCOMPARE(QString::fromUtf8(written.readAll()),
                 QStringLiteral("isim,numara,not\nAyşe,+905321112233,Ofis\n"));
        // The import menu entry opens the file picker for CSV files.
        ui.click("contactsMenuButton");
        QTRY_VERIFY(ui.shown("contactsImport"));
        ui.click("contactsImport");
        QObject *picker = ui.object("importDialog");
        QTRY_VERIFY(picker->property("visible").toBool());
        QCOMPARE(picker->property("title").toString(), QStringLiteral("Import contacts"));
        QVERIFY(picker->property("nameFilters").toStringList().join(' ').contains("*.csv"));
        // It starts in the folder used last, which the options keep.
        QCOMPARE(picker->property("currentFolder").toUrl(), QUrl::fromLocalFile(dir.path()));
        // A Preferences object made here reads what was stored, so the folder is known to be kept
        // and not merely remembered by the window.
        QCOMPARE(Preferences().text(QStringLiteral("csvFolder")), dir.path());
        QVERIFY(QMetaObject::invokeMethod(picker, "reject"));
        QTRY_VERIFY(!picker->property("visible").toBool());
        QTest::qWait(100);
        QCOMPARE(messages.count(), 1); // cancelled: nothing happens
        // A folder that cannot be written: no message.
        QVERIFY(!phoneBook->exportContacts(QUrl::fromLocalFile(dir.filePath("yok/yok")), "x"));
        QCOMPARE(messages.count(), 1);
    }
};

// Needs a GUI application, unlike the tests of the plain rules, because a window is opened and
// drawn.
QTEST_MAIN(TestHistoryContactsGui)
#include "tst_history_contacts_gui.moc"
