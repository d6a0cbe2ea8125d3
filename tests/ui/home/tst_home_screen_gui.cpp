// The real QML screens in a real window (offscreen), with the service on the
// stand-in engine; every step acts through mouse and keys on named objects.
#include "dialer_state.h"
#include "gui_fixture.h"
#include "l10n.h"
#include "line_switcher.h"
#include "navigation.h"
#include "qml_driver.h"
#include "service_access.h"
#include "test_support.h"
#include "theme.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QPointer>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QStyleHints>
#include <QTest>

#include <algorithm>
#include <memory>

Q_DECLARE_METATYPE(AppLang)

class TestHomeScreenGui : public QObject, private GuiFixture {
    Q_OBJECT

private:
    DialerState *dialer = nullptr;
    LineSwitcher *lines = nullptr;

private slots:
    // One engine for the run: the language singleton belongs to one engine.
    // Every test loads the root anew on a service put back to its defaults.
    void initTestCase() {
        // As on a desktop: controls follow the mouse (the offscreen platform
        // turns hover off).
        QGuiApplication::styleHints()->setUseHoverEffects(true);
        QVERIFY(openGui(AppLang::en));
    }

    void init() {
        fake->reset();
        QVERIFY(loadWindow());
        QCOMPARE(window->title(), QStringLiteral("Halvora Torvi"));
        dialer = windowChild<DialerState>("dialer");
        QVERIFY(dialer);
        lines = windowChild<LineSwitcher>("lineSwitcherState");
        QVERIFY(lines);
        // The loads started by the home screen are done before a test
        // puts lines in place.
        QTest::qWait(100);
        fake->reset();
    }

    void cleanup() {
        closeWindow();
        dialer = nullptr;
        lines = nullptr;
        service->stopTicker();
        service->stopRing();
        ServiceAccess::calls(*service).calls.clear();
        ServiceAccess::calls(*service).activeCallId.reset();
        ServiceAccess::lines(*service).accounts.clear();
        ServiceAccess::lines(*service).selectedUid.reset();
        ServiceAccess::notices(*service).lastError.clear();
        ServiceAccess::calls(*service).pendingDial.reset();
        ServiceAccess::history(*service).contacts.clear();
        ServiceAccess::history(*service).history.clear();
        locale->set(AppLang::en);
    }

    void cleanupTestCase() { closeGui(); }

    void noAccountShowsSettings() {
        QCOMPARE(nav->currentPage(), Page::Settings);
        QVERIFY(ui.shown("settingsPage"));
        QVERIFY(!ui.item("dialerPage"));
        QCOMPARE(ui.textOf("statusText"), QStringLiteral("No account"));
        QVERIFY(!ui.shown("statusArrow"));
        QVERIFY(!ui.shown("titleSwitcherButton")); // no menu with fewer than two lines
        QCOMPARE(ui.item("settingsButton")->property("iconName").toString(),
                 QStringLiteral("close"));
    }

    void registrationMovesToTheDialer() {
        setLine(RegistrationStatus::registering);
        QCOMPARE(ui.textOf("statusText"), QStringLiteral("Connecting…"));
        QVERIFY(ui.shown("settingsPage"));
        fake->pushEvent(EventType::registration, 3, EngineResult::registered, 200, 0, "OK");
        WAIT_FOR_DRAIN();
        QTRY_VERIFY(ui.shown("dialerPage"));
        QCOMPARE(ui.textOf("statusText"), QStringLiteral("Connected"));
        QVERIFY(!ui.shown("dialerNotice"));
        // The language follows at once.
        locale->set(AppLang::de);
        QCOMPARE(ui.textOf("statusText"), QStringLiteral("Verbunden"));

        // The service's error shows on the dialer until it is closed.
        QVERIFY(!ui.shown("errorBanner"));
        ServiceAccess::notices(*service).lastError =
            QStringLiteral("Arama başlatılamadı (hata kodu: 7)");
        emit service->changed();
        QVERIFY(ui.shown("errorBanner"));
        QCOMPARE(ui.textOf("errorText"), service->lastError());
        ui.click("errorClose");
        QVERIFY(service->lastError().isEmpty());
        QVERIFY(!ui.shown("errorBanner"));
        // The keyboard closes it too: Tab reaches its close button, Space
        // presses it.
        ServiceAccess::notices(*service).lastError =
            QStringLiteral("Arama başlatılamadı (hata kodu: 7)");
        emit service->changed();
        QVERIFY(ui.shown("errorBanner"));
        QVERIFY(ui.tabTo("errorClose"));
        ui.press(Qt::Key_Space);
        QTRY_VERIFY(service->lastError().isEmpty());
        QVERIFY(!ui.shown("errorBanner"));

        // So does a locked keyring, in the window's language.
        ServiceAccess::notices(*service).keyringProblem = KeyringProblem::locked;
        emit service->changed();
        QVERIFY(ui.shown("errorBanner"));
        QVERIFY2(ui.textOf("errorText").startsWith("Der Schlüsselbund ist gesperrt"),
                 qPrintable(ui.textOf("errorText")));
        ui.click("errorClose");
        QCOMPARE(service->keyringProblem(), KeyringProblem::none);
        QVERIFY(!ui.shown("errorBanner"));
    }

    // The service's error is written in the window's language and follows a
    // switch while it is shown.
    void serviceErrorFollowsTheWindowLanguage() {
        setLine(RegistrationStatus::registered);
        QTRY_VERIFY(ui.shown("dialerPage"));
        fake->setResult("torvi_make_call", -3);
        service->makeCall(QStringLiteral("100"));
        QVERIFY(ui.shown("errorBanner"));
        QCOMPARE(ui.textOf("errorText"),
                 QStringLiteral("The call could not be started: the number is not a valid "
                                "address (code 3)"));
        locale->set(AppLang::de);
        QCOMPARE(ui.textOf("errorText"),
                 QStringLiteral("Der Anruf konnte nicht gestartet werden: Die Nummer ist keine "
                                "gültige Adresse (Code 3)"));
        locale->set(AppLang::tr);
        QCOMPARE(ui.textOf("errorText"),
                 QStringLiteral("Arama başlatılamadı: numara geçerli bir adres değil (hata "
                                "kodu: 3)"));
    }

