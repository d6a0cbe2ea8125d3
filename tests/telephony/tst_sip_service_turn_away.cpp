// Do not disturb and forwarding on the stand-in engine: which incoming calls
// the service turns away and how (busy, or a 302 to the target), that those
// neither ring nor are announced, what their history rows say, the checks on
// a forwarding target, and that the settings are kept.
#include "service_access.h"
#include "service_fixture.h"
#include "sip_service_turn_away.h"
#include "test_support.h"

#include <QSignalSpy>
#include <QTest>

#include <memory>

// Drives a SipService whose engine is a recording fake: a test sets the line's options, pushes
// engine events for call 7, then compares the engine functions called, the call list and the
// history row. Every test function and data row starts with a new home and a new service, so no
// setting leaks from one to the next. Options are either written straight into the service's
// state, which skips the checks of the public setters, or set through those setters where the
// checks or the storing are the subject. The order inside a test matters: options first, then the
// fake's record is cleared, then the call arrives.
class TestSipServiceTurnAway : public QObject, private ServiceFixture {
    Q_OBJECT

private:
    // What the service stores lives as long as this object, so two services made one after the
    // other under the same home share their settings.
    std::unique_ptr<ThrowawayHome> home;

    // Replaces the service but not the home, which makes it double as a restart of the program in
    // settingsAreKept. The history is opened and the accounts loaded to the end before the line
    // starts, so that the first call already meets the stored options. A failing QVERIFY here
    // returns only from this helper; the calling test still runs on, though it is marked as
    // failed.
    void freshService() {
        service = std::make_unique<SipService>();
        QCoro::waitFor(service->openHistory());
        QCoro::waitFor(service->loadAccounts()); // the stored options
        QVERIFY(startWithLine());
    }

private slots:
    void initTestCase() { loadBinding(); }

    // Qt Test runs this before each data row, not just once for each test function. The home has
    // to exist before the service that is built on it.
    void init() {
        home = std::make_unique<ThrowawayHome>();
        freshService();
    }

    // Reverse order of init: the service goes first, so that it never outlives its home.
    void cleanup() {
        service.reset();
        home.reset();
    }

    // Each row gives the options, the engine's answer to a redirect and the expected outcome. For
    // example, with do not disturb on the line, forwarding on and busy target 2009, a result of 0
    // expects one redirect and a row naming 2009; a result of -3 expects the redirect, then busy,
    // and no target in the row.
    void incomingCallIsTurnedAwayOrRings_data() {
        QTest::addColumn<QString>("dnd"); // "", "line", "all", "other line"
        QTest::addColumn<bool>("dndForwards");
        QTest::addColumn<QString>("always");
        QTest::addColumn<QString>("busy");
        QTest::addColumn<bool>("otherCall");
        QTest::addColumn<int>("redirectResult"); // what the engine answers a redirect
        QTest::addColumn<QStringList>("sent");   // reject_busy / redirect calls
        // Held as an int because a call that rings has no enum value of its own here; -1 stands
        // for it.
        QTest::addColumn<int>("marking");        // TurnedAway, -1: it rings
        QTest::addColumn<QString>("forwardedTo");

        const QStringList none;
        QTest::newRow("nothing set") << "" << false << ""
                                     << "" << false << 0 << none << -1 << "";
        QTest::newRow("do not disturb on the line")
            << "line" << false << ""
            << "" << false << 0 << QStringList{"torvi_reject_busy(7)"}
            << int(TurnedAway::doNotDisturb) << "";
        QTest::newRow("do not disturb on all lines")
            << "all" << false << ""
            << "" << false << 0 << QStringList{"torvi_reject_busy(7)"}
            << int(TurnedAway::doNotDisturb) << "";
        QTest::newRow("do not disturb on another line") << "other line" << false << ""
                                                        << "" << false << 0 << none << -1 << "";
        QTest::newRow("do not disturb sends to the busy target")
            << "line" << true << ""
            << "2009" << false << 0 << QStringList{"torvi_redirect(7,\"2009\")"}
            << int(TurnedAway::doNotDisturb) << "2009";
        QTest::newRow("do not disturb forwarding without a target answers busy")
            << "line" << true << ""
            << "" << false << 0 << QStringList{"torvi_reject_busy(7)"}
            << int(TurnedAway::doNotDisturb) << "";
        // A refused redirect must not let the call through while do not disturb is on, so it falls
        // back to busy. The history still says do not disturb, but names no target, since the
        // caller was sent nowhere.
        QTest::newRow("do not disturb, the engine refuses the redirect")
            << "line" << true << ""
            << "2009" << false << -3
            << QStringList{"torvi_redirect(7,\"2009\")", "torvi_reject_busy(7)"}
            << int(TurnedAway::doNotDisturb) << "";
        QTest::newRow("always forwarded")
            << "" << false << "sip:ayse@pbx.example.com"
            << "" << false << 0 << QStringList{"torvi_redirect(7,\"sip:ayse@pbx.example.com\")"}
            << int(TurnedAway::forwarded) << "sip:ayse@pbx.example.com";
        // Without do not disturb a refused redirect ends differently: the call rings and is not
        // answered busy, so that the user can still take it.
        QTest::newRow("always forwarded, the engine refuses: it rings")
            << "" << false << "2009"
            << "" << false << -3 << QStringList{"torvi_redirect(7,\"2009\")"} << -1 << "";
        // The target differs from the line's address only in the case of the host and the written
        // port 5060, SIP's default. It must still count as the same address.
        QTest::newRow("always to the line's own address rings (no loop)")
            << "" << false << "sip:1001@PBX.example.com:5060"
            << "" << false << 0 << none << -1 << "";
        QTest::newRow("busy target while another call is in progress")
            << "" << false << ""
            << "2009" << true << 0 << QStringList{"torvi_redirect(7,\"2009\")"}
            << int(TurnedAway::forwarded) << "2009";
        QTest::newRow("busy target with no other call rings")
            << "" << false << ""
            << "2009" << false << 0 << none << -1 << "";
    }

