// Call control and recording against the stand-in engine: what each user
// operation sends to the engine, which flags it changes, and the messages.
#include "failure_texts.h"
#include "l10n.h"
#include "service_access.h"
#include "service_fixture.h"
#include "test_support.h"

#include <QDir>
#include <QSignalSpy>
#include <QTest>

#include <memory>

// Runs one SipService against FakeEngine and compares three things: the requests the engine
// recorded, the call records the service keeps, and the message it shows. Every test gets a new
// home folder and a new service from init, and cleanup takes both away. Calls come about in two
// ways: addCall writes a record straight into the service's list, while pushed engine events go
// the normal way and are checked after WAIT_FOR_DRAIN. User operations are called directly on the
// service, so a check before the drain sees what the request alone changed, and one after it sees
// what the engine's report changed.
class TestSipServiceCalls : public QObject, private ServiceFixture {
    Q_OBJECT

private:
    // Held by pointer so that init can make a new folder for each test. The service is started
    // inside it, so the folder has to exist before startWithLine and outlast the service.
    std::unique_ptr<ThrowawayHome> home;

    // A call as the service holds it, without going through engine events.
    ActiveCall &addCall(int id, CallState state, bool incoming = false,
                        const QString &remote = QStringLiteral("<sip:2002@pbx>")) {
        // Only the fields given as arguments are filled in. A test that needs a start time or a
        // flag such as held sets it through the returned reference.
        ActiveCall call;
        call.id = id;
        call.state = state;
        call.incoming = incoming;
        call.remote = remote;
        // The returned reference points into the service's own list. Appending another call may
        // move the elements, so a reference is good only until the next addCall; later code has to
        // look the call up again.
        ServiceAccess::calls(*service).calls.append(call);
        return ServiceAccess::calls(*service).calls.last();
    }

    // The calls added so far shown as the program would have shown them, so
    // that their run (and its start sound) has begun before the operation
    // under test; the stand-in forgets the sound.
    void announceCalls() {
        // addCall sends no signal, so it is sent by hand here. Tests that compare the whole of
        // fake->calls() need this step: otherwise the start sound would turn up among the hold and
        // answer requests they list.
        emit service->changed();
        fake->reset();
    }

private slots:
    void initTestCase() { loadBinding(); }

    void init() {
        home = std::make_unique<ThrowawayHome>();
        QVERIFY(startWithLine());
    }

    void cleanup() {
        // The service goes before the folder it was started in. Destroying it also ends the signal
        // connections a test made, so none of them reaches into the next test.
        service.reset();
        home.reset();
    }