    void typingBackspaceAndTheCallButton() {
        setLine(RegistrationStatus::failed);
        QCOMPARE(nav->currentPage(), Page::Settings);
        ui.click("settingsButton"); // the close button returns to the dialer
        QTRY_VERIFY(ui.shown("dialerPage"));
        QCOMPARE(ui.textOf("dialerNotice"), QStringLiteral("No account connected"));
        for (const char *key : {"dialKey_1", "dialKey_2", "dialKey_*", "dialKey_#"})
            ui.click(key);
        QCOMPARE(ui.textOf("numberField"), QStringLiteral("12*#"));
        QVERIFY(!ui.item("callButton")->isEnabled()); // no registered line
        QQuickItem *field = ui.item("numberField");
        field->forceActiveFocus();
        ui.press(Qt::Key_Return);
        QVERIFY(fake->callsOf("torvi_make_call").isEmpty());

        ServiceAccess::lines(*service).accounts[0].status = RegistrationStatus::registered;
        emit service->changed();
        QVERIFY(ui.item("callButton")->isEnabled());
        for (int i = 0; i < 4; ++i)
            ui.click("backspaceButton");
        QCOMPARE(ui.textOf("numberField"), QString());
        QVERIFY(!ui.shown("backspaceButton"));
        QVERIFY(!ui.item("callButton")->isEnabled());

        field->forceActiveFocus();
        ui.type("0 (212) 555");
        QCOMPARE(dialer->number(), QStringLiteral("0 (212) 555"));
        QVERIFY(ui.item("callButton")->isEnabled());
        fake->setResult("torvi_make_call", 7);
        ui.click("callButton");
        QCOMPARE(fake->callsOf("torvi_make_call"),
                 QStringList{QStringLiteral("torvi_make_call(3,\"0212555\")")});
        QCOMPARE(dialer->number(), QStringLiteral("0 (212) 555")); // not cleared
        QTRY_VERIFY(ui.shown("callPanel"));
        QCOMPARE(ui.textOf("callStatus"), QStringLiteral("Calling…"));
        QVERIFY(!ui.shown("muteAction"));
        QVERIFY(!ui.shown("answerButton"));
        QCOMPARE(ui.textOf("hangupButton"), QStringLiteral("Hang up"));
    }

    // Tab goes round every control of the screen in reading order: top to
    // bottom, and left to right within a row.
    // The number field's cursor blinks after each keystroke, then stays lit:
    // a window left open does not redraw twice a second all day.
    void cursorBlinksOnlyAfterTyping() {
        setLine(RegistrationStatus::registered);
        QTRY_VERIFY(ui.shown("dialerPage"));
        QQuickItem *field = ui.item("numberField");
        field->forceActiveFocus();
        const QList<QQuickItem *> parts = field->childItems();
        const auto found = std::find_if(parts.begin(), parts.end(), [](QQuickItem *part) {
            return part->objectName() == QLatin1String("textCursor");
        });
        QVERIFY(found != parts.end());
        QQuickItem *cursor = *found;
        cursor->setProperty("blinkFor", 600);
        ui.type("5");
        QTRY_COMPARE(cursor->opacity(), 0.0);
        QTRY_COMPARE_WITH_TIMEOUT(cursor->property("togglesLeft").toInt(), 0, 3000);
        QCOMPARE(cursor->opacity(), 1.0);
        QTest::qWait(800);
        QCOMPARE(cursor->opacity(), 1.0);
        ui.type("6");
        QTRY_COMPARE(cursor->opacity(), 0.0);
    }

    void tabGoesRoundInReadingOrder_data() {
        QTest::addColumn<QString>("screen");
        QTest::newRow("dialer") << "dialer";
        QTest::newRow("call") << "call";
        QTest::newRow("settings") << "settings";
        QTest::newRow("account editor") << "editor";
        QTest::newRow("codec page") << "codecs";
        QTest::newRow("history panel") << "history";
        QTest::newRow("contacts") << "contacts";
    }

    void tabGoesRoundInReadingOrder() {
        QFETCH(QString, screen);
        ui.setScrollArea(QStringLiteral("settingsScroll"));
        setLine(RegistrationStatus::registered);
        SipAccount second = service->accounts()[0];
        second.uid = "1002";
        second.label = "Ev";
        second.nativeId = 4;
        ServiceAccess::lines(*service).accounts.append(second);
        ServiceAccess::lines(*service).allLinesActive = true; // both line menus show
        emit service->changed();
        QTRY_VERIFY(ui.shown("dialerPage"));
        if (screen == "call") {
            incoming(1, "<sip:2001@pbx>");
            service->answer();
            confirm(1);
            QTRY_VERIFY(ui.shown("muteAction"));
        } else if (screen == "history") {
            ui.click("historyButton");
            QTRY_VERIFY(ui.shown("historyPanel"));
        } else if (screen == "contacts") {
            ui.click("contactsButton");
            QTRY_VERIFY(ui.shown("contactsPage"));
        } else if (screen != "dialer") {
            ui.click("settingsButton");
            QTRY_VERIFY(ui.shown("settingsPage"));
            if (screen == "editor") {
                ui.click(ui.itemIn(QStringLiteral("accountTile_1002"),
                                   QStringLiteral("tileMenuButton")));
                QTRY_VERIFY(ui.shown("tileEdit"));
                ui.click("tileEdit");
                QTRY_VERIFY(ui.shown("accountEditor"));
            } else if (screen == "codecs") {
                ui.click("codecsTile");
                QTRY_VERIFY(ui.shown("codecPage"));
            }
        }
        QTest::qWait(300);

        QList<QQuickItem *> round;
        for (int i = 0; i < 120; ++i) {
            ui.press(Qt::Key_Tab);
            QQuickItem *focused = window->activeFocusItem();
            QVERIFY(focused);
            if (!round.isEmpty() && focused == round.first())
                break;
            round.append(focused);
        }
        // Where a control sits on its page as laid out, whatever the page
        // is scrolled to: Tab scrolls a page along as the round goes on.
        const auto box = [](QQuickItem *item) {
            const QRectF own(0, 0, item->width(), item->height());
            for (QQuickItem *at = item->parentItem(); at; at = at->parentItem()) {
                QQuickItem *flick = at->parentItem();
                if (flick && flick->inherits("QQuickFlickable") &&
                    flick->property("contentItem").value<QQuickItem *>() == at)
                    return item->mapRectToItem(at, own).translated(flick->mapToScene({0, 0}));
            }
            return item->mapRectToScene(own);
        };
        const auto describe = [&](QQuickItem *item) {
            QString name;
            for (QQuickItem *at = item; at && name.isEmpty(); at = at->parentItem())
                name = at->objectName();
            const QPointF centre = box(item).center();
            return QStringLiteral("%1 at %2,%3").arg(name).arg(centre.x()).arg(centre.y());
        };

        // Every control a mouse can use is on the round: inside the open
        // modal page when there is one, else anywhere in the window.
        QQuickItem *scope = nullptr;
        for (QQuickItem *item : ui.allItems()) {
            QObject *popup = item->parent();
            if (popup && popup->inherits("QQuickPopup") && popup->property("modal").toBool() &&
                popup->property("visible").toBool() &&
                popup->property("contentItem").value<QQuickItem *>())
                scope = item;
        }
        for (QQuickItem *item : ui.allItems(scope)) {
            const bool control = item->inherits("QQuickAbstractButton") ||
                                 item->inherits("QQuickComboBox") ||
                                 item->inherits("QQuickTextField");
            if (!control || !item->isVisible() || !item->isEnabled() || item->opacity() == 0)
                continue;
            bool shown = true; // inside a shown popup or page, not a closed one
            for (QQuickItem *at = item; at && shown; at = at->parentItem())
                shown = at->isVisible() && at->opacity() > 0;
            if (shown)
                QVERIFY2(round.contains(item), qPrintable(describe(item) + " is not reached"));
        }

        // Reading order: boxes that share most of their height are one row,
        // read left to right; rows top to bottom. Going round, the order
        // turns back once only, from the last control to the first.
        // The title bar comes first and the history panel beside the page
        // last, each read on its own.
        const auto region = [](QQuickItem *item) {
            for (QQuickItem *at = item; at; at = at->parentItem()) {
                if (at->objectName() == QLatin1String("titleBar"))
                    return 0;
                if (at->objectName() == QLatin1String("historyPanel"))
                    return 2;
            }
            return 1;
        };
        const auto before = [&](QQuickItem *a, QQuickItem *b) {
            if (region(a) != region(b))
                return region(a) < region(b);
            const QRectF ra = box(a), rb = box(b);
            const qreal shared = std::min(ra.bottom(), rb.bottom()) - std::max(ra.top(), rb.top());
            if (shared > 0.5 * std::min(ra.height(), rb.height()))
                return ra.center().x() < rb.center().x();
            return ra.center().y() < rb.center().y();
        };
        QStringList turns;
        for (qsizetype i = 0; i < round.size(); ++i) {
            QQuickItem *from = round[i];
            QQuickItem *to = round[(i + 1) % round.size()];
            if (!before(from, to))
                turns << describe(from) + " -> " + describe(to);
        }
        QVERIFY2(turns.size() == 1, qPrintable(turns.join(QStringLiteral("; "))));
    }