    // Follows call 7 from arrival to its history row, so both the immediate reaction and what is
    // remembered of it are checked.
    void incomingCallIsTurnedAwayOrRings() {
        QFETCH(QString, dnd);
        QFETCH(bool, dndForwards);
        QFETCH(QString, always);
        QFETCH(QString, busy);
        QFETCH(bool, otherCall);
        QFETCH(int, redirectResult);
        QFETCH(QStringList, sent);
        QFETCH(int, marking);
        QFETCH(QString, forwardedTo);

        ServiceTurnAway &state = ServiceAccess::turnAway(*service);
        state.doNotDisturbAll = dnd == "all";
        if (dnd == "line")
            state.doNotDisturbLines = {"1001"};
        if (dnd == "other line")
            state.doNotDisturbLines = {"2002"};
        state.doNotDisturbForwards = dndForwards;
        // Stored as they are (the editor's checks are tested below), so that
        // the guard at the time of the call is what is tested.
        state.forwarding.insert("1001", LineForwarding{always, busy, {}, 20});
        // The other call is brought in and connected before the record is cleared and the spy is
        // made; otherwise its own ringing and arrival would be counted with those of call 7. It
        // gets through itself, as the busy target needs a call already in progress.
        if (otherCall) {
            incoming(5, "<sip:2005@pbx>");
            confirm(5);
        }
        fake->reset();
        fake->setResult("torvi_redirect", redirectResult);
        QSignalSpy arrived(service.get(), &SipService::callArrived);

        incoming(7, "\"Ali\" <sip:2001@pbx>");
        // The two lists are joined by function, not by time, so both sides are sorted before they
        // are compared. The check therefore covers which calls were made and how often, not which
        // came first.
        QStringList turning = fake->callsOf("torvi_reject_busy") + fake->callsOf("torvi_redirect");
        turning.sort();
        QStringList expected = sent;
        expected.sort();
        QCOMPARE(turning, expected);
        const bool rings = marking < 0;
        QCOMPARE(service->callById(7) != nullptr, rings);
        QCOMPARE(arrived.count(), rings ? 1 : 0);
        QCOMPARE(fake->callsOf("torvi_ring_start").size(), rings && !otherCall ? 1 : 0);

        // The history row is written once the call has ended, so the end is reported here with the
        // code that fits: 302 when it was sent on, otherwise 486. A call that rang also ends with
        // 486, and that is what leaves the error text expected below.
        fake->pushEvent(EventType::callState, 7, CallState::disconnected,
                        forwardedTo.isEmpty() ? 486 : 302, 0, "");
        WAIT_FOR_DRAIN();
        // One row even where there is a second call, because call 5 is still connected.
        QTRY_COMPARE(service->history().size(), 1);
        const CallLogEntry row = service->history().first();
        QCOMPARE(row.number, QStringLiteral("2001"));
        QVERIFY(row.incoming && !row.answered);
        QCOMPARE(int(row.turnedAway), rings ? int(TurnedAway::no) : marking);
        QCOMPARE(row.forwardedTo, forwardedTo);
        // Turning a call away is the user's own choice, not a failure.
        QCOMPARE(service->lastError().isEmpty(), !rings);
        // The note that a call was turned away is needed only until its row is written; one left
        // behind would stay in the service after the call is gone.
        QVERIFY(ServiceAccess::turnAway(*service).turnedAway.isEmpty());
    }

