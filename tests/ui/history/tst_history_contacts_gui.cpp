// The history panel and the contacts page in the real window (offscreen), with
// the service on the stand-in engine and a real call-log file; every step acts
// through mouse and keys on named objects, or through the function a file
// dialog's answer calls.
#include "fake_engine_client.h"
#include "home_screen.h"
#include "l10n.h"
#include "qml_singletons.h"
#include "sip_service.h"
#include "test_support.h"

#include <QFile>
#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

class TestHistoryContactsGui : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<ThrowawayHome> home;
    std::unique_ptr<LocaleController> locale;
    std::unique_ptr<SipService> service;
    std::unique_ptr<QQmlApplicationEngine> engine;
    QQuickWindow *window = nullptr;
    HomeScreen *state = nullptr;
    FakeEngine *fake = nullptr;

    // Delegates and popups are not all QObject children: the item tree is
    // searched too. A shown item wins over a hidden one of the same name.
    static void collect(QObject *root, const QString &name, QList<QObject *> &found) {
        if (root->objectName() == name && !found.contains(root))
            found.append(root);
        QList<QObject *> next = root->children();
        if (auto *quickItem = qobject_cast<QQuickItem *>(root)) {
            for (QQuickItem *child : quickItem->childItems()) {
                if (!next.contains(child))
                    next.append(child);
            }
        }
        for (QObject *child : next)
            collect(child, name, found);
    }
    QObject *object(const QString &name) {
        QList<QObject *> found;
        collect(window, name, found);
        collect(window->contentItem()->parentItem() ? window->contentItem()->parentItem()
                                                    : window->contentItem(),
                name, found);
        for (QObject *candidate : found) {
            if (auto *quickItem = qobject_cast<QQuickItem *>(candidate);
                quickItem && quickItem->isVisible())
                return candidate;
        }
        return found.value(0);
    }
    QQuickItem *item(const QString &name) { return qobject_cast<QQuickItem *>(object(name)); }
    bool shown(const QString &name) {
        QQuickItem *found = item(name);
        return found && found->isVisible();
    }
    void click(const QString &name) {
        QQuickItem *target = item(name);
        QVERIFY2(target, qPrintable(name));
        QVERIFY2(target->isVisible(), qPrintable(name));
        QTest::qWait(30); // layouts settle on the next frame
        const QPointF centre =
            target->mapToScene(QPointF(target->width() / 2, target->height() / 2));
        QTest::mouseClick(window, Qt::LeftButton, {}, centre.toPoint());
    }
    void type(const QString &text) {
        for (const QChar c : text)
            QTest::keyClick(window, c.toLatin1());
    }
    void typeInto(const QString &name, const QString &text) {
        click(name);
        QTRY_VERIFY(item(name)->hasActiveFocus());
        type(text);
    }
    QString textOf(const QString &name) {
        QObject *found = object(name);
        return found ? found->property("text").toString()
                     : QStringLiteral("<missing %1>").arg(name);
    }
    // The child of a list row by name.
    QQuickItem *inRow(const QString &row, const QString &name) {
        QList<QObject *> found;
        QQuickItem *rowItem = item(row);
        if (!rowItem)
            return nullptr;
        collect(rowItem, name, found);
        return qobject_cast<QQuickItem *>(found.value(0));
    }

    // Clicks the named child of a list row, found again each time: a reload
    // of the list replaces the rows.
    void clickIn(const QString &row, const QString &name) {
        QTest::qWait(30);
        QQuickItem *target = inRow(row, name);
        QVERIFY2(target, qPrintable(row + "/" + name));
        QVERIFY2(target->isVisible(), qPrintable(row + "/" + name));
        const QPointF centre =
            target->mapToScene(QPointF(target->width() / 2, target->height() / 2));
        QTest::mouseClick(window, Qt::LeftButton, {}, centre.toPoint());
    }

    void addLine(RegistrationStatus status) {
        SipAccount line;
        line.uid = "1001";
        line.domain = "pbx.example.com";
        line.user = "1001";
        line.nativeId = 3;
        line.status = status;
        service->accounts = {line};
        emit service->changed();
    }
    void addCall(const QString &number, bool incoming, bool answered, int durationSec,
                 qint64 secondsAgo = 60) {
        CallLogEntry row;
        row.number = number;
        row.remote = QStringLiteral("<sip:%1@pbx.example.com>").arg(number);
        row.incoming = incoming;
        row.answered = answered;
        row.startedAt = QDateTime::currentDateTime().addSecs(-secondsAgo);
        row.durationSec = durationSec;
        QCoro::waitFor(service->callLog.insert(row));
    }
    void addContact(const QString &name, const QString &number, const QString &note = {}) {
        Contact contact;
        contact.name = name;
        contact.number = number;
        contact.note = note;
        QCoro::waitFor(service->callLog.upsertContact(contact));
    }
    void reload() {
        QCoro::waitFor(service->refreshContacts());
        QCoro::waitFor(service->refreshHistory());
    }
    void openPanel() {
        click("historyButton");
        QTRY_VERIFY(state->historyOpen());
        QTRY_VERIFY(shown("historyPanel"));
    }
    void openContacts() {
        click("contactsButton");
        QTRY_VERIFY(shown("contactsPage"));
    }
    int panelCount() { return object("historyRows")->property("count").toInt(); }