    // A day at the desk with the keyboard alone: the number field has the
    // keys at start, after a call and after a page or the history panel
    // closed; Tab reaches the dial keys, which show the focus ring and
    // press with Space; Enter dials and answers; digits typed during a call
    // are tones; Escape closes the history panel and the settings page.
    void keyboardAlone() {
        setLine(RegistrationStatus::registered);
        QTRY_VERIFY(ui.shown("dialerPage"));
        const auto fieldHasKeys = [&] {
            return ui.item("numberField")->hasActiveFocus();
        };
        QTRY_VERIFY(fieldHasKeys());
        ui.type("12");
        ui.press(Qt::Key_Backspace);
        ui.type("3");
        QCOMPARE(dialer->number(), QStringLiteral("13"));

        QVERIFY(ui.tabTo("dialKey_1", 30));
        QQuickItem *focused = window->activeFocusItem();
        QVERIFY(focused->property("visualFocus").toBool()); // the ring shows
        const QString key = focused->objectName().mid(8);
        ui.press(Qt::Key_Space);
        QCOMPARE(dialer->number(), "13" + key);
        ui.type("4"); // typed on a key: still the number, and the field has the keys again
        QCOMPARE(dialer->number(), "13" + key + "4");
        QVERIFY(fieldHasKeys());

        fake->setResult("torvi_make_call", 7);
        ui.press(Qt::Key_Return);
        QCOMPARE(fake->callsOf("torvi_make_call").size(), 1);
        QTRY_VERIFY(ui.shown("callPanel"));
        fake->pushEvent(EventType::callState, 7, CallState::disconnected, 486, 0, "Busy Here");
        QTRY_VERIFY(ui.shown("dialerPage"));
        QTRY_VERIFY(fieldHasKeys());

        incoming(21, "\"Ayşe\" <sip:2002@pbx>");
        QTRY_VERIFY(ui.shown("answerButton"));
        ui.press(Qt::Key_Return);
        QCOMPARE(fake->callsOf("torvi_answer"), QStringList{"torvi_answer(21)"});
        confirm(21);
        QTRY_VERIFY(ui.shown("muteAction"));
        ui.type("5#");
        QCOMPARE(fake->callsOf("torvi_send_dtmf"),
                 (QStringList{"torvi_send_dtmf(21,\"5\")", "torvi_send_dtmf(21,\"#\")"}));
        fake->pushEvent(EventType::callState, 21, CallState::disconnected, 200, 0, "OK");
        QTRY_VERIFY(ui.shown("dialerPage"));

        ui.click("settingsButton");
        QTRY_VERIFY(ui.shown("settingsPage"));
        ui.press(Qt::Key_Escape);
        QTRY_VERIFY(ui.shown("dialerPage"));
        QTRY_VERIFY(fieldHasKeys());
        ui.click("historyButton");
        QTRY_VERIFY(nav->historyOpen());
        ui.press(Qt::Key_Escape);
        QTRY_VERIFY(!nav->historyOpen());
        QTRY_VERIFY(fieldHasKeys());
        ui.press(Qt::Key_Escape); // nothing left to close: the dialer stays
        QVERIFY(ui.shown("dialerPage"));
    }