    // Unanswered for the set time, a ringing call is sent on; one answered
    // before stays.
    void unansweredCallIsForwardedAfterTheWait_data() {
        QTest::addColumn<bool>("answered");
        QTest::newRow("left ringing") << false;
        QTest::newRow("answered in time") << true;
    }

    // The wait is set to 1 second, the shortest that setForwarding accepts, and the test looks
    // after 1.5 seconds, which leaves half a second of slack for the timer. In the answered row
    // the same time passes, so a timer that survived the answer would show up as a redirect.
    void unansweredCallIsForwardedAfterTheWait() {
        QFETCH(bool, answered);
        ServiceAccess::turnAway(*service).forwarding.insert("1001",
                                                            LineForwarding{{}, {}, "2009", 1});
        fake->reset();
        incoming(7, "<sip:2001@pbx>");
        QVERIFY(service->callById(7));
        QCOMPARE(fake->callsOf("torvi_ring_start").size(), 1);
        if (answered)
            confirm(7);
        QTest::qWait(1500);
        QCOMPARE(fake->callsOf("torvi_redirect"),
                 answered ? QStringList() : QStringList{"torvi_redirect(7,\"2009\")"});
        fake->pushEvent(EventType::callState, 7, CallState::disconnected, answered ? 200 : 302, 0,
                        "");
        WAIT_FOR_DRAIN();
        QTRY_COMPARE(service->history().size(), 1);
        QCOMPARE(service->history().first().turnedAway,
                 answered ? TurnedAway::no : TurnedAway::forwarded);
        QCOMPARE(service->history().first().forwardedTo, answered ? QString() : "2009");
        QVERIFY(service->lastError().isEmpty());
    }

    // A call that asks to be answered (the engine's report before its
    // arrival) is answered after the seconds it asked for, only on a line
    // that takes such calls and only when it came through the line's server;
    // otherwise it rings as any call. Do not disturb wins.
    void intercomAnswer_data() {
        QTest::addColumn<bool>("lineTakesThem");
        QTest::addColumn<int>("trusted");
        QTest::addColumn<bool>("quiet");
        QTest::addColumn<bool>("answered");
        QTest::newRow("through the server, line takes them") << true << 1 << false << true;
        QTest::newRow("through the server, line off (default)") << false << 1 << false << false;
        QTest::newRow("straight to the phone") << true << 0 << false << false;
        QTest::newRow("do not disturb on") << true << 1 << true << false;
    }

    // The request is pushed before the call it belongs to, under the same id 7. It asks for one
    // second: no answer may go out on arrival, and after 1.4 seconds there must be exactly one, or
    // none where a condition is not met.
    void intercomAnswer() {
        QFETCH(bool, lineTakesThem);
        QFETCH(int, trusted);
        QFETCH(bool, quiet);
        QFETCH(bool, answered);
        // Nothing has been set yet, so this pins the default: a line does not answer by itself
        // until the user allows it.
        QVERIFY(!service->intercomAnswerOn("1001"));
        if (lineTakesThem)
            service->setIntercomAnswer("1001", true);
        if (quiet)
            service->setDoNotDisturb("1001", true);
        fake->reset();
        fake->pushEvent(int(EventType::answerAsked), 7, 1, trusted, lineId,
                        "<sip:pbx>;answer-after=1\n");
        incoming(7, "<sip:2001@pbx>");
        QCOMPARE(service->callById(7) != nullptr, !quiet);
        QCOMPARE(fake->callsOf("torvi_answer"), QStringList());
        QTest::qWait(1400);
        QCOMPARE(fake->callsOf("torvi_answer"),
                 answered ? QStringList{"torvi_answer(7)"} : QStringList());
        // The request must be used up in every row, also where the call was turned away or left to
        // ring.
        QVERIFY(ServiceAccess::turnAway(*service).answerAsked.isEmpty());
    }