private slots:
    void initTestCase() {
        home = std::make_unique<ThrowawayHome>();
        locale = std::make_unique<LocaleController>();
        locale->set(AppLang::en);
        service = std::make_unique<SipService>();
        QVERIFY(QCoro::waitFor(service->ensureEngine()));
        fake = &FakeEngine::get();
        engine = std::make_unique<QQmlApplicationEngine>();
        provideQmlSingletons(*engine, *service, *locale);
    }

    void init() {
        fake->reset();
        engine->load(QUrl(QStringLiteral("qrc:/Torvi/Main.qml")));
        QVERIFY(!engine->rootObjects().isEmpty());
        window = qobject_cast<QQuickWindow *>(engine->rootObjects().constLast());
        QVERIFY(window);
        window->resize(460, 780);
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window));
        state = window->findChild<HomeScreen *>(QStringLiteral("homeState"));
        QVERIFY(state);
        QTRY_VERIFY(service->callLog.isOpen());
        QTest::qWait(100);
        // Every test starts from an empty call log and phone book.
        QCoro::waitFor(service->callLog.clear());
        for (const Contact &c : QCoro::waitFor(service->callLog.contacts()))
            QCoro::waitFor(service->callLog.deleteContact(*c.id));
        reload();
        addLine(RegistrationStatus::failed); // a line, not registered: the dialer shows
        state->goTo(QStringLiteral("dialer"));
    }

    void cleanup() {
        delete window;
        window = nullptr;
        state = nullptr;
        service->accounts.clear();
        service->calls.clear();
        service->activeCallId.reset();
        service->pendingDial.reset();
        locale->set(AppLang::en);
    }

    void cleanupTestCase() {
        engine.reset();
        service.reset();
        home.reset();
    }

    void emptyPanel() {
        openPanel();
        QCOMPARE(textOf("historyEmptyText"), QStringLiteral("No call records yet."));
        QVERIFY(shown("historyEmptyText"));
        QVERIFY(!shown("historyClear"));
        QVERIFY(!shown("historySearch"));
        QVERIFY(!shown("historyList"));
        // The close button closes it again.
        click("historyClose");
        QTRY_VERIFY(!state->historyOpen());
    }

    void rowsSearchAndNoMatch() {
        addContact(QStringLiteral("Ayşe Yılmaz"), QStringLiteral("+905321112233"));
        addCall(QStringLiteral("2002"), false, false, 0, 300);         // placed, unanswered
        addCall(QStringLiteral("+905321112233"), true, true, 75, 200); // received
        addCall(QStringLiteral("1001"), true, false, 0, 100);          // missed
        reload();
        openPanel();
        QTRY_COMPARE(panelCount(), 3);
        QVERIFY(shown("historyList"));
        QVERIFY(!shown("historyEmptyText"));
        QVERIFY(shown("historyClear"));
        QVERIFY(shown("historySearch"));
        QTRY_VERIFY(item("historyRow_2"));

        // Missed: red symbol, semi-bold name, "Missed".
        QCOMPARE(inRow("historyRow_0", "historyDirection")->property("text").toString(),
                 QStringLiteral("call_missed"));
        QCOMPARE(inRow("historyRow_0", "historyName")->property("font").value<QFont>().weight(),
                 QFont::DemiBold);
        QVERIFY(inRow("historyRow_0", "historyDetail")
                    ->property("text")
                    .toString()
                    .endsWith(QStringLiteral("  ·  Missed")));
        QVERIFY(inRow("historyRow_0", "historyAdd")->isVisible());
        // Received from a contact: green symbol, the contact's name, no offer.
        QCOMPARE(inRow("historyRow_1", "historyDirection")->property("text").toString(),
                 QStringLiteral("call_received"));
        QCOMPARE(inRow("historyRow_1", "historyName")->property("text").toString(),
                 QStringLiteral("Ayşe Yılmaz"));
        QCOMPARE(inRow("historyRow_1", "historyName")->property("font").value<QFont>().weight(),
                 QFont::Normal);
        QVERIFY(inRow("historyRow_1", "historyDetail")
                    ->property("text")
                    .toString()
                    .endsWith(QStringLiteral("  ·  01:15")));
        QVERIFY(!inRow("historyRow_1", "historyAdd")->isVisible());
        // Placed, never answered: the outgoing symbol and "Not answered".
        QCOMPARE(inRow("historyRow_2", "historyDirection")->property("text").toString(),
                 QStringLiteral("call_made"));
        QVERIFY(inRow("historyRow_2", "historyDetail")
                    ->property("text")
                    .toString()
                    .endsWith(QStringLiteral("  ·  Not answered")));
        // The three colours differ.
        const QColor missed =
            inRow("historyRow_0", "historyDirection")->property("color").value<QColor>();
        const QColor received =
            inRow("historyRow_1", "historyDirection")->property("color").value<QColor>();
        const QColor placed =
            inRow("historyRow_2", "historyDirection")->property("color").value<QColor>();
        QVERIFY(missed.red() > missed.green() && missed.red() > missed.blue());
        QVERIFY(received.green() > received.red() && received.green() > received.blue());
        QVERIFY(placed.blue() > placed.red() && placed.blue() > placed.green());

        // No registered line: call back is disabled, a tap still picks.
        QVERIFY(!inRow("historyRow_0", "historyCallBack")->isEnabled());
        click("historyRow_0");
        QTRY_COMPARE(state->number(), QStringLiteral("1001"));
        addLine(RegistrationStatus::registered);
        QTRY_VERIFY(inRow("historyRow_0", "historyCallBack")->isEnabled());

        // A search that matches nothing: the field stays with its cross.
        typeInto("historySearch", QStringLiteral("zzz"));
        QTRY_COMPARE(panelCount(), 0);
        QVERIFY(shown("historySearch"));
        QVERIFY(shown("historySearchClear"));
        QTRY_COMPARE(textOf("historyEmptyText"), QStringLiteral("—"));
        QVERIFY(shown("historyEmptyText"));
        QVERIFY(!shown("historyList"));
        click("historySearchClear");
        QTRY_COMPARE(panelCount(), 3);
        QCOMPARE(textOf("historySearch"), QString());
        QVERIFY(!shown("historySearchClear"));
        // Nothing of a search outlives the panel: it opens again empty.
        typeInto("historySearch", QStringLiteral("1001"));
        QTRY_COMPARE(panelCount(), 1);
        click("historyClose");
        QTRY_VERIFY(!state->historyOpen());
        QCoro::waitFor(service->refreshHistory());
        openPanel();
        QCOMPARE(textOf("historySearch"), QString());
        QCOMPARE(object("historyRows")->property("search").toString(), QString());
        QTRY_COMPARE(panelCount(), 3);
    }

    void deleteAndClear() {
        addCall(QStringLiteral("1001"), true, true, 10, 200);
        addCall(QStringLiteral("1002"), true, true, 10, 100);
        reload();
        openPanel();
        QTRY_COMPARE(panelCount(), 2);
        QTRY_VERIFY(item("historyRow_1"));
        QVERIFY(inRow("historyRow_0", "historyDelete")->isEnabled());
        clickIn("historyRow_0", "historyDelete");
        QTRY_COMPARE(panelCount(), 1);
        QCOMPARE(service->history.value(0).number, QStringLiteral("1001"));
        click("historyClear");
        QTRY_COMPARE(panelCount(), 0);
        QTRY_COMPARE(textOf("historyEmptyText"), QStringLiteral("No call records yet."));
        QVERIFY(!shown("historyClear"));
    }

    void badgeGoesWhenThePanelOpens() {
        for (int i = 0; i < 3; ++i)
            addCall(QStringLiteral("100%1").arg(i), true, false, 0, -5 - i); // after the last look
        addCall(QStringLiteral("2000"), true, true, 30, -10);
        reload();
        QTRY_COMPARE(service->missedCount, 3);
        QTRY_VERIFY(shown("missedBadge"));
        QList<QObject *> labels;
        collect(item("missedBadge"), QString(), labels);
        bool three = false;
        for (QObject *label : labels)
            three = three || label->property("text").toString() == QStringLiteral("3");
        QVERIFY(three);
        QCOMPARE(item("historyButton")->property("iconName").toString(), QStringLiteral("history"));
        openPanel();
        QTRY_VERIFY(!shown("missedBadge"));
        QCOMPARE(item("historyButton")->property("iconName").toString(),
                 QStringLiteral("history_toggle_off"));
        QVERIFY(item("historyButton")->property("selected").toBool());
    }

    void addToContactsFromHistory() {
        addCall(QStringLiteral("+905329998877"), true, false, 0);
        reload();
        openPanel();
        QTRY_VERIFY(item("historyRow_0"));
        clickIn("historyRow_0", "historyAdd");
        QTRY_VERIFY(object("contactEditor")->property("opened").toBool());
        QCOMPARE(textOf("contactEditorTitle"), QStringLiteral("Add contact"));
        QCOMPARE(textOf("editorNumberInput"), QStringLiteral("+905329998877"));
        QTRY_VERIFY(item("editorNameInput")->hasActiveFocus());
        QVERIFY(!shown("contactDelete"));
        type(QStringLiteral("Mert"));
        click("contactSave");
        QTRY_VERIFY(!object("contactEditor")->property("visible").toBool());
        QTRY_COMPARE(service->contacts.size(), 1);
        QCOMPARE(service->contacts.first().name, QStringLiteral("Mert"));
        QCOMPARE(service->contacts.first().number, QStringLiteral("+905329998877"));
        // The row now shows the name and no longer offers to add it.
        QTRY_COMPARE(inRow("historyRow_0", "historyName")->property("text").toString(),
                     QStringLiteral("Mert"));
        QVERIFY(!inRow("historyRow_0", "historyAdd")->isVisible());
    }

    void editorChecksOnSaveOnly() {
        openContacts();
        QCOMPARE(textOf("contactsEmptyText"), QStringLiteral("No contacts yet."));
        click("contactsAdd");
        QTRY_VERIFY(object("contactEditor")->property("opened").toBool());
        QCOMPARE(textOf("contactEditorTitle"), QStringLiteral("Add contact"));
        QCOMPARE(textOf("editorNumberInput"), QString());
        QCOMPARE(textOf("editorNameLabel"), QStringLiteral("Name *"));
        QCOMPARE(textOf("editorNumberLabel"), QStringLiteral("Number *"));
        QCOMPARE(textOf("editorNoteLabel"), QStringLiteral("Note (optional)"));
        QVERIFY(!shown("editorNameError"));
        QVERIFY(!shown("editorNumberError"));
        click("contactSave");
        QTRY_VERIFY(shown("editorNameError"));
        QCOMPARE(textOf("editorNameError"), QStringLiteral("Name is required"));
        QVERIFY(shown("editorNumberError"));
        QCOMPARE(textOf("editorNumberError"), QStringLiteral("Number is required"));
        QVERIFY(object("contactEditor")->property("visible").toBool());
        // Blanks only are still empty; a name alone leaves the number's message.
        typeInto("editorNumberInput", QStringLiteral("   "));
        typeInto("editorNameInput", QStringLiteral(" Zeynep "));
        click("contactSave");
        QTRY_VERIFY(!shown("editorNameError"));
        QVERIFY(shown("editorNumberError"));
        QVERIFY(service->contacts.isEmpty());
        typeInto("editorNumberInput", QStringLiteral("0532 444"));
        typeInto("editorNoteInput", QStringLiteral("Ofis "));
        click("contactSave");
        QTRY_VERIFY(!object("contactEditor")->property("visible").toBool());
        QTRY_COMPARE(service->contacts.size(), 1);
        QCOMPARE(service->contacts.first().name, QStringLiteral("Zeynep"));
        QCOMPARE(service->contacts.first().number, QStringLiteral("0532 444"));
        QCOMPARE(service->contacts.first().note, QStringLiteral("Ofis"));
        QTRY_VERIFY(item("contactRow_0"));
        QCOMPARE(inRow("contactRow_0", "contactSubtitle")->property("text").toString(),
                 QStringLiteral("0532 444 · Ofis"));
        QCOMPARE(inRow("contactRow_0", "contactBadge")->property("text").toString(),
                 QStringLiteral("Z"));
    }

    void editCancelAndDeleteWithoutConfirmation() {
        addContact(QStringLiteral("şule"), QStringLiteral("1001"));
        addContact(QStringLiteral("Ali"), QStringLiteral("1002"), QStringLiteral("Ev"));
        reload();
        openContacts();
        QTRY_VERIFY(item("contactRow_1"));
        QCOMPARE(inRow("contactRow_1", "contactBadge")->property("text").toString(),
                 QStringLiteral("Ş"));
        QCOMPARE(inRow("contactRow_1", "contactSubtitle")->property("text").toString(),
                 QStringLiteral("1001"));
        clickIn("contactRow_1", "contactEdit");
        QTRY_VERIFY(object("contactEditor")->property("opened").toBool());
        QCOMPARE(textOf("contactEditorTitle"), QStringLiteral("Edit contact"));
        QCOMPARE(textOf("editorNameInput"), QStringLiteral("şule"));
        QCOMPARE(textOf("editorNumberInput"), QStringLiteral("1001"));
        QVERIFY(shown("contactDelete"));
        // Cancel changes nothing, even with edits typed.
        typeInto("editorNoteInput", QStringLiteral("x"));
        click("contactCancel");
        QTRY_VERIFY(!object("contactEditor")->property("visible").toBool());
        QTest::qWait(100);
        QCOMPARE(service->contacts.size(), 2);
        QCOMPARE(service->contacts.at(1).note, QString());
        // Delete: gone at once, no question asked.
        clickIn("contactRow_1", "contactEdit");
        QTRY_VERIFY(object("contactEditor")->property("opened").toBool());
        click("contactDelete");
        QTRY_COMPARE(service->contacts.size(), 1);
        QCOMPARE(service->contacts.first().name, QStringLiteral("Ali"));
        QVERIFY(!object("contactEditor")->property("visible").toBool());
    }

    void searchTapAndCall() {
        addContact(QStringLiteral("Ayşe"), QStringLiteral("+905321112233"));
        addContact(QStringLiteral("Burak"), QStringLiteral("1002"));
        reload();
        openContacts();
        QTRY_VERIFY(item("contactRow_1"));
        QVERIFY(!inRow("contactRow_0", "contactCall")->isEnabled()); // no registered line
        typeInto("contactsSearch", QStringLiteral("bur"));
        QTRY_COMPARE(service->contacts.size(), 1);
        QTRY_COMPARE(inRow("contactRow_0", "contactName")->property("text").toString(),
                     QStringLiteral("Burak"));
        type(QStringLiteral("xx"));
        QTRY_VERIFY(service->contacts.isEmpty());
        QTRY_VERIFY(shown("contactsEmptyText"));
        QCOMPARE(textOf("contactsEmptyText"), QStringLiteral("No contacts yet."));
        for (int i = 0; i < 5; ++i)
            QTest::keyClick(window, Qt::Key_Backspace);
        QTRY_COMPARE(service->contacts.size(), 2);
        // A tap puts the number into the dialer and shows it, without dialing.
        QTRY_VERIFY(item("contactRow_0"));
        click("contactRow_0");
        QTRY_COMPARE(state->currentPageName(), QStringLiteral("dialer"));
        QCOMPARE(state->number(), QStringLiteral("+905321112233"));
        QVERIFY(service->calls.isEmpty());
        // With a registered line the call button dials and leaves the field.
        openContacts();
        addLine(RegistrationStatus::registered);
        QTRY_VERIFY(item("contactRow_1"));
        QTRY_VERIFY(inRow("contactRow_1", "contactCall")->isEnabled());
        clickIn("contactRow_1", "contactCall");
        QTRY_COMPARE(state->currentPageName(), QStringLiteral("dialer"));
        QTRY_COMPARE(service->calls.size(), 1);
        QVERIFY(service->calls.first().remote.contains(QStringLiteral("1002")));
        QCOMPARE(state->number(), QStringLiteral("+905321112233"));
    }

    void importThroughTheFileDialogsFunction() {
        openContacts();
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("rehber.csv"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("isim,numara,not\n"
                   "Ayşe,+905321112233,Ofis\n"
                   "Mehmet,1002,\n"
                   "\"Yılmaz, Can\",1003,\"Ev \"\"2\"\"\"\n"
                   "Eksik,,not\n");
        file.close();
        QSignalSpy messages(state, &HomeScreen::message);
        const std::optional<int> taken =
            QCoro::waitFor(state->importContacts(QUrl::fromLocalFile(path)));
        QCOMPARE(taken, std::optional<int>(3));
        QCOMPARE(messages.count(), 1);
        QCOMPARE(messages.first().first().toString(), QStringLiteral("3 contacts imported"));
        QTRY_VERIFY(shown("messageBar"));
        QCOMPARE(textOf("messageText"), QStringLiteral("3 contacts imported"));
        QTRY_COMPARE(service->contacts.size(), 3);
        QTRY_VERIFY(item("contactRow_2"));
        // A file that cannot be read: no message, the list as it was.
        const std::optional<int> missing = QCoro::waitFor(
            state->importContacts(QUrl::fromLocalFile(dir.filePath(QStringLiteral("yok.csv")))));
        QVERIFY(!missing);
        QCOMPARE(messages.count(), 1);
        QCOMPARE(service->contacts.size(), 3);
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
        for (int i = 0; i < total; ++i)
            file.write(QStringLiteral("Kişi %1,%2,\n")
                           .arg(i, 4, 10, QChar('0'))
                           .arg(5550000 + i)
                           .toUtf8());
        file.close();
        openContacts();
        QCOMPARE(QCoro::waitFor(state->importContacts(QUrl::fromLocalFile(path))),
                 std::optional<int>(total));
        QTRY_COMPARE(service->contacts.size(), total);
        QQuickItem *list = item("contactsList");
        QVERIFY(list);
        QTRY_VERIFY(list->property("contentHeight").toReal() > 100 * list->height());
        const auto rowsBuilt = [list] {
            auto *content = list->property("contentItem").value<QQuickItem *>();
            return content ? content->childItems().size() : -1;
        };
        const qreal end = list->property("originY").toReal() +
                          list->property("contentHeight").toReal() - list->height();
        list->setProperty("contentY", end + 5 * list->height());
        QTest::qWait(50);
        QVERIFY(list->property("contentY").toReal() <= end + 1);
        list->setProperty("contentY", list->property("originY"));
        QTest::qWait(50);
        QVERIFY2(rowsBuilt() < 100, qPrintable(QString::number(rowsBuilt())));
        QTRY_VERIFY(item("contactRow_0"));
        QCOMPARE(inRow("contactRow_0", "contactName")->property("text").toString(),
                 QStringLiteral("Kişi 0000"));
    }

    void exportThroughTheFolderDialog() {
        addContact(QStringLiteral("Ayşe"), QStringLiteral("+905321112233"), QStringLiteral("Ofis"));
        addContact(QStringLiteral("Burak"), QStringLiteral("1002"));
        reload();
        openContacts();
        // Only the listed entries: a search is active.
        typeInto("contactsSearch", QStringLiteral("ay"));
        QTRY_COMPARE(service->contacts.size(), 1);
        QTemporaryDir dir;
        QFile old(dir.filePath(QStringLiteral("torvi-rehber.csv")));
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write("an older, longer file that must be replaced whole\n");
        old.close();

        QSignalSpy messages(state, &HomeScreen::message);
        click("contactsMenuButton");
        QTRY_VERIFY(shown("contactsExport"));
        click("contactsExport");
        QObject *dialog = object("exportDialog");
        QVERIFY(dialog);
        QTRY_VERIFY(dialog->property("visible").toBool());
        QCOMPARE(dialog->property("title").toString(), QStringLiteral("Export contacts"));
        // The user picks the folder and accepts.
        QVERIFY(dialog->setProperty("currentFolder", QUrl::fromLocalFile(dir.path())));
        QVERIFY(dialog->setProperty("selectedFolder", QUrl::fromLocalFile(dir.path())));
        QVERIFY(QMetaObject::invokeMethod(dialog, "accept"));
        QTRY_COMPARE(messages.count(), 1);
        const QString target = dir.filePath(QStringLiteral("torvi-rehber.csv"));
        QCOMPARE(messages.first().first().toString(),
                 QStringLiteral("Contacts exported: ") + target);
        QFile written(target);
        QVERIFY(written.open(QIODevice::ReadOnly));
        QCOMPARE(QString::fromUtf8(written.readAll()),
                 QStringLiteral("isim,numara,not\nAyşe,+905321112233,Ofis\n"));
        // The import menu entry opens the file picker for CSV files.
        click("contactsMenuButton");
        QTRY_VERIFY(shown("contactsImport"));
        click("contactsImport");
        QObject *picker = object("importDialog");
        QTRY_VERIFY(picker->property("visible").toBool());
        QCOMPARE(picker->property("title").toString(), QStringLiteral("Import contacts"));
        QVERIFY(picker->property("nameFilters").toStringList().join(' ').contains("*.csv"));
        QVERIFY(QMetaObject::invokeMethod(picker, "reject"));
        QTRY_VERIFY(!picker->property("visible").toBool());
        QTest::qWait(100);
        QCOMPARE(messages.count(), 1); // cancelled: nothing happens
        // A folder that cannot be written: no message.
        QVERIFY(!state->exportContacts(QUrl::fromLocalFile(dir.filePath("yok/yok")), "x"));
        QCOMPARE(messages.count(), 1);
    }
};

QTEST_MAIN(TestHistoryContactsGui)
#include "tst_history_contacts_gui.moc"