    // The call's keys, from wherever the window has the keyboard; a key that
    // a text field with the focus would take goes to the field instead.
    void shortcuts_data() {
        QTest::addColumn<QString>("keys");
        QTest::addColumn<bool>("ringing");
        QTest::addColumn<QString>("focus");  // "" the call panel, else an object name
        QTest::addColumn<QString>("engine"); // the engine call expected ("" none)
        QTest::addColumn<QString>("shown");  // what shows after it ("" no check)
        QTest::newRow("Escape hangs up") << "Esc" << false << ""
                                         << "torvi_hangup(21)"
                                         << "";
        QTest::newRow("Ctrl+E hangs up") << "Ctrl+E" << false << ""
                                         << "torvi_hangup(21)"
                                         << "";
        QTest::newRow("Ctrl+E hangs up from the contacts page")
            << "Ctrl+E" << false << "contactsPage"
            << "torvi_hangup(21)"
            << "";
        QTest::newRow("Enter answers") << "Return" << true << ""
                                       << "torvi_answer(21)"
                                       << "";
        QTest::newRow("Escape rejects a ringing call") << "Esc" << true << ""
                                                       << "torvi_hangup(21)"
                                                       << "";
        QTest::newRow("Ctrl+H holds") << "Ctrl+H" << false << ""
                                      << "torvi_set_hold(21,1)"
                                      << "";
        QTest::newRow("Ctrl+M mutes") << "Ctrl+M" << false << ""
                                      << "torvi_set_mute(21,1)"
                                      << "";
        QTest::newRow("Ctrl+T opens the transfer sheet") << "Ctrl+T" << false << ""
                                                         << ""
                                                         << "transferSheet";
        QTest::newRow("Ctrl+L goes to the number field")
            << "Ctrl+L" << false << "settingsPage, no call"
            << ""
            << "numberField";
        QTest::newRow("Escape in the transfer sheet closes only the sheet")
            << "Esc" << false << "transferSheet"
            << ""
            << "callPanel";
        QTest::newRow("Enter in the number field does not answer")
            << "Return" << true << "numberField"
            << ""
            << "";
        QTest::newRow("Escape in the number field closes the history panel first")
            << "Esc" << false << "numberField"
            << ""
            << "callPanel";
        QTest::newRow("Ctrl+M in the number field still mutes")
            << "Ctrl+M" << false << "numberField"
            << "torvi_set_mute(21,1)"
            << "";
    }
    void shortcuts() {
        const auto sheetOpen = [this] {
            QObject *sheet = window->findChild<QObject *>("transferSheet");
            return sheet && sheet->property("opened").toBool();
        };
        QFETCH(QString, keys);
        QFETCH(bool, ringing);
        QFETCH(QString, focus);
        QFETCH(QString, engine);
        QFETCH(QString, shown);
        setLine(RegistrationStatus::registered);
        QTRY_VERIFY(ui.shown("dialerPage"));
        if (focus.endsWith(", no call")) {
            ui.click("settingsButton");
            QTRY_VERIFY(ui.shown("settingsPage"));
            QTest::keySequence(window, QKeySequence(keys));
            QTRY_VERIFY(ui.shown(shown));
            QTRY_VERIFY(ui.item(shown)->hasActiveFocus());
            return;
        }
        incoming(21, "\"Ayşe\" <sip:2002@pbx>");
        QTRY_VERIFY(ui.shown("callPanel") || ui.shown("ongoingBar"));
        if (!ringing) {
            confirm(21);
            QTRY_VERIFY(ui.shown("muteAction"));
        }
        if (focus == "contactsPage") {
            ui.click("contactsButton");
            QTRY_VERIFY(ui.shown("contactsPage"));
        } else if (focus == "numberField") {
            // Narrow, the open history panel puts the dialer above it.
            ui.click("historyButton");
            QTRY_COMPARE(window->width(), 740);
            window->setMinimumSize(QSize(360, 520));
            window->resize(500, 780);
            QTRY_VERIFY(ui.shown("numberField"));
            QVERIFY(ui.click("numberField"));
            QTRY_VERIFY(ui.item("numberField")->hasActiveFocus());
        } else if (focus == "transferSheet") {
            QVERIFY(ui.click("transferActionButton"));
            QTRY_VERIFY(sheetOpen());
        } else {
            QTRY_VERIFY(ui.shown("callPanel"));
        }
        fake->reset();
        QTest::keySequence(window, QKeySequence(keys));
        if (engine.isEmpty()) {
            QTest::qWait(200);
            for (const char *call :
                 {"torvi_hangup", "torvi_answer", "torvi_set_hold", "torvi_set_mute"})
                QCOMPARE(fake->callsOf(call), QStringList());
        } else {
            QTRY_COMPARE(fake->callsOf(engine.section(u'(', 0, 0)), QStringList{engine});
        }
        if (shown == "transferSheet")
            QTRY_VERIFY(sheetOpen());
        else if (!shown.isEmpty())
            QTRY_VERIFY(ui.shown(shown));
        if (shown == "numberField")
            QTRY_VERIFY(ui.item("numberField")->hasActiveFocus());
        if (focus == "transferSheet")
            QTRY_VERIFY(!sheetOpen());
    }

    // The call panel's tips name the keys, in the UI's language.
    void shortcutsInTheTips_data() {
        QTest::addColumn<AppLang>("lang");
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("tip");
        QTest::newRow("mute en") << AppLang::en << "muteActionButton"
                                 << "Mute (Ctrl+M)";
        QTest::newRow("hold de") << AppLang::de << "holdActionButton"
                                 << "Halten (Strg+H)";
        QTest::newRow("transfer tr") << AppLang::tr << "transferActionButton"
                                     << "Aktar (Ctrl+T)";
        QTest::newRow("hang up en") << AppLang::en << "hangupButton"
                                    << "Hang up (Esc, Ctrl+E)";
    }
    void shortcutsInTheTips() {
        QFETCH(AppLang, lang);
        QFETCH(QString, button);
        QFETCH(QString, tip);
        QGuiApplication::styleHints()->setUseHoverEffects(true);
        locale->set(lang);
        setLine(RegistrationStatus::registered);
        incoming(21, "<sip:2002@pbx>");
        service->answer();
        confirm(21);
        QTRY_VERIFY(ui.shown(button));
        QQuickItem *item = ui.item(button);
        QTest::mouseMove(window,
                         item->mapToScene({item->width() / 2, item->height() / 2}).toPoint());
        QTRY_COMPARE(ui.shownToolTips(), QStringList{tip});
        locale->set(AppLang::en);
    }

    void incomingCallOnTheContactsPageShowsTheCallPanel() {
        setLine(RegistrationStatus::registered);
        ui.click("contactsButton");
        QTRY_VERIFY(ui.shown("contactsPage"));
        incoming(21, "\"Ayşe\" <sip:2002@pbx>");
        QTRY_VERIFY(ui.shown("callPanel"));
        QVERIFY(!ui.shown("ongoingBar"));
        QVERIFY(ui.shown("answerButton"));
        QCOMPARE(ui.textOf("hangupButton"), QStringLiteral("Reject"));
        QCOMPARE(ui.textOf("callStatus"), QStringLiteral("Incoming…"));
        QCOMPARE(ui.textOf("callLabel"), QStringLiteral("2002"));

        // Settings during the call: the bar shows above it and leads back.
        ui.click("answerButton");
        QCOMPARE(fake->callsOf("torvi_answer"), QStringList{"torvi_answer(21)"});
        confirm(21);
        ui.click("settingsButton");
        QTRY_VERIFY(ui.shown("settingsPage"));
        QVERIFY(ui.shown("ongoingBar"));
        QVERIFY(ui.textOf("ongoingText").startsWith(QStringLiteral("2002  ·  00:0")));
        ui.click("ongoingBar");
        QTRY_VERIFY(ui.shown("callPanel"));
        QVERIFY(!ui.shown("ongoingBar"));
    }