    // Each row pairs the text as typed with the target the engine must get. A plain number loses
    // blanks, brackets and hyphens, so "0 (212) 555-12-34" goes out as "02125551234"; an address
    // keeps its user and host, but not what is attached behind them.
    void makeCallCleansTheTarget_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("sent");
        QTest::newRow("brackets blanks hyphens") << "0 (212) 555-12-34"
                                                 << "02125551234";
        // The blank in front of the plus does not cost the number its plus here. The contact
        // lookup in displayNameMatchesNormalisedNumbers treats the same blank differently.
        QTest::newRow("plus kept") << " +90 532 111 22 33 "
                                   << "+905321112233";
        QTest::newRow("tabs and newlines") << "1001\t\n"
                                           << "1001";
        QTest::newRow("sip uri as given") << "sip:bob@example.com"
                                          << "sip:bob@example.com";
        QTest::newRow("star and hash") << "*21#"
                                       << "*21#";
        // The cleaning removes separators and is no digit filter: from "ali (ofis)" only the blank
        // and the brackets go, leaving "aliofis".
        QTest::newRow("letters stay") << "ali (ofis)"
                                      << "aliofis";
        // As pasted from web pages, e-mail signatures and word processors.
        QTest::newRow("no-break and narrow no-break spaces")
            << QStringLiteral("+90\u00a0532\u202f111\u00a022\u00a033") << "+905321112233";
        QTest::newRow("thin, figure and ideographic spaces")
            << QStringLiteral("0212\u2009555\u20071234\u3000") << "02125551234";
        QTest::newRow("en dash, non-breaking hyphen, minus sign")
            << QStringLiteral("0212\u2013555\u201112\u221234") << "02125551234";
        QTest::newRow("direction marks and zero-width space")
            << QStringLiteral("\u200e+49 30\u200b1234\u200f") << "+49301234";
        // A link's address cannot add headers to the request or send it
        // elsewhere: URI headers and parameters go, but user=phone.
        QTest::newRow("uri headers dropped") << "sip:1@x?Subject=Injected&XEvil=1"
                                             << "sip:1@x";
        QTest::newRow("route header dropped") << "sip:1@x?Route=%3Csip:evil.example%3E"
                                              << "sip:1@x";
        QTest::newRow("maddr and transport dropped")
            << "sip:1@x:5070;maddr=203.0.113.9;transport=tcp"
            << "sip:1@x:5070";
        // The one parameter that survives is matched in any case and sent in lower case. From
        // ";lr;USER=PHONE;ttl=1" both lr and ttl go, and ";user=phone" is what remains.
        QTest::newRow("user=phone kept") << "sip:+9021@x;lr;USER=PHONE;ttl=1"
                                         << "sip:+9021@x;user=phone";
        // The scheme is recognised in capitals too and is sent as typed. The parameter and the
        // header behind the host are both cut, leaving "SIPS:bob@x".
        QTest::newRow("sips, any case") << "SIPS:bob@x;method=BYE?h=1"
                                        << "SIPS:bob@x";
        // Only a semicolon after the host starts a URI parameter. The one before the @ belongs to
        // the user part, so ";isub=2" stays while ";maddr=y" goes.
        QTest::newRow("user part keeps its own semicolon") << "sip:1;isub=2@x;maddr=y"
                                                           << "sip:1;isub=2@x";
        // An @ is enough for the text to be handled as an address: its parameters and headers are
        // cut although no scheme was typed, and none is added to what the engine gets.
        QTest::newRow("address without a scheme") << "bob@x;maddr=y?Subject=a"
                                                  << "bob@x";
    }

    void makeCallCleansTheTarget() {
        QFETCH(QString, typed);
        QFETCH(QString, sent);
        // The engine's return value becomes the id of the new call, which is why the focus is
        // expected on 12 further down.
        fake->setResult("torvi_make_call", 12);
        service->makeCall(typed);
        QCOMPARE(fake->callsOf("torvi_make_call"),
                 QStringList{QStringLiteral("torvi_make_call(3,\"%1\")").arg(sent)});
        QCOMPARE(service->calls().size(), 1);
        // The record keeps what the user typed, with only the ends trimmed. The first row
        // therefore shows "0 (212) 555-12-34" in the call list, although the engine was given
        // "02125551234".
        QCOMPARE(service->calls()[0].remote, typed.trimmed());
        QCOMPARE(service->calls()[0].accountTitle, QStringLiteral("1001@pbx.example.com"));
        QCOMPARE(service->activeCallId(), 12);
    }

    // A control character means nothing in a target: a NUL would cut it
    // short on its way to the engine, and "10" would be dialled for "10\0 02".
    void targetWithControlCharactersIsRefused_data() {
        // Tabs and newlines are not in this table: makeCallCleansTheTarget expects them to be
        // dropped as blanks, whereas one of the characters below makes the whole target unusable.
        QTest::addColumn<QString>("typed");
        // Put together from parts because in a single literal the zero would run into the digits
        // behind it: \002 is one octal escape, not a NUL followed by "02".
        QTest::newRow("NUL") << QString(QStringLiteral("10") + QChar(0) + QStringLiteral("02"));
        QTest::newRow("escape") << QStringLiteral("10\x1b[2J02");
        // The refusal covers full addresses as well as plain numbers, and the control characters
        // above the ASCII range as well as those below it.
        QTest::newRow("C1 control") << QStringLiteral("sip:10\u0090@x");
        QTest::newRow("DEL") << QStringLiteral("10\x7f");
    }
    void targetWithControlCharactersIsRefused() {
        QFETCH(QString, typed);
        service->makeCall(typed);
        // The service turns the target down before the engine is asked and leaves no call record
        // behind. The user still reads the same text as for the engine's own badTarget answer.
        QCOMPARE(fake->callsOf("torvi_make_call"), QStringList());
        QVERIFY(service->calls().isEmpty());
        QCOMPARE(service->lastError(),
                 describeEngineRefusal(EngineRequest::call, EngineResult::badTarget, AppLang::tr));
    }

    void waitingCallIsAnsweredWithTheOtherOnHold() {
        addCall(1, CallState::confirmed);
        // addCall leaves the focus alone, so it is set by hand. Call 1 has to be in focus for the
        // ringing call 2 to count as the waiting one.
        ServiceAccess::calls(*service).activeCallId = 1;
        addCall(2, CallState::incoming, true);
        QCOMPARE(service->waitingCall()->id, 2);
        QCOMPARE(service->activeCall()->id, 1);
        announceCalls();
        service->answer(2);
        // The order matters: the connected call is put on hold first and only then is the new one
        // answered, so the two are not both talking in between.
        QCOMPARE(fake->calls(), (QStringList{"torvi_set_hold(1,1)", "torvi_answer(2)"}));
        QVERIFY(service->callById(1)->held);
        QCOMPARE(service->activeCallId(), 2);
        QVERIFY(!service->waitingCall()); // the focus now
        QVERIFY(service->callById(2)->state ==
                CallState::incoming); // only the engine changes the state

        fake->reset();
        // An id that is not in the list must not put the current call on hold either, so no
        // request at all is expected, not merely no answer.
        service->answer(99); // gone: nothing
        QVERIFY(fake->calls().isEmpty());
    }

    // With calls 1 and 2 connected, call 3 ringing and the focus on 2, the other calls are 1 and
    // 3, the held ones are just 1, and 3 is waiting. Two connected calls are enough for
    // canConference.
    void derivedLists() {
        addCall(1, CallState::confirmed);
        addCall(2, CallState::confirmed);
        addCall(3, CallState::early, true);
        ServiceAccess::calls(*service).activeCallId = 2;
        // Reduces a list to its ids and keeps the order, so the comparisons below check the order
        // of the calls as well as which ones are there.
        auto ids = [](const QList<ActiveCall> &list) {
            QList<int> out;
            for (const ActiveCall &c : list)
                out.append(c.id);
            return out;
        };
        // A connected call out of focus counts as held whatever its flag says.
        QVERIFY(!service->callById(1)->held);
        QCOMPARE(ids(service->heldCalls()), QList<int>{1});
        QCOMPARE(ids(service->otherCalls()), (QList<int>{1, 3}));
        QCOMPARE(service->waitingCall()->id, 3);
        QVERIFY(service->canConference());
        // A stored focus that names no call falls back to the first call.
        ServiceAccess::calls(*service).activeCallId = 42;
        // With the focus on 42, call 1 stands in as the active call. Call 3 must still be found as
        // the waiting one, so the stale id does not upset the other lists.
        QCOMPARE(service->activeCall()->id, 1);
        QCOMPARE(service->waitingCall()->id, 3);
    }

    // An empty conferenceCall means the engine must not be asked. In the "one call" row the engine
    // result is therefore unused, and the message from before the operation has to survive.
    void mergeCalls_data() {
        QTest::addColumn<int>("confirmedCalls");
        QTest::addColumn<int>("engineResult");
        QTest::addColumn<QString>("conferenceCall");
        QTest::addColumn<QString>("message");
        QTest::addColumn<bool>("joined");
        QTest::newRow("one call") << 1 << 0 << ""
                                  << "earlier" << false;
        QTest::newRow("two calls") << 2 << 0 << "torvi_conference(1,2)"
                                   << "" << true;
        QTest::newRow("three calls") << 3 << 0 << "torvi_conference(1,2)"
                                     << "" << true;
        // The result -2 has a text of its own. Other refusals, such as 7 in the next row, get the
        // general text with the code in it.
        QTest::newRow("not active") << 2 << -2 << "torvi_conference(1,2)"
                                    << "Konferans için her iki görüşme de aktif olmalı" << false;
        QTest::newRow("refused") << 2 << 7 << "torvi_conference(1,2)"
                                 << "Konferans kurulamadı (hata kodu: 7)" << false;
    }

    void mergeCalls() {
        QFETCH(int, confirmedCalls);
        QFETCH(int, engineResult);
        QFETCH(QString, conferenceCall);
        QFETCH(QString, message);
        QFETCH(bool, joined);
        // With three calls, 1 and 2 start on hold and 3 is the one in focus; with two, only call 1
        // is held. A single call is never held.
        for (int id = 1; id <= confirmedCalls; ++id)
            addCall(id, CallState::confirmed).held =
                id < confirmedCalls;           // all but the focus on hold
        addCall(9, CallState::incoming, true); // ringing: never part of it
        ServiceAccess::calls(*service).activeCallId = confirmedCalls;
        // A message is put in place beforehand to tell two outcomes apart: a conference that is
        // made clears it, while a merge with too few calls returns without touching it.
        ServiceAccess::notices(*service).lastError = "earlier";
        fake->setResult("torvi_conference", engineResult);
        // Created after the setup so that it counts only what mergeCalls announces. A refusal is
        // announced too, because it changes the message.
        QSignalSpy changed(service.get(), &SipService::changed);
        service->mergeCalls();

        QCOMPARE(fake->callsOf("torvi_conference"),
                 conferenceCall.isEmpty() ? QStringList() : QStringList{conferenceCall});
        // The held call goes into the conference as it is: a resume asked
        // for first would still be under way when the engine joins the calls.
        QCOMPARE(fake->callsOf("torvi_set_hold"), QStringList());
        QCOMPARE(service->lastError(), message);
        QCOMPARE(changed.count(), conferenceCall.isEmpty() ? 0 : 1);
        // The held flags follow the engine's reports, so they are compared only after the drain.
        WAIT_FOR_DRAIN();
        for (int id = 1; id <= confirmedCalls; ++id) {
            QCOMPARE(service->callById(id)->inConference, joined);
            // Held as the engine last said: the joined calls talk, and a
            // refused conference leaves the held call held.
            const bool joinedHere = joined && id <= 2;
            // For three joined calls, 1 and 2 lose the hold and 3 never had it, so none is held.
            // When two calls are refused, call 1 is still below confirmedCalls and not joined, so
            // it stays held.
            QCOMPARE(service->callById(id)->held, id < confirmedCalls && !joinedHere);
        }
        QVERIFY(!service->callById(9)->inConference);
        QCOMPARE(service->activeCallId(), confirmedCalls); // the focus does not move
    }

    // A call shows held when the engine reports it held, not when it was
    // asked: a refused request changes nothing, and a hold the engine could
    // not carry out later is shown as what the call is, with a message.
    void holdAndMuteChangeOnlyWhatTheEngineConfirms() {
        // The focus is not set in this test. The operations act on the only call through the
        // fallback to the first call that derivedLists checks.
        addCall(1, CallState::confirmed);
        QSignalSpy changed(service.get(), &SipService::changed);
        // A queued result is used up by one request: the first toggleHold gets 1 and is refused,
        // the second goes through.
        fake->queueResult("torvi_set_hold", 1);
        service->toggleHold();
        QVERIFY(!service->calls()[0].held);
        QCOMPARE(changed.count(), 0);
        // Since the refusal left the flag clear, this toggle asks for a hold again and not for a
        // resume. That is why the recorded requests read (1,1), (1,1), (1,0).
        service->toggleHold();
        QVERIFY(!service->calls()[0].held); // asked, not done yet
        WAIT_FOR_DRAIN();
        QVERIFY(service->calls()[0].held);
        service->toggleHold();
        QVERIFY(service->calls()[0].held);
        WAIT_FOR_DRAIN();
        QVERIFY(!service->calls()[0].held);
        QCOMPARE(
            fake->callsOf("torvi_set_hold"),
            (QStringList{"torvi_set_hold(1,1)", "torvi_set_hold(1,1)", "torvi_set_hold(1,0)"}));

        fake->queueResult("torvi_set_mute", -1);
        service->toggleMute();
        QVERIFY(!service->calls()[0].muted);
        // Muting has no event to wait for: the flag follows the engine's return value at once, so
        // it is checked without a drain.
        service->toggleMute();
        QVERIFY(service->calls()[0].muted);
        // One signal for the hold, one for the resume and one for the accepted mute. The two
        // refused requests add none, and they leave no message either.
        QCOMPARE(changed.count(), 3);
        QVERIFY(service->lastError().isEmpty());

        service->sendDtmf("5#");
        QCOMPARE(fake->callsOf("torvi_send_dtmf"), QStringList{"torvi_send_dtmf(1,\"5#\")"});
        QCOMPARE(changed.count(), 3);
        // The third value, 0, says that the call is not held and the fourth gives the reason. The
        // message about a failed hold comes from this event; the refused request at the start of
        // the test produced none.
        fake->pushEvent(EventType::hold, 1, 0, TORVI_RESULT_WRONG_CALL_STATE, 0, "");
        WAIT_FOR_DRAIN();
        QVERIFY(!service->calls()[0].held);
        QCOMPARE(service->lastError(), QStringLiteral("Arama beklemeye alınamadı"));
    }

    void blindTransfer() {
        ActiveCall &call = addCall(1, CallState::early);
        // A blank target is dropped before the state of the call is looked at. Otherwise this
        // unconnected call would already give the message expected from the next attempt.
        service->transferCall("   ");
        QVERIFY(service->lastError().isEmpty());
        service->transferCall("1002");
        QCOMPARE(service->lastError(),
                 QStringLiteral("Transfer için görüşmenin bağlanmış olması gerekir"));
        // The reference is still good here because no call has been added since addCall returned
        // it.
        call.state = CallState::confirmed;
        fake->queueResult("torvi_transfer", 5);
        service->transferCall(" 1002 ");
        QCOMPARE(service->lastError(), QStringLiteral("Transfer başarısız (hata kodu: 5)"));
        QVERIFY(!service->calls()[0].transferring);
        // The engine accepts this attempt, which clears the earlier message and sets the flag.
        // Just two requests are recorded in the end: the blank target and the one for the
        // unconnected call never got that far.
        service->transferCall(" sip:1002@pbx.example.com ");
        QVERIFY(service->lastError().isEmpty());
        QVERIFY(service->calls()[0].transferring);
        QCOMPARE(fake->callsOf("torvi_transfer"),
                 (QStringList{"torvi_transfer(1,\"1002\")",
                              "torvi_transfer(1,\"sip:1002@pbx.example.com\")"}));
    }

    void attendedTransfer() {
        // Two calls take part: the one given to attendedTransfer is handed over, and the one in
        // focus is the target it is handed to. Both being connected is the condition, so the first
        // attempt fails on call 2.
        addCall(1, CallState::confirmed).held = true; // the caller to hand over
        ActiveCall &target = addCall(2, CallState::early);
        ServiceAccess::calls(*service).activeCallId = 2;
        service->attendedTransfer(1);
        QCOMPARE(service->lastError(), QStringLiteral("Aktarmadan önce hedefle görüşme kurulmalı"));
        target.state = CallState::confirmed;
        fake->queueResult("torvi_transfer_replace", 9);
        service->attendedTransfer(1);
        QCOMPARE(service->lastError(), QStringLiteral("Aktarma başarısız (hata kodu: 9)"));
        service->attendedTransfer(1);
        QVERIFY(service->lastError().isEmpty());
        // The flag belongs to the call being handed over, not to the target. The request names
        // them in that order, 1 and then 2.
        QVERIFY(service->callById(1)->transferring);
        QVERIFY(!service->callById(2)->transferring);
        QCOMPARE(fake->callsOf("torvi_transfer_replace").last(),
                 QStringLiteral("torvi_transfer_replace(1,2)"));
    }

    // The engine says how a transfer ended: a failure clears the flag and
    // says why while the call goes on; success is confirmed, and the engine
    // ends the call.
    void transferOutcome_data() {
        // Each row fills in either the error or the confirmation and leaves the other empty. The
        // test checks both, so a failure must not confirm and a success must not leave a message.
        QTest::addColumn<int>("outcome");
        QTest::addColumn<QString>("error");
        QTest::addColumn<QString>("confirmation");
        QTest::newRow("target not reached")
            << TORVI_TRANSFER_FAILED
            << QStringLiteral("Aktarım tamamlanamadı: hedefe ulaşılamadı, görüşme sürüyor")
            << QString();
        QTest::newRow("refused") << TORVI_TRANSFER_REFUSED
                                 << QStringLiteral(
                                        "Karşı taraf aktarımı kabul etmedi, görüşme sürüyor")
                                 << QString();
        QTest::newRow("done") << TORVI_TRANSFER_DONE << QString()
                              << QStringLiteral("Görüşme aktarıldı");
    }
    void transferOutcome() {
        QFETCH(int, outcome);
        QFETCH(QString, error);
        QFETCH(QString, confirmation);
        addCall(1, CallState::confirmed);
        addCall(2, CallState::confirmed).held = true;
        ServiceAccess::calls(*service).activeCallId = 1;
        service->transferCall("1002");
        QVERIFY(service->callById(1)->transferring);
        // The spies are made after transferCall so that its own change signal is not counted. Of
        // the two events pushed next, only the one for an existing call may cause a signal, hence
        // the expected count of 1.
        QSignalSpy changed(service.get(), &SipService::changed);
        QSignalSpy confirmed(service.get(), &SipService::confirmed);
        fake->pushEvent(EventType::transfer, 1, outcome, 0, 0, "");
        fake->pushEvent(EventType::transfer, 7, TORVI_TRANSFER_FAILED, 0, 0, ""); // no call 7
        WAIT_FOR_DRAIN();
        QCOMPARE(changed.count(), 1);
        QVERIFY(!service->callById(1)->transferring);
        QCOMPARE(service->lastError(), error);
        QCOMPARE(confirmed.size(), confirmation.isEmpty() ? 0 : 1);
        if (!confirmation.isEmpty())
            QCOMPARE(confirmed.first().first().toString(), confirmation);
        QCOMPARE(service->calls().size(), 2); // the engine ends a transferred call itself
    }

    // A message about a call leaves with its cause: when that call ends, and
    // whatever it was about when a new call comes in. A call's message stays
    // while that call goes on and when some other call ends.
    void messageLeavesWithItsCause_data() {
        // The words in cause and next choose the branches in the test body. In both if chains the
        // last branch compares the word itself, so a misspelt row fails and is not run as
        // something else.
        QTest::addColumn<QString>("cause");
        QTest::addColumn<QString>("next");
        QTest::addColumn<bool>("stays");
        QTest::newRow("failed call, next call comes in") << "call 2 fails"
                                                         << "call 3 rings" << false;
        QTest::newRow("failed call, nothing new") << "call 2 fails"
                                                  << "nothing" << true;
        QTest::newRow("failed transfer, its call ends") << "transfer fails"
                                                        << "call 1 ends" << false;
        QTest::newRow("failed transfer, another call ends") << "transfer fails"
                                                            << "call 2 ends" << true;
        QTest::newRow("failed transfer, next call comes in") << "transfer fails"
                                                             << "call 3 rings" << false;
        QTest::newRow("failed hold, its call ends") << "hold fails"
                                                    << "call 1 ends" << false;
        QTest::newRow("failed hold, the call goes on") << "hold fails"
                                                       << "nothing" << true;
    }

    void messageLeavesWithItsCause() {
        QFETCH(QString, cause);
        QFETCH(QString, next);
        QFETCH(bool, stays);
        addCall(1, CallState::confirmed);
        addCall(2, CallState::confirmed).held = true;
        ServiceAccess::calls(*service).activeCallId = 1;
        announceCalls();
        // The failing call is the held one out of focus. Call 1 goes on, which lets the "nothing"
        // row show that the message about a call already gone is not cleared by the call that
        // remains.
        if (cause == "call 2 fails") {
            fake->pushEvent(EventType::callState, 2, CallState::disconnected, 480, 0,
                            "Temporarily Unavailable");
        } else if (cause == "transfer fails") {
            service->transferCall("1002");
            fake->pushEvent(EventType::transfer, 1, TORVI_TRANSFER_FAILED, 0, 0, "");
        } else {
            QCOMPARE(cause, QStringLiteral("hold fails"));
            // The event alone is enough to produce the message; no hold has to be requested first.
            fake->pushEvent(EventType::hold, 1, 0, 1, 0, "");
        }
        WAIT_FOR_DRAIN();
        const QString message = service->lastError();
        // Without this check the rows that expect the message to go would pass even if the cause
        // had never produced one.
        QVERIFY2(!message.isEmpty(), qPrintable(cause));
        if (next == "call 3 rings") {
            pushIncoming(3, "<sip:2003@pbx>");
        } else if (next == "call 1 ends") {
            fake->pushEvent(EventType::callState, 1, CallState::disconnected, 200, 0, "OK");
        } else if (next == "call 2 ends") {
            fake->pushEvent(EventType::callState, 2, CallState::disconnected, 200, 0, "OK");
        } else {
            QCOMPARE(next, QStringLiteral("nothing"));
            // "Nothing" still sends an event, a repeat of call 1's connected state, so the test
            // shows that ordinary news about a running call leaves the message alone.
            fake->pushEvent(EventType::callState, 1, CallState::confirmed, 200, 0, "OK");
        }
        WAIT_FOR_DRAIN();
        QCOMPARE(service->lastError(), stays ? message : QString());
    }

    void switchingHoldsTheOthersAndResumesTheTarget() {
        addCall(1, CallState::confirmed).held = true;
        addCall(2, CallState::confirmed);
        ServiceAccess::calls(*service).activeCallId = 2;
        announceCalls();
        service->switchToCall(1);
        // The call in focus is held before the target is resumed, so the two parties are not both
        // live during the switch. The focus then moves to call 1.
        QCOMPARE(fake->calls(), (QStringList{"torvi_set_hold(2,1)", "torvi_set_hold(1,0)"}));
        QCOMPARE(service->activeCallId(), 1);
        QVERIFY(!service->callById(1)->held);
        QVERIFY(service->callById(2)->held);
    }

    void displayNameMatchesNormalisedNumbers_data() {
        QTest::addColumn<QString>("number");
        QTest::addColumn<QString>("expected");
        QTest::newRow("plus, brackets, blanks") << "+90 (532) 111-22-33"
                                                << "Ayşe";
        QTest::newRow("leading zero is another number") << "0532 111 22 33"
                                                        << "0532 111 22 33";
        // The plus counts only as the very first character. With a blank before it the number is
        // reduced to "905321112233", which does not match the stored key, and the text comes back
        // exactly as given, blank included.
        QTest::newRow("blank before plus drops it") << " +905321112233"
                                                    << " +905321112233";
        QTest::newRow("no digits") << "Bilinmeyen"
                                   << "Bilinmeyen";
    }

    void displayNameMatchesNormalisedNumbers() {
        QFETCH(QString, number);
        QFETCH(QString, expected);
        // The key is in normalised form, a plus and digits. The number asked for is normalised for
        // the lookup, so "+90 (532) 111-22-33" finds it, but no country code is worked out for
        // "0532 111 22 33".
        ServiceAccess::history(*service).contactNames.insert("+905321112233", "Ayşe");
        QCOMPARE(service->displayName(number), expected);
        ActiveCall call;
        call.remote = "\"x\" <sip:+905321112233@pbx>";
        // The number is taken from the address inside the brackets, and the contact's name wins
        // over the name "x" that the other party sent.
        QCOMPARE(service->labelForCall(call), QStringLiteral("Ayşe"));
    }

    // What the service announces of the calls, in order, as the engine
    // reports them one poll at a time: each incoming call arrives once and
    // each removed call ends once, and a run of calls (its sounds with it)
    // spans the change notifications that show at least one call. Steps:
    // "in N", "ok N", "end N", "refer N M" (M's party asks for call N),
    // "dial" (a placed call, id 6), "in+cancel N" (both in one poll),
    // "line" (a registration event), "lang" (a change of language).
    void callsAreAnnounced_data() {
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<QStringList>("announced");
        QTest::newRow("one incoming call") << QStringList{"in 1", "ok 1", "end 1"}
                                           << QStringList{"arrived 1", "start sound", "run from 1",
                                                          "ended 1",   "end sound",   "run over"};
        QTest::newRow("news that is not about calls")
            << QStringList{"in 1", "line", "lang", "ok 1", "line", "end 1", "line", "lang"}
            << QStringList{"arrived 1", "start sound", "run from 1",
                           "ended 1",   "end sound",   "run over"};
        QTest::newRow("a second call during the run")
            << QStringList{"in 1", "ok 1", "in 2", "ok 2", "end 1", "end 2"}
            << QStringList{"arrived 1", "start sound", "run from 1", "arrived 2",
                           "ended 1",   "ended 2",     "end sound",  "run over"};
        QTest::newRow("two runs") << QStringList{"in 1", "end 1", "in 2", "end 2"}
                                  << QStringList{"arrived 1", "start sound", "run from 1",
                                                 "ended 1",   "end sound",   "run over",
                                                 "arrived 2", "start sound", "run from 2",
                                                 "ended 2",   "end sound",   "run over"};
        // A call the user places is not an arrival, so the run opens with the start sound and no
        // "arrived" line. Its id is 6 because that is what the engine is set to return for a new
        // call.
        QTest::newRow("a placed call")
            << QStringList{"dial", "ok 6", "end 6"}
            << QStringList{"start sound", "run from 6", "ended 6", "end sound", "run over"};
        // No change notification ever showed the call: no run, no sounds.
        QTest::newRow("arrived and cancelled in one poll")
            << QStringList{"in+cancel 1"} << QStringList{"arrived 1", "ended 1"};
        // Call 7 joins while call 6 is still there, so it brings neither a second start sound nor
        // an arrival. When 6 ends the run goes on, and it is over only with 7.
        QTest::newRow("a referred call continues the run")
            << QStringList{"dial", "ok 6", "refer 7 6", "ok 7", "end 6", "end 7"}
            << QStringList{"start sound", "run from 6", "ended 6",
                           "ended 7",     "end sound",  "run over"};
    }

    void callsAreAnnounced() {
        QFETCH(QStringList, steps);
        QFETCH(QStringList, announced);
        // The history open as in the program: a call's row is written off
        // the UI thread, after the poll that ended the call.
        QCoro::waitFor(service->openHistory());
        QStringList log;
        // Sounds are requests to the engine and not signals, so their place in the order has to be
        // worked out. This index marks how many have been logged; each signal handler first logs
        // those played since the last one.
        qsizetype soundsLogged = 0;
        // The sounds played so far, logged before the announcement at hand.
        const auto logSounds = [&] {
            const QStringList played = fake->callsOf("torvi_play_sound");
            for (; soundsLogged < played.size(); ++soundsLogged)
                log.append(played[soundsLogged].contains("call_start") ? "start sound"
                                                                       : "end sound");
        };
        // The record must already be in the list when the arrival is announced. If it is not, the
        // log gets a different text, and the comparison at the end fails and shows why.
        connect(service.get(), &SipService::callArrived, this, [&](int id) {
            logSounds();
            const ActiveCall *call = service->callById(id);
            log.append(call && call->incoming ? QString("arrived %1").arg(id)
                                              : QString("arrived %1 without its record").arg(id));
        });
        // Here the opposite holds: the call must have left the list by the time its end is
        // announced.
        connect(service.get(), &SipService::callEnded, this, [&](int id) {
            logSounds();
            log.append(service->callById(id) ? QString("ended %1 still listed").arg(id)
                                             : QString("ended %1").arg(id));
        });
        connect(service.get(), &SipService::firstCallStarted, this, [&](int id) {
            logSounds();
            log.append(QString("run from %1").arg(id));
        });
        connect(service.get(), &SipService::lastCallEnded, this, [&] {
            logSounds();
            log.append("run over");
        });
        fake->setResult("torvi_make_call", 6);
        const auto ended = [&](int id, int status, const QByteArray &reason) {
            fake->pushEvent(EventType::callState, id, CallState::disconnected, status, 0, reason);
        };
        for (const QString &step : steps) {
            const QStringList word = step.split(' ');
            // Steps without a number, such as "dial" or "line", give an empty string here and so
            // id 0, which their branches do not use.
            const int id = word.value(1).toInt();
            if (word[0] == "in")
                pushIncoming(id, "<sip:2002@pbx>");
            else if (word[0] == "ok")
                pushConfirmed(id);
            else if (word[0] == "end")
                ended(id, 200, "OK");
            else if (word[0] == "refer")
                fake->pushEvent(EventType::referredCall, id, CallState::calling,
                                word.value(2).toInt(), lineId, "<sip:3003@pbx>");
            else if (word[0] == "dial")
                service->makeCall("2002");
            else if (word[0] == "in+cancel") {
                // Both events are queued before the single drain at the end of the step, so no
                // change signal shows the call in between.
                pushIncoming(id, "<sip:2002@pbx>");
                ended(id, 487, "Request Terminated");
            } else if (word[0] == "line")
                fake->pushEvent(EventType::registration, lineId, TORVI_REGISTRATION_REGISTERED, 200,
                                0, "OK");
            else if (word[0] == "lang")
                service->setLanguage(service->language() == AppLang::tr ? AppLang::en
                                                                        : AppLang::tr);
            else
                QFAIL(qPrintable("unknown step " + step));
            // Draining after every step gives each its own poll. Draining once after the loop
            // would merge the steps and hide runs that start and end between them.
            WAIT_FOR_DRAIN();
        }
        // Picks up sounds played after the last signal, so an extra one at the very end is not
        // missed.
        logSounds();
        QCOMPARE(log, announced);
    }

    void soundsPlayTheResolvedFiles() {
        service->playCallStartSound();
        service->playCallEndSound();
        QCOMPARE(fake->callsOf("torvi_play_sound"),
                 (QStringList{"torvi_play_sound(\"" + *service->callStartSoundPath() + "\")",
                              "torvi_play_sound(\"" + *service->callEndSoundPath() + "\")"}));
        // The path is optional. Once it is emptied the engine is not asked to play anything, and
        // the count stays at the two sounds from above.
        ServiceAccess::media(*service)
            .callEndSoundPath.reset(); // a missing file is skipped silently
        service->playCallEndSound();
        QCOMPARE(fake->callsOf("torvi_play_sound").size(), 2);
    }

    // --- recording ---------------------------------------------------------

    void recordingNames_data() {
        // A name is made of the direction, the caller and the start time. The caller is the user
        // part of the address, or the text itself when there is no address, and the other party's
        // display name serves when the address has no user part.
        QTest::addColumn<bool>("incoming");
        QTest::addColumn<QString>("remote");
        QTest::addColumn<QString>("name");
        QTest::newRow("placed call, plus and blanks") << false << "+90 532 111"
                                                      << "giden_+90532111_2026-03-07_15-04-09.wav";
        QTest::newRow("received call") << true << "\"Ayşe\" <sip:1001@pbx>"
                                       << "gelen_1001_2026-03-07_15-04-09.wav";
        // Letters outside the plain Latin set are dropped, not replaced by similar ones. Nothing
        // is left of this caller, so the name for an unknown caller is used.
        QTest::newRow("Turkish letters only") << true << "\"Çağrı Ünlü\" <sip:çğı@pbx>"
                                              << "gelen_bilinmeyen_2026-03-07_15-04-09.wav";
        QTest::newRow("unknown caller") << true << ""
                                        << "gelen_bilinmeyen_2026-03-07_15-04-09.wav";
        QTest::newRow("blank caller") << true << "  "
                                      << "gelen_bilinmeyen_2026-03-07_15-04-09.wav";
        // Dots and slashes are removed, so "../../etc/passwd" shrinks to "etcpasswd" and can no
        // longer lead out of the folder.
        QTest::newRow("parent folders in the user part")
            << true << "<sip:../../etc/passwd@pbx>"
            << "gelen_etcpasswd_2026-03-07_15-04-09.wav";
        // The address is empty here, so the display name is used. It goes through the same
        // cleaning, which leaves "xy" of it.
        QTest::newRow("separators in the name") << true << "\"..\\\\..\\\\x/y\" <tel:>"
                                                << "gelen_xy_2026-03-07_15-04-09.wav";
    }

    void recordingNames() {
        QFETCH(bool, incoming);
        QFETCH(QString, remote);
        QFETCH(QString, name);
        ServiceAccess::options(*service).recordDir = home->path() + "/kayit";
        ActiveCall call;
        call.incoming = incoming;
        call.remote = remote;
        // The time in the name is the start of the call and not the current time, which is what
        // lets the rows give full file names.
        call.startedAt = QDateTime(QDate(2026, 3, 7), QTime(15, 4, 9));
        const QString path = QCoro::waitFor(service->buildRecordingPath(call));
        QCOMPARE(QFileInfo(path).fileName(), name);
        // Whatever the remote party sent, the file lands in the chosen folder.
        QCOMPARE(QFileInfo(path).absolutePath(), QDir(service->recordDir()).absolutePath());
        // The folder did not exist before: building the path also creates it.
        QVERIFY(QFileInfo(service->recordDir()).isDir());
    }

    void startingAndStoppingRecordings() {
        ActiveCall &call = addCall(1, CallState::early);
        call.startedAt = QDateTime(QDate(2026, 1, 2), QTime(9, 8, 7));
        QSignalSpy changed(service.get(), &SipService::changed);
        service->toggleRecording(); // not connected: nothing at all
        // Starting a recording goes on after toggleRecording has returned, so a request made by
        // mistake could come late. The pause gives it time to show up.
        QTest::qWait(50);
        QVERIFY(fake->calls().isEmpty());
        QCOMPARE(changed.count(), 0);

        ServiceAccess::calls(*service).calls[0].state = CallState::confirmed;
        service->toggleRecording();
        // The default folder is made under Documents.
        const QString folder =
            QDir::toNativeSeparators(home->path() + "/Documents/Halvora Torvi/Kayıtlar");
        const QString path = folder + "/giden_2002_2026-01-02_09-08-07.wav";
        // Waits because the folder is made and the path is built before the engine is asked. Once
        // the request is recorded, the flag and the path are checked on the call itself.
        QTRY_COMPARE(fake->callsOf("torvi_record_start"),
                     QStringList{"torvi_record_start(1,\"" + path + "\")"});
        QVERIFY(QFileInfo(folder).isDir());
        QVERIFY(service->calls()[0].recording);
        QCOMPARE(service->calls()[0].recordingPath, path);

        // A second call, recorded while the first still is: the engine says -2.
        addCall(2, CallState::confirmed);
        ServiceAccess::calls(*service).activeCallId = 2;
        // The refusal must touch only the call it was meant for: call 1 goes on being recorded and
        // call 2 never gets the flag.
        fake->queueResult("torvi_record_start", -2);
        QCoro::waitFor(service->startRecording());
        QCOMPARE(service->lastError(), QStringLiteral("Zaten kayıt sürüyor"));
        QVERIFY(service->callById(1)->recording);
        QVERIFY(!service->callById(2)->recording);

        // Set by hand, because the engine has just refused this call. It puts toggleRecording into
        // its stopping branch, where one stop request clears the flag of both calls.
        service->callById(2)->recording = true;
        service->toggleRecording(); // focus is recording: stop, for every call
        QCOMPARE(fake->callsOf("torvi_record_stop").size(), 1);
        QVERIFY(!service->callById(1)->recording && !service->callById(2)->recording);
        QCOMPARE(service->callById(1)->recordingPath, path); // kept
    }

    void folderThatCannotBeMade() {
        // A plain file stands where the parent folder should be, so the folder "sub" cannot be
        // created under it.
        QFile blocker(home->path() + "/file");
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        ServiceAccess::options(*service).recordDir = blocker.fileName() + "/sub";
        addCall(1, CallState::confirmed);
        QCoro::waitFor(service->startRecording());
        // Only the start of the message is compared, since what follows depends on the failure.
        // The call must not be marked as recorded, and the engine must not be asked.
        QVERIFY2(service->lastError().startsWith("Kayıt klasörüne yazılamadı: "),
                 qPrintable(service->lastError()));
        QVERIFY(fake->callsOf("torvi_record_start").isEmpty());
        QVERIFY(!service->calls()[0].recording);
    }

    // The engine's word on the file: a finished one changes nothing; a disk
    // that fills during the call ends the recording with the reason.
    void recordingFileOutcomes() {
        ActiveCall &call = addCall(1, CallState::confirmed);
        call.recording = true;
        call.recordingPath = QStringLiteral("/kayit/giden.wav");
        fake->pushEvent(EventType::recording, 1, RecordingOutcome::recordingSaved, 0, 0,
                        "/kayit/giden.wav");
        WAIT_FOR_DRAIN();
        // The flag stays set after the saved report: that event is not what ends a recording in
        // the service.
        QVERIFY(service->callById(1)->recording);
        QVERIFY(service->lastError().isEmpty());

        // A file error arrives as a negative number with the error code added to fileErrorBase.
        // Code 112 has to come out as the disk-full text, with the file's path handed to the
        // message as well.
        fake->pushEvent(EventType::recording, 1, RecordingOutcome::recordingFailed,
                        -(EngineResult::fileErrorBase + 112), 0, "/kayit/giden.wav");
        WAIT_FOR_DRAIN();
        QTRY_VERIFY(!service->callById(1)->recording);
        QCOMPARE(service->lastError(), describeRecordFailure(-(EngineResult::fileErrorBase + 112),
                                                             QStringLiteral("/kayit/giden.wav")));
        QVERIFY(service->lastError().startsWith(T(AppLang::tr, TextKey::diskFull)));
    }

    void autoRecordOnlyForTheCallInFocus() {
        ServiceAccess::options(*service).autoRecord = true;
        ServiceAccess::options(*service).recordDir = home->path() + "/auto";
        // The call comes in through an engine event and not through addCall, because automatic
        // recording is triggered by the service handling the connected event. As the first call it
        // also gets the focus.
        pushIncoming(1, "<sip:2002@pbx>");
        fake->pushEvent(EventType::callState, 1, CallState::confirmed, 200, 0, "OK");
        WAIT_FOR_DRAIN();
        QTRY_COMPARE(fake->callsOf("torvi_record_start").size(), 1);
        QVERIFY(fake->callsOf("torvi_record_start")[0].startsWith("torvi_record_start(1,"));

        // A waiting call answered elsewhere connects out of focus: not recorded.
        pushIncoming(2, "<sip:3003@pbx>");
        fake->pushEvent(EventType::callState, 2, CallState::confirmed, 200, 0, "OK");
        WAIT_FOR_DRAIN();
        // That something does not happen cannot be waited for, so the test allows time for a wrong
        // second recording to start before it counts again.
        QTest::qWait(100);
        QCOMPARE(fake->callsOf("torvi_record_start").size(), 1);

        // The recorded call ends: the recorder is stopped first.
        fake->pushEvent(EventType::callState, 1, CallState::disconnected, 200, 0, "OK");
        WAIT_FOR_DRAIN();
        QCOMPARE(fake->callsOf("torvi_record_stop").size(), 1);
    }
};

// Runs the tests with a core application and no windows, which still provides the event loop that
// the drains and timed waits depend on.
QTEST_GUILESS_MAIN(TestSipServiceCalls)
#include "tst_sip_service_calls.moc"
