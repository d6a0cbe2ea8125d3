// The tray host with a recording tray and a notification server of the test's
// own on a private session bus: when notifications appear and close, what
// their buttons do, the sounds of a run of calls, the menu, and the window.
#include "click_to_call.h"
#include "desktop_notifier.h"
#include "media_player_bus.h"
#include "notification_server.h"
#include "recording_tray.h"
#include "service_access.h"
#include "service_fixture.h"
#include "test_support.h"
#include "tray_host.h"

#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QKeyEvent>
#include <QTest>
#include <QTimer>
#include <QWindow>

#include <memory>

Q_DECLARE_METATYPE(AppLang)

class TestTrayHost : public QObject, private ServiceFixture {
    Q_OBJECT

private:
    std::unique_ptr<ThrowawayHome> home;
    std::unique_ptr<QWindow> window;
    std::unique_ptr<RecordingTray> tray;
    std::unique_ptr<DesktopNotifier> notifier;
    std::unique_ptr<TrayHost> host;
    std::unique_ptr<NotificationServer> server;

    void incoming(int id, const QByteArray &caller = "\"Ayşe\" <sip:+905321112233@pbx>") {
        ServiceFixture::incoming(id, caller);
    }

    QStringList sounds() {
        QStringList out;
        for (const QString &c : fake->callsOf("torvi_play_sound"))
            out.append(c.contains("call_start") ? "start" : "end");
        return out;
    }

private slots:
    void initTestCase() {
        loadBinding();
        server = std::make_unique<NotificationServer>();
    }

    void init() {
        home = std::make_unique<ThrowawayHome>();
        SipAccount line = standardLine();
        line.domain = "pbx";
        QVERIFY(startWithLine(line));
        window = std::make_unique<QWindow>();
        tray = std::make_unique<RecordingTray>();
        notifier = std::make_unique<DesktopNotifier>();
        host = std::make_unique<TrayHost>(*service, *window, *tray, notifier.get(), nullptr, true);
        host->initTray("1.2.0");
        host->showWindow();
        server->shown.clear();
        server->closed.clear();
        fake->reset();
    }

    void cleanup() {
        server->restore();
        server->capabilities = NotificationServer().capabilities;
        host.reset();
        notifier.reset();
        tray.reset();
        window.reset();
        service.reset();
        home.reset();
    }

    void menuAndToolTip() {
        QCOMPARE(tray->toolTip, QStringLiteral("Halvora Torvi 1.2.0"));
        QVERIFY(tray->icon.endsWith("assets/icons/tray.ico"));
        QCOMPARE(tray->menu, TrayHost::menuFor(true));
        QCOMPARE(tray->menu[0].text, QStringLiteral("Bağlı"));
        QVERIFY(!tray->menu[0].enabled);
        QCOMPARE(tray->menu[3].text, QStringLiteral("Pencereyi göster"));
        QCOMPARE(tray->menu[5].text, QStringLiteral("Çıkış"));
        // The status line follows registration.
        fake->pushEvent(EventType::registration, 3, 0, 503, 0, "Service Unavailable");
        WAIT_FOR_DRAIN();
        QCOMPARE(tray->menu[0].text, QStringLiteral("Bağlı değil"));
    }

    // The menu and the notifications are in the window's language, which the
    // service holds; the menu follows a switch at once.
    void textsInTheWindowLanguage_data() {
        QTest::addColumn<AppLang>("lang");
        QTest::addColumn<QStringList>("menu");     // connected, not connected, show, quit
        QTest::addColumn<QStringList>("incoming"); // title, body, answer, reject
        QTest::addColumn<QString>("ended");
        QTest::newRow("en") << AppLang::en
                            << QStringList{"Connected", "Not connected", "Show window", "Quit"}
                            << QStringList{"Incoming call", "Unknown number", "Answer", "Reject"}
                            << "Call ended";
        QTest::newRow("de") << AppLang::de
                            << QStringList{"Verbunden", "Nicht verbunden", "Fenster anzeigen",
                                           "Beenden"}
                            << QStringList{"Eingehender Anruf", "Unbekannte Nummer", "Annehmen",
                                           "Ablehnen"}
                            << "Anruf beendet";
    }