    void waitingCallAnswerHoldsTheConnectedCall() {
        setLine(RegistrationStatus::registered);
        incoming(1, "<sip:2001@pbx>");
        service->answer();
        confirm(1);
        QTRY_VERIFY(ui.shown("muteAction"));
        incoming(2, "<sip:2002@pbx>");
        QTRY_VERIFY(ui.shown("waitingBanner"));
        QVERIFY(!ui.shown("answerButton")); // the connected call keeps the focus
        fake->reset();
        ui.click("waitingAnswer");
        QCOMPARE(fake->calls(), (QStringList{"torvi_set_hold(1,1)", "torvi_answer(2)"}));
        confirm(2);
        QTRY_VERIFY(ui.shown("heldTile_1"));
        QVERIFY(!ui.shown("waitingBanner"));
        QQuickItem *tile = ui.item("heldTile_1");
        QVERIFY(ui.item("heldStatus", tile)
                    ->property("text")
                    .toString()
                    .startsWith(QStringLiteral("On hold · 00:0")));
        QVERIFY(ui.shown("conferenceRow"));
        QVERIFY(ui.shown("mergeButton"));
        QCOMPARE(ui.textOf("handOverHint"),
                 QStringLiteral("\"Hand over\": <sip:2001@pbx>, on hold, is put through to this "
                                "call"));
        locale->set(AppLang::tr);
        QCOMPARE(ui.textOf("handOverHint"),
                 QStringLiteral("\"Devret\": bekleyen <sip:2001@pbx> bu görüşmeye aktarılır"));
    }

    // A quick double click on a control that goes away with the first
    // click (the waiting call's reject, the error's close) must not reach
    // the control that slides into the same spot (the held call's hang-up):
    // a second press there within half a second is swallowed, a later one
    // is not.
    void nothingTakenUnderThePointer_data() {
        QTest::addColumn<QString>("first");
        QTest::addColumn<bool>("waiting");
        QTest::addColumn<bool>("error");
        QTest::newRow("reject the waiting call") << "waitingReject" << true << false;
        QTest::newRow("close the error") << "errorClose" << false << true;
    }

    void nothingTakenUnderThePointer() {
        QFETCH(QString, first);
        QFETCH(bool, waiting);
        QFETCH(bool, error);
        setLine(RegistrationStatus::registered);
        incoming(1, "<sip:2001@pbx>");
        service->answer();
        confirm(1);
        incoming(2, "<sip:2002@pbx>");
        service->answer(2); // holds call 1
        confirm(2);
        if (waiting)
            incoming(3, "<sip:2003@pbx>");
        if (error) {
            ServiceAccess::notices(*service).lastError = QStringLiteral("Aktarım tamamlanamadı");
            emit service->changed();
        }
        QTRY_VERIFY(ui.shown("heldTile_1"));
        QTRY_VERIFY(ui.shown(first));
        QTest::qWait(600); // the layout has long settled
        QQuickItem *target = ui.item(first);
        const QPoint spot =
            target->mapToScene({target->width() / 2, target->height() / 2}).toPoint();
        fake->reset();
        QElapsedTimer sinceFirst;
        sinceFirst.start();
        QTest::mouseClick(window, Qt::LeftButton, {}, spot);
        if (waiting) {
            QCOMPARE(fake->callsOf("torvi_hangup"), QStringList{"torvi_hangup(3)"});
            fake->pushEvent(EventType::callState, 3, CallState::disconnected, 603, 0, "Decline");
            QTRY_VERIFY(!ui.shown("waitingBanner"));
        } else {
            QTRY_VERIFY(!ui.shown("callErrorBanner"));
        }
        // The held call's hang-up is now where the first control was.
        QQuickItem *heldHangup = ui.itemIn("heldTile_1", "heldHangup");
        QVERIFY(heldHangup);
        QTRY_VERIFY2(
            heldHangup->contains(heldHangup->mapFromScene(QPointF(spot))),
            qPrintable(QStringLiteral("the held call's hang-up is not under the pointer")));
        QTest::qWait(std::max<int>(0, 200 - int(sinceFirst.elapsed())));
        fake->reset();
        QTest::mouseClick(window, Qt::LeftButton, {}, spot);
        QTest::qWait(50);
        QCOMPARE(fake->callsOf("torvi_hangup"), QStringList{});
        // Once the moment has passed, the control there works as usual.
        QTest::qWait(600);
        QTest::mouseClick(window, Qt::LeftButton, {}, spot);
        QCOMPARE(fake->callsOf("torvi_hangup"), QStringList{"torvi_hangup(1)"});
    }

    // Add call: the call in focus goes on hold and the dialer shows, its
    // keys typing rather than sending tones; the bar leads back to the call,
    // and a number dialled places the second call, shown on the call panel
    // with the first as a held tile.
    void addCallFromTheCallPanel_data() {
        QTest::addColumn<bool>("dial");
        QTest::newRow("dial a second call") << true;
        QTest::newRow("back to the call") << false;
    }