    // The two waits refused, 0 and 301, lie just outside the allowed 1 to 300.
    void forwardingTargetsAreChecked_data() {
        QTest::addColumn<QString>("target");
        QTest::addColumn<int>("seconds");
        QTest::addColumn<QString>("problem"); // English text; empty: stored

        QTest::newRow("number") << "2009" << 20 << "";
        QTest::newRow("international number") << "+905321112233" << 20 << "";
        QTest::newRow("user at host") << "ayse@pbx.example.com" << 20 << "";
        QTest::newRow("sip address") << "sip:ayse@pbx.example.com;transport=tcp" << 20 << "";
        QTest::newRow("empty: off") << "" << 20 << "";
        QTest::newRow("own number")
            << "1001" << 20 << "A line cannot forward calls to its own address: 1001";
        QTest::newRow("own address in other case")
            << "SIP:1001@PBX.Example.com" << 20
            << "A line cannot forward calls to its own address: SIP:1001@PBX.Example.com";
        // Only user and host together make the line's own address; the same user at another host
        // is a different phone and cannot loop.
        QTest::newRow("same user elsewhere") << "sip:1001@other.example.com" << 20 << "";
        QTest::newRow("blank inside") << "20 09" << 20
                                      << "The forwarding target must be a number or a SIP "
                                         "address: 20 09";
        QTest::newRow("no host after @")
            << "ayse@" << 20 << "The forwarding target must be a number or a SIP address: ayse@";
        // A line break ends a header in SIP, so a target that holds one would not stay a single
        // address in the redirect.
        QTest::newRow("control character")
            << "2009\r\nVia: x" << 20
            << "The forwarding target must be a number or a SIP address: 2009\r\nVia: x";
        QTest::newRow("wait too short")
            << "2009" << 0
            << "The wait before forwarding an unanswered call must be between 1 and 300 seconds";
        QTest::newRow("wait too long")
            << "2009" << 301
            << "The wait before forwarding an unanswered call must be between 1 and 300 seconds";
    }

    // Checks the returned text and the stored value together: a refused target must leave the
    // earlier one in place, and an accepted one is stored without blanks around it.
    void forwardingTargetsAreChecked() {
        QFETCH(QString, target);
        QFETCH(int, seconds);
        QFETCH(QString, problem);
        const LineForwarding before = service->forwardingOf("1001");
        const std::optional<ServiceText> refused =
            service->setForwarding("1001", LineForwarding{{}, {}, target, seconds});
        QCOMPARE(refused ? refused->in(AppLang::en) : QString(), problem);
        QCOMPARE(service->forwardingOf("1001").noAnswer,
                 problem.isEmpty() ? target.trimmed() : before.noAnswer);
    }

    // Kept in the store: a new start has them back.
    void settingsAreKept() {
        service->setDoNotDisturb("1001", true);
        service->setDoNotDisturbForwards(true);
        // No text returned means accepted. The values are, in order, always (off), when busy, when
        // unanswered, and the wait in seconds.
        QVERIFY(!service->setForwarding("1001", LineForwarding{"", "2009", "2010", 45}));
        QVERIFY(service->doNotDisturbOn("1001"));
        QVERIFY(!service->doNotDisturbOn());
        freshService();
        QVERIFY(service->doNotDisturbOn("1001"));
        QVERIFY(!service->doNotDisturbOn("2002"));
        QVERIFY(service->doNotDisturbForwards());
        QCOMPARE(service->forwardingOf("1001"), (LineForwarding{"", "2009", "2010", 45}));

        // All lines on, then one off: none is quiet any more but the others
        // stay as they were set one by one.
        service->setDoNotDisturb({}, true);
        // An empty line name means all lines, so 2002 reads as quiet though it was never set
        // itself.
        QVERIFY(service->doNotDisturbOn("2002"));
        // Switching one line off ends the setting for all lines. 1001 stays quiet only because it
        // was set by name earlier.
        service->setDoNotDisturb("2002", false);
        QVERIFY(!service->doNotDisturbOn("2002"));
        QVERIFY(service->doNotDisturbOn("1001"));
        // Off for all lines also clears those set one by one: 1001 was still on just before. The
        // second restart shows that the cleared state is stored too, and the old one does not come
        // back.
        service->setDoNotDisturb({}, false);
        QVERIFY(!service->doNotDisturbAnywhere());
        freshService();
        QVERIFY(!service->doNotDisturbAnywhere());
    }
};

// Runs without a GUI; the core application still provides the event loop that the timers and waits
// above depend on.
QTEST_GUILESS_MAIN(TestSipServiceTurnAway)
#include "tst_sip_service_turn_away.moc"