    void textsInTheWindowLanguage() {
        QFETCH(AppLang, lang);
        QFETCH(QStringList, menu);
        QFETCH(QStringList, incoming);
        QFETCH(QString, ended);
        service->setLanguage(lang);
        QCOMPARE(tray->menu, TrayHost::menuFor(true, lang));
        QCOMPARE(tray->menu[0].text, menu[0]);
        QCOMPARE(tray->menu[3].text, menu[2]);
        QCOMPARE(tray->menu[5].text, menu[3]);
        fake->pushEvent(EventType::registration, 3, 0, 503, 0, "Service Unavailable");
        WAIT_FOR_DRAIN();
        QCOMPARE(tray->menu[0].text, menu[1]);

        host->hideToTray();
        this->incoming(1, ""); // the caller named no one
        QTRY_COMPARE(server->shown.size(), 1);
        const auto n = server->shown[0];
        QCOMPARE(n.title, incoming[0]);
        QCOMPARE(n.body, incoming[1]);
        QCOMPARE(n.actions,
                 (QStringList{"default", "", "answer", incoming[2], "reject", incoming[3]}));
        server->invoke(n.id, "reject");
        QTRY_COMPARE(fake->callsOf("torvi_hangup"), QStringList{"torvi_hangup(1)"});
        fake->pushEvent(EventType::callState, 1, CallState::disconnected, 603, 0, "Decline");
        WAIT_FOR_DRAIN();
        QTRY_COMPARE(server->shown.size(), 2);
        QCOMPARE(server->shown[1].title, ended);
        QCOMPARE(server->shown[1].body, incoming[1]);

        // Back to Turkish: the menu follows at once.
        service->setLanguage(AppLang::tr);
        QCOMPARE(tray->menu[0].text, QStringLiteral("Bağlı değil"));
        QCOMPARE(tray->menu[3].text, QStringLiteral("Pencereyi göster"));
    }

    // The menu's switch turns do not disturb on and off for all lines and
    // shows its state; while it is on, an incoming call is answered busy
    // and neither notified nor rung, and the window stays hidden.
    void doNotDisturbSwitch() {
        QCOMPARE(tray->menu[2].key, QStringLiteral("dnd"));
        QVERIFY(tray->menu[2].checkable);
        QVERIFY(!tray->menu[2].checked);
        QCOMPARE(tray->menu[2].text, QStringLiteral("Tüm hatlarda rahatsız etmeyin"));
        emit tray->menuItemChosen("dnd");
        QVERIFY(service->doNotDisturbOn());
        QVERIFY(tray->menu[2].checked);

        host->hideToTray();
        this->incoming(1);
        QCOMPARE(fake->callsOf("torvi_reject_busy"), QStringList{"torvi_reject_busy(1)"});
        QVERIFY(fake->callsOf("torvi_ring_start").isEmpty());
        fake->pushEvent(EventType::callState, 1, CallState::disconnected, 486, 0, "Busy Here");
        WAIT_FOR_DRAIN();
        QTest::qWait(300);
        QVERIFY(server->shown.isEmpty());
        QVERIFY(!window->isVisible());

        emit tray->menuItemChosen("dnd");
        QVERIFY(!service->doNotDisturbOn());
        QVERIFY(!tray->menu[2].checked);
        this->incoming(2);
        QTRY_COMPARE(server->shown.size(), 1);
        QVERIFY(fake->callsOf("torvi_reject_busy") == QStringList{"torvi_reject_busy(1)"});
    }

    void closeAndMinimiseHideToTheTray() {
        QVERIFY(window->isVisible());
        window->close();
        QVERIFY(!window->isVisible());
        QVERIFY(host->hidden());
        emit tray->menuItemChosen("show");
        QVERIFY(window->isVisible());
        QVERIFY(!host->hidden());
        window->setWindowStates(Qt::WindowMinimized);
        QTRY_VERIFY(!window->isVisible());
        QVERIFY(host->hidden());
        emit tray->leftPressed();
        QVERIFY(window->isVisible());
    }

    void withoutTrayCloseMinimisesInstead() {
        TrayHost noTray(*service, *window, *tray, nullptr, nullptr, false);
        host.reset();
        window->close();
        QVERIFY(!noTray.hidden());
        QVERIFY(window->windowStates() & Qt::WindowMinimized);
    }