    void addCallFromTheCallPanel() {
        QFETCH(bool, dial);
        setLine(RegistrationStatus::registered);
        incoming(1, "<sip:2001@pbx>");
        service->answer();
        confirm(1);
        QTRY_VERIFY(ui.shown("addCallActionButton"));
        fake->reset();
        ui.click("addCallActionButton");
        QCOMPARE(fake->callsOf("torvi_set_hold"), QStringList{"torvi_set_hold(1,1)"});
        fake->pushEvent(EventType::hold, 1, 1, 0, 0, "");
        WAIT_FOR_DRAIN();
        QTRY_VERIFY(ui.shown("dialerPage"));
        QVERIFY(!ui.item("callPanel"));
        QVERIFY(ui.shown("ongoingBar"));
        ui.click("dialKey_1");
        ui.click("dialKey_0");
        QCOMPARE(dialer->number(), QStringLiteral("10"));
        QCOMPARE(fake->callsOf("torvi_send_dtmf"), QStringList{});
        if (!dial) {
            ui.click("ongoingBar");
            QTRY_VERIFY(ui.shown("callPanel"));
            QVERIFY(fake->callsOf("torvi_make_call").isEmpty());
            // Back on the panel the keys send tones again.
            ui.click("compactKey_5");
            QCOMPARE(fake->callsOf("torvi_send_dtmf"), QStringList{"torvi_send_dtmf(1,\"5\")"});
            return;
        }
        fake->setResult("torvi_make_call", 2);
        ui.click("callButton");
        QCOMPARE(fake->callsOf("torvi_make_call").size(), 1);
        QTRY_VERIFY(ui.shown("callPanel"));
        QCOMPARE(service->activeCall()->id, 2);
        confirm(2);
        QTRY_VERIFY(ui.shown("heldTile_1"));
        QVERIFY(!ui.shown("ongoingBar"));
    }

    void pendingDialFillsTheNumberField() {
        setLine(RegistrationStatus::registering);
        ui.click("settingsButton");
        QTRY_VERIFY(ui.shown("dialerPage"));
        QQuickItem *field = ui.item("numberField");
        field->forceActiveFocus();
        ui.type("99");
        service->queueDial("05321112233"); // no line registered: kept, and notified
        QCOMPARE(ui.textOf("numberField"), QStringLiteral("05321112233"));
        field->setProperty("cursorPosition", 3);
        emit service->changed(); // the same target again: the field is left alone
        QCOMPARE(field->property("cursorPosition").toInt(), 3);
        ui.type("7"); // the user's own number now: the waiting one is dropped
        QCOMPARE(dialer->number(), QStringLiteral("053721112233"));
        QVERIFY(!service->pendingDial());
        emit service->changed();
        QCOMPARE(ui.textOf("numberField"), QStringLiteral("053721112233"));
        service->queueDial("05321112233"); // and a dial pad key likewise
        ui.click("dialKey_5");
        QVERIFY(!service->pendingDial());
        QCOMPARE(dialer->number(), QStringLiteral("053211122335"));
    }

    // A number offered from outside (a sender that could not be identified)
    // fills the field on the dialer page and waits for the user: never
    // dialled, not even with a registered line; each offer fills it again.
    void offeredNumberIsNotDialled() {
        setLine(RegistrationStatus::registered);
        ui.click("settingsButton"); // away from the dialer
        QTRY_VERIFY(ui.shown("settingsPage"));
        fake->reset();
        service->offerNumber("05321112233");
        QTRY_VERIFY(ui.shown("dialerPage"));
        QCOMPARE(ui.textOf("numberField"), QStringLiteral("05321112233"));
        QVERIFY(!service->pendingDial());
        QTest::qWait(100);
        QVERIFY(fake->callsOf("torvi_make_call").isEmpty());
        ui.type("4");
        QCOMPARE(dialer->number(), QStringLiteral("053211122334"));
        emit service->changed(); // taken once: the user's text stays
        QCOMPARE(dialer->number(), QStringLiteral("053211122334"));
        service->offerNumber("05321112233");
        QCOMPARE(dialer->number(), QStringLiteral("05321112233"));
    }

    // A tooltip shows for the button under the mouse only; once the button
    // is pressed it stays away while the mouse rests there.
    void tooltipsFollowTheMouse() {
        const auto hover = [&](const char *name) {
            QQuickItem *button = ui.item(QString::fromLatin1(name));
            QVERIFY(button);
            QTest::mouseMove(
                window, button->mapToScene({button->width() / 2, button->height() / 2}).toPoint());
        };
        hover("contactsButton");
        QTRY_COMPARE(ui.shownToolTips(), QStringList{"Contacts"});
        hover("historyButton");
        QTRY_COMPARE(ui.shownToolTips(), QStringList{"Call history"});
        ui.click("historyButton");
        QTRY_VERIFY(ui.shown("historyPanel"));
        QTest::qWait(700);
        QCOMPARE(ui.shownToolTips(), QStringList{});
        hover("contactsButton");
        QTRY_COMPARE(ui.shownToolTips(), QStringList{"Contacts"});
        ui.click("contactsButton");
        QTest::qWait(1500);
        QCOMPARE(ui.shownToolTips(), QStringList{});
    }

    void lineMenuFollowsTheSwitchingRule() {
        setLine(RegistrationStatus::registered);
        SipAccount second = service->accounts()[0];
        second.uid = "1002";
        second.user = "1002";
        second.label = "Ev";
        second.nativeId = 4;
        second.status = RegistrationStatus::registering;
        ServiceAccess::lines(*service).accounts.append(second);
        ServiceAccess::lines(*service).allLinesActive = true;
        emit service->changed();
        QVERIFY(ui.shown("statusArrow"));
        QCOMPARE(ui.textOf("statusText"), QStringLiteral("1001@pbx.example.com"));
        QVERIFY(ui.shown("lineChip"));

        ui.click("titleSwitcherButton");
        QObject *menu = window->findChild<QObject *>("titleSwitcherMenu");
        QVERIFY(menu);
        QTRY_VERIFY(menu->property("opened").toBool());
        QCOMPARE(ui.textOf("switcherHeading"), QStringLiteral("Outgoing line  (1/2)"));
        // The switcher's tooltip keeps off the open menu's heading.
        QTest::mouseMove(window,
                         ui.item("titleSwitcherButton")->mapToScene(QPointF(4, 4)).toPoint());
        QTest::qWait(700);
        QCOMPARE(ui.shownToolTips(), QStringList{});
        ui.click("switcherEntry_1002");
        QTRY_COMPARE(service->selectedUid(), std::optional<QString>("1002"));
        QTRY_COMPARE(ui.textOf("statusText"), QStringLiteral("Ev"));
        // The choice closes the menu, here and on the dialer's line chip.
        QTRY_VERIFY(!menu->property("visible").toBool());
        QObject *chipMenu = window->findChild<QObject *>("lineSwitcherMenu");
        QVERIFY(chipMenu);
        ui.click("lineSwitcherButton");
        QTRY_VERIFY(chipMenu->property("opened").toBool());
        ui.click("switcherEntry_1001");
        QTRY_COMPARE(service->selectedUid(), std::optional<QString>("1001"));
        QTRY_VERIFY(!chipMenu->property("visible").toBool());
        ServiceAccess::lines(*service).accounts[1].status = RegistrationStatus::registered;

        // A call with one line active: dimmed, and the menu cannot open.
        ServiceAccess::lines(*service).allLinesActive = false;
        incoming(1, "<sip:2001@pbx>");
        QTRY_VERIFY(ui.shown("callPanel"));
        QQuickItem *button = ui.item("titleSwitcherButton");
        QVERIFY(!button->isEnabled());
        QCOMPARE(button->property("contentItem").value<QQuickItem *>()->opacity(), 0.6);
        QCOMPARE(lines->tooltip(), QStringLiteral("You cannot switch lines during a call"));
        ui.click("titleSwitcherButton");
        QTest::qWait(100);
        QVERIFY(!menu->property("opened").toBool());
    }

