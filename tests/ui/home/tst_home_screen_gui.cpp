// The real QML screens in a real window (offscreen), with the service on the
// stand-in engine; every step acts through mouse and keys on named objects.
#include "fake_engine_client.h"
#include "home_screen.h"
#include "l10n.h"
#include "qml_singletons.h"
#include "sip_service.h"
#include "test_support.h"

#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTest>

#include <memory>

#define WAIT_FOR_DRAIN() QTRY_COMPARE_WITH_TIMEOUT(fake->queuedEvents(), 0, 2000)

class TestHomeScreenGui : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<ThrowawayHome> home;
    std::unique_ptr<LocaleController> locale; // one per process: Tr is registered once
    std::unique_ptr<SipService> service;
    std::unique_ptr<QQmlApplicationEngine> engine;
    QQuickWindow *window = nullptr;
    HomeScreen *state = nullptr;
    FakeEngine *fake = nullptr;

    // Repeater delegates have no QObject parent: the item tree is searched
    // too. A shown item wins over one that a Loader is about to delete.
    static void collect(QObject *root, const QString &name, QList<QQuickItem *> &found) {
        if (auto *quickItem = qobject_cast<QQuickItem *>(root);
            quickItem && root->objectName() == name && !found.contains(quickItem))
            found.append(quickItem);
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
    static QQuickItem *find(QObject *root, const QString &name) {
        QList<QQuickItem *> found;
        collect(root, name, found);
        for (QQuickItem *candidate : found) {
            if (candidate->isVisible())
                return candidate;
        }
        return found.value(0);
    }
    QQuickItem *item(const QString &name) {
        return find(window->contentItem()->parentItem() ? window->contentItem()->parentItem()
                                                        : window->contentItem(),
                    name);
    }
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
    QString textOf(const QString &name) {
        QQuickItem *found = item(name);
        return found ? found->property("text").toString()
                     : QStringLiteral("<missing %1>").arg(name);
    }

    // One line, as loadAccounts would leave it, registering or registered.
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
    void incoming(int callId, const QByteArray &remote) {
        fake->pushEvent(3, callId, 0, 0, 3, remote);
        WAIT_FOR_DRAIN();
    }
    void confirm(int callId) {
        fake->pushEvent(2, callId, 5, 200, 0, "OK");
        WAIT_FOR_DRAIN();
    }

private slots:
    // One engine for the run: the language singleton belongs to one engine.
    // Every test loads the root anew on a service put back to its defaults.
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
        QCOMPARE(window->title(), QStringLiteral("Halvora Torvi"));
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window));
        state = window->findChild<HomeScreen *>(QStringLiteral("homeState"));
        QVERIFY(state);
        // The loads started by the home screen are done before a test
        // puts lines in place.
        QTest::qWait(100);
        fake->reset();
    }

    void cleanup() {
        delete window;
        window = nullptr;
        state = nullptr;
        service->stopTicker();
        service->stopRing();
        service->calls.clear();
        service->activeCallId.reset();
        service->accounts.clear();
        service->selectedUid.reset();
        service->lastError.clear();
        service->pendingDial.reset();
        locale->set(AppLang::en);
    }

    void cleanupTestCase() {
        engine.reset();
        service.reset();
        home.reset();
    }

    void noAccountShowsSettings() {
        QCOMPARE(state->currentPageName(), QStringLiteral("settings"));
        QVERIFY(shown("settingsPage"));
        QVERIFY(!item("dialerPage"));
        QCOMPARE(textOf("statusText"), QStringLiteral("No account"));
        QVERIFY(!shown("statusArrow"));
        QVERIFY(!shown("titleSwitcherButton")); // no menu with fewer than two lines
        QCOMPARE(item("settingsButton")->property("iconName").toString(), QStringLiteral("close"));
    }

    void registrationMovesToTheDialer() {
        addLine(RegistrationStatus::registering);
        QCOMPARE(textOf("statusText"), QStringLiteral("Connecting…"));
        QVERIFY(shown("settingsPage"));
        fake->pushEvent(1, 3, 1, 200, 0, "OK");
        WAIT_FOR_DRAIN();
        QTRY_VERIFY(shown("dialerPage"));
        QCOMPARE(textOf("statusText"), QStringLiteral("Connected"));
        QVERIFY(!shown("dialerNotice"));
        // The language follows at once.
        locale->set(AppLang::de);
        QCOMPARE(textOf("statusText"), QStringLiteral("Verbunden"));

        // The service's error shows on the dialer until it is closed.
        QVERIFY(!shown("errorBanner"));
        service->lastError = QStringLiteral("Arama başlatılamadı (hata kodu: 7)");
        emit service->changed();
        QVERIFY(shown("errorBanner"));
        QCOMPARE(textOf("errorText"), service->lastError);
        click("errorClose");
        QVERIFY(service->lastError.isEmpty());
        QVERIFY(!shown("errorBanner"));
    }

    void typingBackspaceAndTheCallButton() {
        addLine(RegistrationStatus::failed);
        QCOMPARE(state->currentPageName(), QStringLiteral("settings"));
        click("settingsButton"); // the close button returns to the dialer
        QTRY_VERIFY(shown("dialerPage"));
        QCOMPARE(textOf("dialerNotice"), QStringLiteral("No account connected"));
        for (const char *key : {"dialKey_1", "dialKey_2", "dialKey_*", "dialKey_#"})
            click(key);
        QCOMPARE(textOf("numberField"), QStringLiteral("12*#"));
        QVERIFY(!item("callButton")->isEnabled()); // no registered line
        QQuickItem *field = item("numberField");
        field->forceActiveFocus();
        QTest::keyClick(window, Qt::Key_Return);
        QVERIFY(fake->callsOf("torvi_make_call").isEmpty());

        service->accounts[0].status = RegistrationStatus::registered;
        emit service->changed();
        QVERIFY(item("callButton")->isEnabled());
        for (int i = 0; i < 4; ++i)
            click("backspaceButton");
        QCOMPARE(textOf("numberField"), QString());
        QVERIFY(!shown("backspaceButton"));
        QVERIFY(!item("callButton")->isEnabled());

        field->forceActiveFocus();
        type("0 (212) 555");
        QCOMPARE(state->number(), QStringLiteral("0 (212) 555"));
        QVERIFY(item("callButton")->isEnabled());
        fake->setResult("torvi_make_call", 7);
        click("callButton");
        QCOMPARE(fake->callsOf("torvi_make_call"),
                 QStringList{QStringLiteral("torvi_make_call(3,\"0212555\")")});
        QCOMPARE(state->number(), QStringLiteral("0 (212) 555")); // not cleared
        QTRY_VERIFY(shown("callPanel"));
        QCOMPARE(textOf("callStatus"), QStringLiteral("Calling…"));
        QVERIFY(!shown("muteAction"));
        QVERIFY(!shown("answerButton"));
        QCOMPARE(textOf("hangupButton"), QStringLiteral("Hang up"));
    }

    void incomingCallOnTheContactsPageShowsTheCallPanel() {
        addLine(RegistrationStatus::registered);
        click("contactsButton");
        QTRY_VERIFY(shown("contactsPage"));
        incoming(21, "\"Ayşe\" <sip:2002@pbx>");
        QTRY_VERIFY(shown("callPanel"));
        QVERIFY(!shown("ongoingBar"));
        QVERIFY(shown("answerButton"));
        QCOMPARE(textOf("hangupButton"), QStringLiteral("Reject"));
        QCOMPARE(textOf("callStatus"), QStringLiteral("Incoming…"));
        QCOMPARE(textOf("callLabel"), QStringLiteral("2002"));

        // Settings during the call: the bar shows above it and leads back.
        click("answerButton");
        QCOMPARE(fake->callsOf("torvi_answer"), QStringList{"torvi_answer(21)"});
        confirm(21);
        click("settingsButton");
        QTRY_VERIFY(shown("settingsPage"));
        QVERIFY(shown("ongoingBar"));
        QVERIFY(textOf("ongoingText").startsWith(QStringLiteral("2002  ·  00:0")));
        click("ongoingBar");
        QTRY_VERIFY(shown("callPanel"));
        QVERIFY(!shown("ongoingBar"));
    }

    void waitingCallAnswerHoldsTheConnectedCall() {
        addLine(RegistrationStatus::registered);
        incoming(1, "<sip:2001@pbx>");
        service->answer();
        confirm(1);
        QTRY_VERIFY(shown("muteAction"));
        incoming(2, "<sip:2002@pbx>");
        QTRY_VERIFY(shown("waitingBanner"));
        QVERIFY(!shown("answerButton")); // the connected call keeps the focus
        fake->reset();
        click("waitingAnswer");
        QCOMPARE(fake->calls(), (QStringList{"torvi_set_hold(1,1)", "torvi_answer(2)"}));
        confirm(2);
        QTRY_VERIFY(shown("heldTile_1"));
        QVERIFY(!shown("waitingBanner"));
        QQuickItem *tile = item("heldTile_1");
        QVERIFY(find(tile, "heldStatus")
                    ->property("text")
                    .toString()
                    .startsWith(QStringLiteral("On hold · 00:0")));
        QVERIFY(shown("conferenceRow"));
        QVERIFY(shown("mergeButton"));
        QCOMPARE(textOf("handOverHint"),
                 QStringLiteral("\"Devret\": bekleyen <sip:2001@pbx> bu görüşmeye aktarılır"));
    }

    void pendingDialFillsTheNumberField() {
        addLine(RegistrationStatus::registering);
        click("settingsButton");
        QTRY_VERIFY(shown("dialerPage"));
        QQuickItem *field = item("numberField");
        field->forceActiveFocus();
        type("99");
        service->queueDial("05321112233"); // no line registered: kept, and notified
        QCOMPARE(textOf("numberField"), QStringLiteral("05321112233"));
        field->setProperty("cursorPosition", 3);
        emit service->changed(); // the same target again: the field is left alone
        QCOMPARE(field->property("cursorPosition").toInt(), 3);
        type("7"); // typed meanwhile, put back at the next notification
        QCOMPARE(state->number(), QStringLiteral("053721112233"));
        emit service->changed();
        QCOMPARE(textOf("numberField"), QStringLiteral("05321112233"));
        service->pendingDial.reset(); // dialled: the field keeps what it has
        type("8");
        emit service->changed();
        QCOMPARE(state->number(), QStringLiteral("053211122338"));
    }

    void lineMenuFollowsTheSwitchingRule() {
        addLine(RegistrationStatus::registered);
        SipAccount second = service->accounts[0];
        second.uid = "1002";
        second.user = "1002";
        second.label = "Ev";
        second.nativeId = 4;
        second.status = RegistrationStatus::registering;
        service->accounts.append(second);
        service->allLinesActive = true;
        emit service->changed();
        QVERIFY(shown("statusArrow"));
        QCOMPARE(textOf("statusText"), QStringLiteral("1001@pbx.example.com"));
        QVERIFY(shown("lineChip"));

        click("titleSwitcherButton");
        QObject *menu = window->findChild<QObject *>("titleSwitcherMenu");
        QVERIFY(menu);
        QTRY_VERIFY(menu->property("opened").toBool());
        QCOMPARE(textOf("switcherHeading"), QStringLiteral("Outgoing line  (1/2)"));
        click("switcherEntry_1002");
        QTRY_COMPARE(service->selectedUid, std::optional<QString>("1002"));
        QTRY_COMPARE(textOf("statusText"), QStringLiteral("Ev"));
        service->accounts[1].status = RegistrationStatus::registered;

        // A call with one line active: dimmed, and the menu cannot open.
        service->allLinesActive = false;
        incoming(1, "<sip:2001@pbx>");
        QTRY_VERIFY(shown("callPanel"));
        QQuickItem *button = item("titleSwitcherButton");
        QVERIFY(!button->isEnabled());
        QCOMPARE(button->property("contentItem").value<QQuickItem *>()->opacity(), 0.6);
        QCOMPARE(state->switcherTooltip(), QStringLiteral("You cannot switch lines during a call"));
        click("titleSwitcherButton");
        QTest::qWait(100);
        QVERIFY(!menu->property("opened").toBool());
    }

    void transferSheet_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("how");
        QTest::addColumn<QStringList>("transfers");
        QTest::newRow("cancel") << "1002"
                                << "cancel" << QStringList{};
        QTest::newRow("blank text") << "   "
                                    << "button" << QStringList{};
        QTest::newRow("enter") << " 1002 "
                               << "enter" << QStringList{"torvi_transfer(1,\"1002\")"};
        QTest::newRow("transfer button")
            << "sip:1003@pbx"
            << "button" << QStringList{"torvi_transfer(1,\"sip:1003@pbx\")"};
    }

    void transferSheet() {
        QFETCH(QString, typed);
        QFETCH(QString, how);
        QFETCH(QStringList, transfers);
        addLine(RegistrationStatus::registered);
        incoming(1, "<sip:2001@pbx>");
        service->answer();
        confirm(1);
        QTRY_VERIFY(shown("transferActionButton"));
        click("transferActionButton");
        QObject *sheet = window->findChild<QObject *>("transferSheet");
        QVERIFY(sheet);
        QTRY_VERIFY(sheet->property("opened").toBool());
        QQuickItem *field = item("transferField");
        QTRY_VERIFY(field->hasActiveFocus());
        type(typed);
        if (how == "cancel")
            click("transferCancel");
        else if (how == "enter")
            QTest::keyClick(window, Qt::Key_Return);
        else
            click("transferSubmit");
        QTRY_VERIFY(!sheet->property("visible").toBool());
        QCOMPARE(fake->callsOf("torvi_transfer"), transfers);
        if (!transfers.isEmpty()) {
            QTRY_VERIFY(shown("transferringNote"));
            QVERIFY(!item("transferActionButton")->isEnabled());
        }
    }

    void historyPanelResizesTheWindow() {
        addLine(RegistrationStatus::registered);
        QCOMPARE(window->width(), 460);
        click("historyButton");
        QVERIFY(state->historyOpen());
        QTRY_COMPARE(window->width(), 740);
        QCOMPARE(window->minimumSize(), QSize(640, 520));
        QTRY_VERIFY(shown("historyPanel"));
        QVERIFY(shown("dialerPage")); // wide: beside the page
        click("historyClose");
        QTRY_COMPARE(window->width(), 460);
        QCOMPARE(window->minimumSize(), QSize(360, 520));
        QVERIFY(!shown("historyPanel"));
    }

    void narrowLayoutShowsTheDialerAboveHistoryDuringACall() {
        addLine(RegistrationStatus::registered);
        incoming(1, "<sip:2001@pbx>");
        service->answer();
        confirm(1);
        QTRY_VERIFY(shown("callPanel"));
        click("historyButton");
        QTRY_COMPARE(window->width(), 740);
        // A window that cannot be that wide.
        window->setMinimumSize(QSize(360, 520));
        window->resize(500, 780);
        QTRY_VERIFY(shown("historyPanel"));
        QTRY_VERIFY(shown("dialerPage"));
        QVERIFY(!item("callPanel"));
        QVERIFY(!shown("ongoingBar"));
        QCOMPARE(item("dialerPage")->height(), 380.0);
        // The dialer's pad sends DTMF while the call is connected.
        click("dialKey_5");
        QCOMPARE(fake->callsOf("torvi_send_dtmf"), QStringList{"torvi_send_dtmf(1,\"5\")"});
        QCOMPARE(state->number(), QString());
    }
};

QTEST_MAIN(TestHomeScreenGui)
#include "tst_home_screen_gui.moc"