    void visibleWindowGetsNoNotification() {
        incoming(1);
        QTest::qWait(100);
        QVERIFY(server->shown.isEmpty());
        QVERIFY(window->isVisible());
        QCOMPARE(sounds(), QStringList{"start"});
    }

    void hiddenWindowGetsTheIncomingNotification() {
        host->hideToTray();
        incoming(1);
        QTRY_COMPARE(server->shown.size(), 1);
        const auto n = server->shown[0]; // a copy: the list grows below
        QCOMPARE(n.title, QStringLiteral("Gelen arama"));
        QCOMPARE(n.body, QStringLiteral("+905321112233"));
        QCOMPARE(n.actions, (QStringList{"default", "", "answer", "Yanıtla", "reject", "Reddet"}));
        // Ringing stays on screen until it stops (critical); the server's own expiry.
        QCOMPARE(n.urgency, 2);
        QCOMPARE(n.timeout, -1);
        QVERIFY(!window->isVisible());

        // "Reddet" hangs up; the window stays hidden.
        server->invoke(n.id, "reject");
        QTRY_COMPARE(fake->callsOf("torvi_hangup"), QStringList{"torvi_hangup(1)"});
        QVERIFY(!window->isVisible());
        fake->pushEvent(EventType::callState, 1, CallState::disconnected, 603, 0, "Decline");
        WAIT_FOR_DRAIN();
        // The run of calls is over: end sound and the ended notification with the label.
        QCOMPARE(sounds(), (QStringList{"start", "end"}));
        QTRY_COMPARE(server->shown.size(), 2);
        QCOMPARE(server->shown[1].title, QStringLiteral("Arama sonlandı"));
        QCOMPARE(server->shown[1].body, QStringLiteral("+905321112233"));
        // An ended call is news, not an alarm: it goes on its own.
        QCOMPARE(server->shown[1].urgency, 1);
        QCOMPARE(server->shown[1].timeout, -1);
        QVERIFY(server->closed.contains(n.id));
        QVERIFY(!window->isVisible());
    }

    // What each notification is about, as the hint the desktop sorts and
    // sounds them by: a call rejected or given up while ringing is an
    // unanswered one, a call that was talked on has ended.
    void notificationsNameTheirKind_data() {
        QTest::addColumn<bool>("answered");
        QTest::addColumn<QStringList>("categories");
        QTest::newRow("not answered") << false << QStringList{"call.incoming", "call.unanswered"};
        QTest::newRow("answered") << true << QStringList{"call.incoming", "call.ended"};
    }

    void notificationsNameTheirKind() {
        QFETCH(bool, answered);
        QFETCH(QStringList, categories);
        host->hideToTray();
        incoming(4);
        QTRY_COMPARE(server->shown.size(), 1);
        if (answered)
            confirm(4);
        fake->pushEvent(EventType::callState, 4, CallState::disconnected, 487, 0, "Cancelled");
        WAIT_FOR_DRAIN();
        QTRY_COMPARE(server->shown.size(), 2);
        QCOMPARE((QStringList{server->shown[0].category, server->shown[1].category}), categories);
    }