    // The line menu shows each line's new messages, the row changing in
    // place as the server counts; "Listen to voicemail" calls the voicemail
    // of the line that places calls. The status badge carries that line's
    // count, clear of the page buttons at the narrowest width.
    void voicemailInTheLineMenuAndTheBadge() {
        window->resize(360, 520);
        setLine(RegistrationStatus::registered);
        SipAccount second = service->accounts()[0];
        second.uid = "1002";
        second.user = "1002";
        second.label = "Ev";
        second.nativeId = 4;
        second.voicemailNew = 2;
        ServiceAccess::lines(*service).accounts[0].label = "Ofis hattı numara bir";
        ServiceAccess::lines(*service).accounts[0].voicemailNumber = "*97";
        ServiceAccess::lines(*service).accounts.append(second);
        ServiceAccess::lines(*service).selectedUid = "1001";
        emit service->changed();
        QTRY_VERIFY(ui.shown("statusArrow"));
        QVERIFY(!ui.shown("statusVoicemail")); // the server never counted line 1001's

        ServiceAccess::lines(*service).accounts[0].voicemailNew = 5;
        emit service->changed();
        QTRY_VERIFY(ui.shown("statusVoicemail"));
        QCOMPARE(ui.textIn("statusVoicemail", "voicemailCount"), QStringLiteral("5"));
        QQuickItem *mark = ui.item("statusVoicemail");
        QQuickItem *contacts = ui.item("contactsButton");
        QVERIFY(mark->mapToScene({mark->width(), 0}).x() <= contacts->mapToScene({0, 0}).x());
        ServiceAccess::lines(*service).accounts[0].voicemailNew =
            -1; // some, count not given: a dot
        emit service->changed();
        QTRY_VERIFY(!ui.item("voicemailCount", ui.item("statusVoicemail"))->isVisible());
        QVERIFY(ui.shown("statusVoicemail"));

        ui.click("titleSwitcherButton");
        QObject *menu = window->findChild<QObject *>("titleSwitcherMenu");
        QVERIFY(menu);
        QTRY_VERIFY(menu->property("opened").toBool());
        QQuickItem *entry = ui.item("switcherEntry_1002");
        QVERIFY(entry);
        QQuickItem *entryMark = ui.item("switcherVoicemailMark", entry);
        QVERIFY(entryMark && entryMark->isVisible());
        QCOMPARE(ui.item("voicemailCount", entryMark)->property("text").toString(),
                 QStringLiteral("2"));
        QVERIFY(entryMark->mapToScene({entryMark->width(), 0}).x() <= window->width());
        // A new count while the menu is open: the same row shows it.
        ServiceAccess::lines(*service).accounts[1].voicemailNew = 7;
        emit service->changed();
        QTRY_COMPARE(ui.item("voicemailCount", entryMark)->property("text").toString(),
                     QStringLiteral("7"));
        QCOMPARE(ui.item("switcherEntry_1002"), entry);
        QVERIFY(menu->property("opened").toBool());

        QVERIFY(ui.shown("switcherVoicemail"));
        QCOMPARE(ui.textOf("switcherVoicemail"), QStringLiteral("Listen to voicemail"));
        QVERIFY(fake->callsOf("torvi_make_call").isEmpty());
        ui.click("switcherVoicemail");
        QTRY_COMPARE(fake->callsOf("torvi_make_call"),
                     QStringList{QStringLiteral(R"(torvi_make_call(%1,"*97"))")
                                     .arg(*service->accounts()[0].nativeId)});
    }

    // Line 1002 has nothing to call: its menu has no voicemail entry.
    void noVoicemailEntryWithoutATarget() {
        setLine(RegistrationStatus::registered);
        SipAccount second = service->accounts()[0];
        second.uid = "1002";
        second.nativeId = 4;
        second.voicemailNew = 1;
        ServiceAccess::lines(*service).accounts[0].voicemailNumber = "*97";
        ServiceAccess::lines(*service).accounts.append(second);
        ServiceAccess::lines(*service).selectedUid = "1002";
        emit service->changed();
        ui.click("titleSwitcherButton");
        QObject *menu = window->findChild<QObject *>("titleSwitcherMenu");
        QVERIFY(menu);
        QTRY_VERIFY(menu->property("opened").toBool());
        QVERIFY(ui.item("switcherVoicemail"));
        QVERIFY(!ui.shown("switcherVoicemail"));
        ServiceAccess::lines(*service).selectedUid = "1001";
        emit service->changed();
        QTRY_VERIFY(ui.shown("switcherVoicemail"));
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
        setLine(RegistrationStatus::registered);
        incoming(1, "<sip:2001@pbx>");
        service->answer();
        confirm(1);
        QTRY_VERIFY(ui.shown("transferActionButton"));
        ui.click("transferActionButton");
        QObject *sheet = window->findChild<QObject *>("transferSheet");
        QVERIFY(sheet);
        QTRY_VERIFY(sheet->property("opened").toBool());
        QQuickItem *field = ui.item("transferField");
        QTRY_VERIFY(field->hasActiveFocus());
        // The focused field is drawn in the theme's colour, as on the page
        // under the sheet.
        auto *theme = engine->singletonInstance<Theme *>(qmlTypeId("Torvi", 1, 0, "Theme"));
        QVERIFY(theme);
        QTRY_COMPARE(field->property("background")
                         .value<QQuickItem *>()
                         ->property("color")
                         .value<QColor>()
                         .rgba(),
                     theme->primary().rgba());
        ui.type(typed);
        if (how == "cancel")
            ui.click("transferCancel");
        else if (how == "enter")
            ui.press(Qt::Key_Return);
        else
            ui.click("transferSubmit");
        QTRY_VERIFY(!sheet->property("visible").toBool());
        QCOMPARE(fake->callsOf("torvi_transfer"), transfers);
        if (!transfers.isEmpty()) {
            QTRY_VERIFY(ui.shown("transferringNote"));
            QVERIFY(!ui.item("transferActionButton")->isEnabled());
        }
    }