    // A name is shown as written: escaped where the server reads markup,
    // untouched where it does not.
    void bodiesAreTextNotMarkup_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("serverReadsMarkup");
        QTest::addColumn<QString>("body");
        QTest::newRow("ampersand") << "Ali & Veli" << true << "Ali &amp; Veli";
        QTest::newRow("angle brackets")
            << "<Ayşe> <b>x</b>" << true << "&lt;Ayşe&gt; &lt;b&gt;x&lt;/b&gt;";
        QTest::newRow("plain server") << "Ali & <Veli>" << false << "Ali & <Veli>";
    }

    void bodiesAreTextNotMarkup() {
        QFETCH(QString, name);
        QFETCH(bool, serverReadsMarkup);
        QFETCH(QString, body);
        if (!serverReadsMarkup)
            server->capabilities.removeAll("body-markup");
        host->hideToTray();
        ServiceAccess::history(*service).contactNames.insert("+905321112233", name);
        incoming(3);
        QTRY_COMPARE(server->shown.size(), 1);
        QCOMPARE(server->shown[0].body, body);
        fake->pushEvent(EventType::callState, 3, CallState::disconnected, 487, 0, "Cancelled");
        WAIT_FOR_DRAIN();
        QTRY_COMPARE(server->shown.size(), 2);
        QCOMPARE(server->shown[1].body, body);
    }

    // A desktop with no notification service: a call must not ring unseen.
    void withoutNotificationsARingingCallShowsTheWindow() {
        server->withdraw();
        host->hideToTray();
        incoming(7);
        QTRY_VERIFY(window->isVisible());
        QVERIFY(!host->hidden());
        QVERIFY(server->shown.isEmpty());
    }

    // Quitting takes the window away before the engine is stopped, which
    // can take seconds; the second request does nothing more.
    void quitHidesTheWindowFirst() {
        QList<int> shutdownsWhenHidden;
        connect(window.get(), &QWindow::visibleChanged, this, [&](bool visible) {
            if (!visible)
                shutdownsWhenHidden.append(int(fake->callsOf("torvi_shutdown").size()));
        });
        host->quit();
        QVERIFY(!window->isVisible());
        QCOMPARE(shutdownsWhenHidden.value(0, -1), 0);
        QCOMPARE(fake->callsOf("torvi_shutdown").size(), 1);
        QVERIFY(tray->removed);
        host->quit();
        QCOMPARE(fake->callsOf("torvi_shutdown").size(), 1);
        // Quitting asked the application to end its event loops, and every
        // loop would end at once until the application's own loop has run:
        // run it for a turn so that the next tests can wait again.
        QTimer::singleShot(0, qApp, [] { QCoreApplication::exit(0); });
        QCOMPARE(QCoreApplication::exec(), 0);
    }

    void answerButtonAnswersAndShows() {
        host->hideToTray();
        ServiceAccess::history(*service).contactNames.insert("+905321112233", "Ayşe Yılmaz");
        incoming(4);
        QTRY_COMPARE(server->shown.size(), 1);
        QCOMPARE(server->shown[0].body, QStringLiteral("Ayşe Yılmaz"));
        server->invoke(server->shown[0].id, "answer");
        QTRY_COMPARE(fake->callsOf("torvi_answer"), QStringList{"torvi_answer(4)"});
        QTRY_VERIFY(window->isVisible());
        // Connected: not ringing any more, so the notification goes.
        fake->pushEvent(EventType::callState, 4, CallState::confirmed, 200, 0, "OK");
        WAIT_FOR_DRAIN();
        QTRY_VERIFY(server->closed.contains(server->shown[0].id));
    }

    // A headset's button (through the media player on the bus) and a
    // keyboard's call keys answer, reject and hang up the call in focus;
    // the player is on the bus only while there is a call.
    void headsetButtonsAndCallKeys() {
        MediaPlayerBus keys;
        host->useMediaKeys(&keys);
        QDBusConnection headset =
            QDBusConnection::connectToBus(QDBusConnection::SessionBus, "headset");
        const auto press = [&](const char *button) {
            const QDBusPendingCall reply = headset.asyncCall(QDBusMessage::createMethodCall(
                "org.mpris.MediaPlayer2.halvora_torvi", "/org/mpris/MediaPlayer2",
                "org.mpris.MediaPlayer2.Player", button));
            return QTest::qWaitFor([&] { return reply.isFinished(); }) && !reply.isError();
        };
        const auto key = [&](int code) {
            QKeyEvent event(QEvent::KeyPress, code, Qt::NoModifier);
            QCoreApplication::sendEvent(window.get(), &event);
        };
        const auto callState = [&](int id, CallState state) {
            fake->pushEvent(EventType::callState, id, state, 200, 0, "OK");
            WAIT_FOR_DRAIN();
        };
        QVERIFY(!keys.onBus());

        incoming(7);
        QTRY_VERIFY(keys.onBus());
        QVERIFY(press("PlayPause"));
        QTRY_COMPARE(fake->callsOf("torvi_answer"), QStringList{"torvi_answer(7)"});
        callState(7, CallState::confirmed);
        QVERIFY(press("PlayPause"));
        QTRY_COMPARE(fake->callsOf("torvi_hangup"), QStringList{"torvi_hangup(7)"});
        callState(7, CallState::disconnected);
        QTRY_VERIFY(!keys.onBus());

        incoming(8);
        QTRY_VERIFY(keys.onBus());
        QVERIFY(press("Stop"));
        QTRY_COMPARE(fake->callsOf("torvi_hangup").size(), 2);
        QCOMPARE(fake->callsOf("torvi_hangup").last(), QStringLiteral("torvi_hangup(8)"));
        QCOMPARE(fake->callsOf("torvi_answer").size(), 1);
        callState(8, CallState::disconnected);

        key(Qt::Key_Hangup); // no call: nothing
        incoming(9);
        key(Qt::Key_Call);
        QCOMPARE(fake->callsOf("torvi_answer").last(), QStringLiteral("torvi_answer(9)"));
        callState(9, CallState::confirmed);
        key(Qt::Key_Call); // connected already: nothing
        QCOMPARE(fake->callsOf("torvi_answer").size(), 2);
        key(Qt::Key_ToggleCallHangup);
        QCOMPARE(fake->callsOf("torvi_hangup").last(), QStringLiteral("torvi_hangup(9)"));
        QCOMPARE(fake->callsOf("torvi_hangup").size(), 3);
    }

    void answeredInTheWindowClosesTheNotification() {
        host->hideToTray();
        incoming(5);
        QTRY_COMPARE(server->shown.size(), 1);
        service->answer(5);
        fake->pushEvent(EventType::callState, 5, CallState::confirmed, 200, 0, "OK");
        WAIT_FOR_DRAIN();
        QTRY_COMPARE(server->closed, QList<uint>{server->shown[0].id});
    }

    void foreignNotificationsAreIgnored() {
        host->hideToTray();
        incoming(6);
        QTRY_COMPARE(server->shown.size(), 1);
        server->invoke(server->shown[0].id + 100, "answer");
        server->invoke(server->shown[0].id + 100, "default");
        QTest::qWait(200);
        QVERIFY(fake->callsOf("torvi_answer").isEmpty());
        QVERIFY(!window->isVisible());
        server->invoke(server->shown[0].id, "default"); // our body: shows the window
        QTRY_VERIFY(window->isVisible());
    }

    void twoCallsInARunGiveOneStartAndOneEndSound() {
        incoming(1);
        fake->pushEvent(EventType::callState, 1, CallState::confirmed, 200, 0, "OK");
        incoming(2); // waits while the first is connected
        fake->pushEvent(EventType::callState, 2, CallState::confirmed, 200, 0, "OK");
        WAIT_FOR_DRAIN();
        fake->pushEvent(EventType::callState, 1, CallState::disconnected, 200, 0, "OK");
        WAIT_FOR_DRAIN();
        QCOMPARE(sounds(), QStringList{"start"});
        fake->pushEvent(EventType::callState, 2, CallState::disconnected, 200, 0, "OK");
        WAIT_FOR_DRAIN();
        QCOMPARE(sounds(), (QStringList{"start", "end"}));
        QVERIFY(server->shown.isEmpty()); // the window was visible throughout
    }

    void dialRequestWhileHiddenShowsAndDials() {
        ClickToCallServer clickToCall(0);
        QVERIFY(clickToCall.start());
        TrayHost withIntake(*service, *window, *tray, nullptr, &clickToCall, true);
        host.reset();
        withIntake.hideToTray();
        ServiceAccess::lines(*service).accounts[0].status =
            RegistrationStatus::idle; // kept pending
        QVERIFY(QCoro::waitFor(ClickToCallServer::forwardToRunningInstance(QString("02125550000"),
                                                                           clickToCall.port())));
        QTRY_VERIFY(window->isVisible());
        QCOMPARE(service->pendingDial(), QStringLiteral("02125550000"));
    }

    // A number from a sender that could not be identified: the window comes
    // up with the number offered, and nothing is dialled, even with a line.
    void offeredNumberShowsTheWindowWithoutDialling() {
        ClickToCallServer clickToCall(0);
        TrayHost withIntake(*service, *window, *tray, nullptr, &clickToCall, true);
        host.reset();
        withIntake.hideToTray();
        emit clickToCall.onDialOffered("02125550000");
        QVERIFY(window->isVisible());
        QCOMPARE(service->offeredNumber(), QStringLiteral("02125550000"));
        QVERIFY(!service->pendingDial());
        QTest::qWait(100);
        QVERIFY(fake->callsOf("torvi_make_call").isEmpty());
    }
};

QTEST_MAIN(TestTrayHost)
#include "tst_tray_host.moc"