    // The transfer sheet offers the phone book and the history as the text
    // is typed; a row picked with the mouse or with Down and Enter puts its
    // number in the field, and Enter there transfers to it.
    void transferTargetFromThePhoneBookOrHistory_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("how");
        QTest::addColumn<QString>("firstName");
        QTest::addColumn<QString>("picked");
        QTest::newRow("contact, clicked") << "bur"
                                          << "click"
                                          << "Burak Demir"
                                          << "2001";
        QTest::newRow("contact, keys") << "bur"
                                       << "keys"
                                       << "Burak Demir"
                                       << "2001";
        QTest::newRow("history number, keys") << "0123"
                                              << "keys"
                                              << "4440123"
                                              << "4440123";
    }

    void transferTargetFromThePhoneBookOrHistory() {
        QFETCH(QString, typed);
        QFETCH(QString, how);
        QFETCH(QString, firstName);
        QFETCH(QString, picked);
        setLine(RegistrationStatus::registered);
        Contact burak;
        burak.name = QStringLiteral("Burak Demir");
        burak.number = QStringLiteral("2001");
        ServiceAccess::history(*service).contacts = {burak};
        CallLogEntry row;
        row.number = QStringLiteral("4440123");
        ServiceAccess::history(*service).history = {row};
        incoming(1, "<sip:2002@pbx>");
        service->answer();
        confirm(1);
        QTRY_VERIFY(ui.shown("transferActionButton"));
        ui.click("transferActionButton");
        QQuickItem *field = ui.item("transferField");
        QTRY_VERIFY(field->hasActiveFocus());
        QTRY_VERIFY(ui.shown("transferChoice_1")); // blank: every row
        ui.type(typed);
        QTRY_VERIFY(!ui.shown("transferChoice_1"));
        QVERIFY(ui.shown("transferChoice_0"));
        QCOMPARE(ui.textIn("transferChoice_0", "choiceName"), firstName);
        if (how == "click") {
            ui.click("transferChoice_0");
        } else {
            ui.press(Qt::Key_Down);
            QTRY_VERIFY(ui.item("transferChoices")->hasActiveFocus());
            ui.press(Qt::Key_Return);
        }
        QTRY_COMPARE(field->property("text").toString(), picked);
        QTRY_VERIFY(field->hasActiveFocus());
        fake->reset();
        ui.press(Qt::Key_Return);
        QCOMPARE(fake->callsOf("torvi_transfer"),
                 QStringList{QStringLiteral("torvi_transfer(1,\"%1\")").arg(picked)});
        ServiceAccess::history(*service).contacts.clear();
        ServiceAccess::history(*service).history.clear();
    }

    // A transfer that fails leaves the call on the panel with the reason
    // in view and Transfer usable again; one that succeeds is confirmed
    // as the call leaves.
    void transferOutcomeOnTheCallPanel() {
        locale->set(AppLang::tr); // the service's texts follow the window's language
        setLine(RegistrationStatus::registered);
        incoming(1, "<sip:2001@pbx>");
        service->answer();
        confirm(1);
        service->transferCall("1003");
        QTRY_VERIFY(ui.shown("transferringNote"));
        fake->pushEvent(EventType::transfer, 1, TORVI_TRANSFER_FAILED, 0, 0, "");
        QTRY_VERIFY(!ui.shown("transferringNote"));
        QVERIFY(ui.item("transferActionButton")->isEnabled());
        QVERIFY(ui.shown("errorText"));
        QCOMPARE(ui.textOf("errorText"),
                 QStringLiteral("Aktarım tamamlanamadı: hedefe ulaşılamadı, görüşme sürüyor"));

        service->transferCall("1003");
        fake->pushEvent(EventType::transfer, 1, TORVI_TRANSFER_DONE, 0, 0, "");
        fake->pushEvent(EventType::callState, 1, CallState::disconnected, 200, 0, "OK");
        QTRY_VERIFY(ui.shown("messageBar"));
        QCOMPARE(ui.textOf("messageText"), QStringLiteral("Görüşme aktarıldı"));
        QTRY_VERIFY(!ui.shown("transferActionButton"));
    }

    // The window widens by the panel and shows it beside the page, which
    // stays the page it was: the narrow form (a dialer of its own above the
    // panel) is not built while the window is still narrow.
    void historyPanelResizesTheWindow() {
        setLine(RegistrationStatus::registered);
        QCOMPARE(window->width(), 460);
        const QPointer<QQuickItem> page = ui.item("dialerPage");
        QVERIFY(page);
        ui.click("historyButton");
        QVERIFY(nav->historyOpen());
        QTRY_COMPARE(window->width(), 740);
        QCOMPARE(window->minimumSize(), QSize(640, 520));
        QTRY_VERIFY(ui.shown("historyPanel"));
        QVERIFY(ui.shown("dialerPage")); // wide: beside the page
        QVERIFY(page);
        QCOMPARE(ui.item("dialerPage"), page.data());
        ui.click("historyClose");
        QTRY_COMPARE(window->width(), 460);
        QCOMPARE(window->minimumSize(), QSize(360, 520));
        QVERIFY(!ui.shown("historyPanel"));
        QCOMPARE(ui.item("dialerPage"), page.data());
    }

    void narrowLayoutShowsTheDialerAboveHistoryDuringACall() {
        setLine(RegistrationStatus::registered);
        incoming(1, "<sip:2001@pbx>");
        service->answer();
        confirm(1);
        QTRY_VERIFY(ui.shown("callPanel"));
        ui.click("historyButton");
        QTRY_COMPARE(window->width(), 740);
        // A window that cannot be that wide.
        window->setMinimumSize(QSize(360, 520));
        window->resize(500, 780);
        QTRY_VERIFY(ui.shown("historyPanel"));
        QTRY_VERIFY(ui.shown("dialerPage"));
        QVERIFY(!ui.item("callPanel"));
        QVERIFY(!ui.shown("ongoingBar"));
        QCOMPARE(ui.item("dialerPage")->height(), 380.0);
        // The dialer's pad sends DTMF while the call is connected.
        ui.click("dialKey_5");
        QCOMPARE(fake->callsOf("torvi_send_dtmf"), QStringList{"torvi_send_dtmf(1,\"5\")"});
        QCOMPARE(dialer->number(), QString());
    }
};

QTEST_MAIN(TestHomeScreenGui)
#include "tst_home_screen_gui.moc"
