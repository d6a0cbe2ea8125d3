// Blind and attended transfer and the two-call conference through the
// engine's C interface: what goes on the wire (sipp checks the REFER and
// plays the transferee), and what real phones (baresip) end up doing and
// hearing.
#include "engine_peers.h"

#include <QUrl>

#include <utility>

using namespace peers;

namespace {

// The URI of a Refer-To header, without angle brackets.
QString referToUri(const QString &refer) {
    QString value = header(refer, "Refer-To");
    if (value.isEmpty())
        value = header(refer, "r");
    const auto angle = QRegularExpression("<([^>]*)>").match(value);
    return angle.hasMatch() ? angle.captured(1) : value;
}

// The Replaces parameters carried in a Refer-To URI's headers part.
struct Replaces {
    QString callId, toTag, fromTag;
};
std::optional<Replaces> replacesOf(const QString &uri) {
    const auto match =
        QRegularExpression("[?&]Replaces=([^&>]*)", QRegularExpression::CaseInsensitiveOption)
            .match(uri);
    if (!match.hasMatch())
        return std::nullopt;
    const QStringList parts =
        QUrl::fromPercentEncoding(match.captured(1).toUtf8()).split(';', Qt::SkipEmptyParts);
    Replaces out;
    out.callId = parts.value(0);
    for (const QString &part : parts.mid(1)) {
        if (part.startsWith("to-tag="))
            out.toTag = part.mid(7);
        else if (part.startsWith("from-tag="))
            out.fromTag = part.mid(9);
    }
    return out;
}

// The calls baresip took or made, as its log tells: "Call established" lines
// with the peer's address.
QStringList establishedWith(const QString &log) {
    QStringList out;
    static const QRegularExpression line("Call established: (\\S+)");
    for (auto it = line.globalMatch(log); it.hasNext();)
        out << it.next().captured(1);
    return out;
}

// RTP packets a new call must carry before its media is judged.
constexpr int kPackets = 10;

// How long a sipp callee waits after its call's BYE for a second one, so
// that a second BYE (a dialog ended twice) is seen and counted.
const QByteArray kLateByeWaitMs = "2000";
const QMap<QByteArray, QByteArray> kLateByeWait{{"LATE_BYE_WAIT_MS", kLateByeWaitMs}};

} // namespace

class TestEngineTransfer : public QObject {
    Q_OBJECT

    QTemporaryDir work;
    Driver engine;
    int account = -1;
    QList<int> lines; // added by the running test, beside account

    int connectedCall(const QString &uri) {
        const int call = torvi_make_call(account, uri.toUtf8().constData());
        if (call < 0 || !engine.waitCallState(call, TORVI_CALL_STATE_CONFIRMED))
            return -1;
        return call;
    }

private slots:
    void initTestCase() {
        QVERIFY(!env("TORVI_TEST_REGISTRAR").isEmpty()); // run through with-peers.sh
        const QString log = env("TORVI_TEST_KEEP_LOG").isEmpty() ? work.filePath("sip.log")
                                                                 : env("TORVI_TEST_KEEP_LOG");
        QCOMPARE(torvi_init(4, log.toUtf8().constData()), TORVI_RESULT_OK);
        account = engine.registerAccount();
        QVERIFY(account >= 0);
    }

    void init() { engine.seen.clear(); }
    // What a failed row leaves behind (calls, a second line) would disturb
    // the rows after it.
    void cleanup() {
        QList<int> left;
        for (const Event &e : std::as_const(engine.seen))
            if (e.type == TORVI_EVENT_CALL_STATE && !left.contains(e.id) && !engine.ended(e.id))
                left << e.id;
        for (int id : std::as_const(left)) {
            torvi_hangup(id);
            engine.waitCallState(id, TORVI_CALL_STATE_DISCONNECTED, 5000);
        }
        for (int id : std::as_const(lines))
            torvi_account_remove(id);
        lines.clear();
    }

    // The other party transfers us (its REFER): the engine calls the new
    // party on the same line and reports that call; once the new party
    // answers, the first call ends without waiting for the other party's
    // BYE. A new party that refuses leaves no call behind, and the first
    // call goes on. Either way the other party hears how the new call went
    // (NOTIFY), and each far end gets one BYE for its call, none once the
    // dialog is closed.
    void farEndTransfersUs_data() {
        QTest::addColumn<QString>("refusal"); // empty: the new party answers
        QTest::newRow("new party answers") << QString();
        QTest::newRow("new party busy") << "486 Busy Here";
    }
    void farEndTransfersUs() {
        QFETCH(QString, refusal);
        const int targetPort = nextPeerPort();
        std::optional<Sipp> target;
        if (refusal.isEmpty())
            target.emplace("uas_answer.xml", targetPort, kLateByeWait);
        else
            target.emplace("uas_reply.xml", targetPort,
                           QMap<QByteArray, QByteArray>{{"STATUS", refusal.toUtf8()}});
        const int port = nextPeerPort();
        const QByteArray newParty = "sip:target@127.0.0.1:" + QByteArray::number(targetPort);
        Sipp referrer("uas_referrer.xml", port,
                      {{"REFER_TO", newParty}, {"LATE_BYE_WAIT_MS", kLateByeWaitMs}});
        const int call = connectedCall(callee(port));
        QVERIFY(call >= 0);
        const auto referred = engine.waitFor(
            [&](const Event &e) { return e.type == TORVI_EVENT_REFERRED_CALL && e.code == call; },
            10000);
        QVERIFY(referred);
        QCOMPARE(referred->accountId, account);
        QVERIFY2(referred->text.contains(QString::number(targetPort)), qPrintable(referred->text));
        const int second = referred->id;
        QVERIFY(second != call);
        if (refusal.isEmpty()) {
            QVERIFY(engine.waitCallState(second, TORVI_CALL_STATE_CONFIRMED));
            const auto first = engine.waitCallState(call, TORVI_CALL_STATE_DISCONNECTED);
            QVERIFY2(first, "the first call ends once the new party answered");
            QCOMPARE(first->code, 200);
            QVERIFY2(referrer.finished(), qPrintable(referrer.errors()));
            QCOMPARE(referrer.received("BYE").size(), 1);
            QCOMPARE(torvi_hangup(second), TORVI_RESULT_OK);
            QVERIFY(engine.waitCallState(second, TORVI_CALL_STATE_DISCONNECTED));
            QVERIFY2(target->finished(), qPrintable(target->errors()));
            QCOMPARE(target->received("BYE").size(), 1);
        } else {
            const auto refused = engine.waitCallState(second, TORVI_CALL_STATE_DISCONNECTED);
            QVERIFY(refused);
            QCOMPARE(refused->code, refusal.left(3).toInt());
            // The first call is taken off hold and goes on.
            QVERIFY(engine.waitFor(
                [&](const Event &e) {
                    return e.type == TORVI_EVENT_HOLD && e.id == call && e.state == 0;
                },
                10000));
            QVERIFY(!engine.ended(call));
            QCOMPARE(torvi_hangup(call), TORVI_RESULT_OK);
            QVERIFY(engine.waitCallState(call, TORVI_CALL_STATE_DISCONNECTED));
            // (sipp's own script at times answers this BYE badly after the
            // resume and counts the call as failed; what matters here is
            // the engine's side above, and what sipp received.)
            referrer.finished();
            QCOMPARE(referrer.received("BYE").size(), 1);
        }
        QVERIFY(target->finished());
        const QStringList notifies = referrer.received("NOTIFY");
        QVERIFY(!notifies.isEmpty());
        const QString outcome = refusal.isEmpty() ? "200" : refusal.left(3);
        QVERIFY2(notifies.last().contains("\nSIP/2.0 " + outcome + " "),
                 qPrintable(notifies.last()));
    }

    // A transfer asked for on the second line: the new call goes out from
    // that line (its user in From, though another line was used since) with
    // the line's media encryption. A line that requires SRTP offers it and
    // sends no plain RTP to the new party: its packets are SRTP when the new
    // party takes SRTP, and there are none when it does not (the new call is
    // ended).
    void farEndTransferKeepsTheLine_data() {
        QTest::addColumn<int>("srtp");
        QTest::addColumn<bool>("targetTakesSrtp");
        QTest::addColumn<QString>("offer");
        QTest::addColumn<QString>("media"); // of the new call: "plain", "SRTP", "none"
        QTest::newRow("plain line") << 0 << false << "RTP/AVP"
                                    << "plain";
        QTest::newRow("SRTP optional") << 1 << true << "RTP/SAVP crypto"
                                       << "SRTP";
        QTest::newRow("SRTP required") << 2 << true << "RTP/SAVP crypto"
                                       << "SRTP";
        QTest::newRow("SRTP required, new party without") << 2 << false << "RTP/SAVP crypto"
                                                          << "none";
    }
    void farEndTransferKeepsTheLine() {
        QFETCH(int, srtp);
        QFETCH(bool, targetTakesSrtp);
        QFETCH(QString, offer);
        QFETCH(QString, media);
        const QByteArray user = env("TORVI_TEST_USER2").toUtf8();
        QVERIFY(!user.isEmpty());
        const int line = torvi_account_add(
            env("TORVI_TEST_REGISTRAR").toUtf8().constData(), user.constData(),
            env("TORVI_TEST_PASSWORD").toUtf8().constData(), "Second", "udp", srtp);
        QVERIFY(line >= 0);
        lines << line;
        const auto registered = engine.waitFor(
            [&](const Event &e) { return e.type == TORVI_EVENT_REGISTRATION && e.id == line; },
            15000);
        QVERIFY(registered && registered->state == TORVI_REGISTRATION_REGISTERED);

        const int targetPort = nextPeerPort();
        // The new party's media port, where the engine's RTP goes.
        Capture toTarget(targetPort + 1000, targetPort + 1003);
        std::optional<Sipp> target;
        if (targetTakesSrtp)
            target.emplace("uas_answer.xml", targetPort);
        else
            target.emplace("uas_answer_codec.xml", targetPort,
                           QMap<QByteArray, QByteArray>{{"PT", "8"}, {"RTPMAP", "PCMA/8000"}});
        const int port = nextPeerPort();
        Sipp referrer("uas_referrer.xml", port,
                      {{"REFER_TO", "sip:target@127.0.0.1:" + QByteArray::number(targetPort)},
                       {"REFER_AFTER_MS", "2500"}});
        const int call = torvi_make_call(line, callee(port).toUtf8().constData());
        QVERIFY(call >= 0);
        QVERIFY(engine.waitCallState(call, TORVI_CALL_STATE_CONFIRMED));
        // Meanwhile a call from the first line, which liblinphone's own
        // transfer would take for the new call.
        const int ringPort = nextPeerPort();
        Sipp ringing("uas_ring.xml", ringPort);
        const int other = torvi_make_call(account, callee(ringPort).toUtf8().constData());
        QVERIFY(other >= 0);
        QVERIFY(engine.waitCallState(other, TORVI_CALL_STATE_EARLY));
        QCOMPARE(torvi_hangup(other), TORVI_RESULT_OK);
        QVERIFY(engine.waitCallState(other, TORVI_CALL_STATE_DISCONNECTED));

        const auto referred = engine.waitFor(
            [&](const Event &e) { return e.type == TORVI_EVENT_REFERRED_CALL && e.code == call; },
            10000);
        QVERIFY(referred);
        QCOMPARE(referred->accountId, line);
        const int second = referred->id;
        const auto settled = engine.waitFor(
            [&](const Event &e) {
                return e.type == TORVI_EVENT_CALL_STATE && e.id == second &&
                       e.state >= TORVI_CALL_STATE_CONFIRMED;
            },
            15000);
        QVERIFY(settled);
        if (settled->state == TORVI_CALL_STATE_CONFIRMED) {
            toTarget.waitForRtp(kPackets, 10000);
            QCOMPARE(torvi_hangup(second), TORVI_RESULT_OK);
        }
        QVERIFY(engine.waitCallState(second, TORVI_CALL_STATE_DISCONNECTED));
        if (!engine.ended(call))
            QCOMPARE(torvi_hangup(call), TORVI_RESULT_OK);
        QVERIFY(engine.waitCallState(call, TORVI_CALL_STATE_DISCONNECTED));
        toTarget.stop();
        target->finished();
        referrer.finished();
        QCOMPARE(torvi_account_remove(line), TORVI_RESULT_OK);
        lines.clear();

        const QStringList invites = target->received("INVITE");
        QVERIFY(!invites.isEmpty());
        const QString from = header(invites[0], "From");
        // A plain G.711 packet carries 172 bytes; SRTP adds its tag.
        const QList<int> sizes = toTarget.toRange;
        const qsizetype plain = sizes.count(172);
        const qsizetype tagged = sizes.count(176) + sizes.count(182);
        qInfo("new call from %s, offer %s, %s: %d RTP packets to the new party, %d plain, %d SRTP",
              qPrintable(from), qPrintable(audioMedia(invites[0])),
              settled->state == TORVI_CALL_STATE_CONFIRMED ? "up" : "ended", int(sizes.size()),
              int(plain), int(tagged));
        QVERIFY2(from.contains("<sip:" + user + "@"), qPrintable(from));
        QCOMPARE(audioMedia(invites[0]), offer);
        if (media == "none") {
            QCOMPARE(settled->state, TORVI_CALL_STATE_DISCONNECTED);
            QCOMPARE(sizes.size(), 0);
        } else {
            QCOMPARE(settled->state, TORVI_CALL_STATE_CONFIRMED);
            QVERIFY2(sizes.size() >= kPackets, qPrintable(toTarget.logText()));
            QCOMPARE(plain > 0, media == "plain");
            QCOMPARE(tagged > 0, media == "SRTP");
        }
    }

    // The REFER carries the target as a SIP URI (a bare number on the
    // account's domain, a URI as given); sipp accepts it, reports the new
    // call's progress and success through NOTIFY, and our call then ends
    // with one BYE.
    void blindTransfer_data() {
        const QString registrar = env("TORVI_TEST_REGISTRAR");
        QTest::addColumn<QString>("target");
        QTest::addColumn<QString>("referTo");
        QTest::newRow("bare number") << "5550123"
                                     << "sip:5550123@" + registrar;
        QTest::newRow("number with blanks around") << "  5550124 "
                                                   << "sip:5550124@" + registrar;
        QTest::newRow("SIP URI") << "sip:ayse@example.org"
                                 << "sip:ayse@example.org";
        QTest::newRow("SIP URI with port") << "sip:2002@10.1.2.3:5070"
                                           << "sip:2002@10.1.2.3:5070";
    }
    void blindTransfer() {
        QFETCH(QString, target);
        QFETCH(QString, referTo);
        const int port = nextPeerPort();
        // An XML attribute in the scenario.
        const QByteArray pattern =
            ("^ *<?" + QString(referTo).replace(".", "\\.") + "(>|;|$)").toHtmlEscaped().toUtf8();
        Sipp peer("uas_transferee.xml", port,
                  {{"REFER_TO", pattern}, {"LATE_BYE_WAIT_MS", kLateByeWaitMs}});
        const int call = connectedCall(callee(port));
        QVERIFY(call >= 0);
        QCOMPARE(torvi_transfer(call, target.toUtf8().constData()), TORVI_RESULT_OK);
        const auto end = engine.waitCallState(call, TORVI_CALL_STATE_DISCONNECTED);
        QVERIFY2(end, "the call ends once the transfer succeeded");
        const auto done = engine.waitFor(
            [&](const Event &e) { return e.type == TORVI_EVENT_TRANSFER && e.id == call; }, 0);
        QVERIFY(done);
        QCOMPARE(done->state, TORVI_TRANSFER_DONE);
        QVERIFY(engine.seen.indexOf(*done) < engine.seen.indexOf(*end));
        QCOMPARE(end->code, 200);
        QVERIFY2(peer.finished(), qPrintable(peer.errors()));
        const QStringList refers = peer.received("REFER");
        QCOMPARE(refers.size(), 1);
        QCOMPARE(referToUri(refers[0]), referTo);
        QCOMPARE(peer.received("BYE").size(), 1);
    }

    // A transfer the other party cannot complete, whether it reports the
    // failure in its NOTIFY or refuses the REFER outright, is reported as
    // failed and the call goes on; a completed one is reported as done
    // before the call ends.
    void transferOutcomeIsReported_data() {
        QTest::addColumn<QString>("scenario");
        QTest::addColumn<QByteArray>("key");
        QTest::addColumn<QByteArray>("value");
        QTest::addColumn<int>("outcome");
        QTest::newRow("target not found (NOTIFY 404)")
            << "uas_transfer_fails.xml" << QByteArray("SIPFRAG")
            << QByteArray("SIP/2.0 404 Not Found") << TORVI_TRANSFER_FAILED;
        QTest::newRow("target cannot replace (NOTIFY 420)")
            << "uas_transfer_fails.xml" << QByteArray("SIPFRAG")
            << QByteArray("SIP/2.0 420 Bad Extension") << TORVI_TRANSFER_FAILED;
        QTest::newRow("REFER refused (501)")
            << "uas_refer_refused.xml" << QByteArray("REFER_REPLY")
            << QByteArray("501 Not Implemented") << TORVI_TRANSFER_REFUSED;
    }
    void transferOutcomeIsReported() {
        QFETCH(QString, scenario);
        QFETCH(QByteArray, key);
        QFETCH(QByteArray, value);
        QFETCH(int, outcome);
        const int port = nextPeerPort();
        Sipp peer(scenario, port, {{key, value}});
        const int call = connectedCall(callee(port));
        QVERIFY2(call >= 0, qPrintable(peer.errors()));
        QCOMPARE(torvi_transfer(call, "5550199"), TORVI_RESULT_OK);
        const auto reported = engine.waitFor(
            [&](const Event &e) { return e.type == TORVI_EVENT_TRANSFER && e.id == call; }, 10000);
        QVERIFY2(reported, qPrintable(peer.messages().right(2000)));
        QCOMPARE(reported->state, outcome);
        QTest::qWait(1000);
        QVERIFY(!engine.ended(call)); // the call goes on
        // And can be transferred again or ended as usual.
        QCOMPARE(torvi_hangup(call), TORVI_RESULT_OK);
        QVERIFY(engine.waitCallState(call, TORVI_CALL_STATE_DISCONNECTED));
        QVERIFY2(peer.finished(), qPrintable(peer.errors()));
    }

    // Refusals change nothing: no REFER goes out and the call goes on.
    void transferRefusals() {
        const int port = nextPeerPort();
        Sipp peer("uas_answer.xml", port);
        const int call = connectedCall(callee(port));
        QVERIFY(call >= 0);
        const int ringPort = nextPeerPort();
        Sipp ringing("uas_ring.xml", ringPort);
        const int early = torvi_make_call(account, callee(ringPort).toUtf8().constData());
        QVERIFY(early >= 0);
        QVERIFY(engine.waitCallState(early, TORVI_CALL_STATE_EARLY));

        QVERIFY(torvi_transfer(call, "") != 0);
        QVERIFY(torvi_transfer(call, "   ") != 0);
        QVERIFY(torvi_transfer(9999, "5550123") != 0);
        QVERIFY(torvi_transfer(early, "5550123") != 0); // not connected
        QVERIFY(torvi_transfer_replace(call, call) != 0);
        QVERIFY(torvi_transfer_replace(call, 9999) != 0);
        QVERIFY(torvi_transfer_replace(9999, call) != 0);
        QVERIFY(torvi_transfer_replace(call, early) != 0); // the target call still rings
        QTest::qWait(500);
        QVERIFY(!engine.ended(call));

        QCOMPARE(torvi_hangup(early), TORVI_RESULT_OK);
        QCOMPARE(torvi_hangup(call), TORVI_RESULT_OK);
        QVERIFY(engine.waitCallState(call, TORVI_CALL_STATE_DISCONNECTED));
        QVERIFY(engine.waitCallState(early, TORVI_CALL_STATE_DISCONNECTED));
        QVERIFY(peer.finished());
        QVERIFY(ringing.finished());
        QCOMPARE(peer.received("REFER").size(), 0);
    }

    // Attended: the REFER goes to the party of the first call and names the
    // second call's dialog in Replaces (its Call-ID, the callee's tag as
    // to-tag, ours as from-tag); after the transferee's success both calls
    // end, with one BYE to each party.
    void attendedTransferNamesTheSecondDialog() {
        const int portA = nextPeerPort();
        Sipp transferee("uas_transferee.xml", portA,
                        {{"REFER_TO", "Replaces="}, {"LATE_BYE_WAIT_MS", kLateByeWaitMs}});
        const int portB = nextPeerPort();
        Sipp target("uas_answer.xml", portB, kLateByeWait);
        const int first = connectedCall(callee(portA));
        QVERIFY(first >= 0);
        QCOMPARE(torvi_set_hold(first, 1), TORVI_RESULT_OK);
        const int second = connectedCall(callee(portB, "hedef"));
        QVERIFY(second >= 0);
        QTest::qWait(500);

        QCOMPARE(torvi_transfer_replace(first, second), TORVI_RESULT_OK);
        QVERIFY(engine.waitCallState(first, TORVI_CALL_STATE_DISCONNECTED));
        QVERIFY(engine.waitCallState(second, TORVI_CALL_STATE_DISCONNECTED));
        QVERIFY2(transferee.finished(), qPrintable(transferee.errors()));
        QVERIFY(target.finished());

        const QStringList refers = transferee.received("REFER");
        QCOMPARE(refers.size(), 1);
        const QString uri = referToUri(refers[0]);
        const auto replaces = replacesOf(uri);
        QVERIFY2(replaces, qPrintable(uri));
        QCOMPARE(transferee.received("BYE").size(), 1);
        const QStringList bye = target.received("BYE");
        QCOMPARE(bye.size(), 1);
        // The target is named by the address of the second call's To header.
        const QString to = header(bye[0], "To");
        const QString toUri = QRegularExpression("sip:[^>;]+").match(to).captured(0);
        QVERIFY2(toUri.startsWith("sip:hedef@127.0.0.1"), qPrintable(to));
        QCOMPARE(uri.section('?', 0, 0), toUri);
        QCOMPARE(replaces->callId, header(bye[0], "Call-ID"));
        QCOMPARE(replaces->toTag, tagOf(header(bye[0], "To")));
        QCOMPARE(replaces->fromTag, tagOf(header(bye[0], "From")));
        QVERIFY(!replaces->toTag.isEmpty() && !replaces->fromTag.isEmpty());
    }

    // baresip as the transferee really calls the target (another baresip),
    // which hears its tone; our call ends.
    void blindTransferToARealPhone() {
        const int portA = nextPeerPort();
        Baresip transferee(portA, 440);
        const int portC = nextPeerPort();
        Baresip target(portC, 700);
        const int call = connectedCall(callee(portA, "peer"));
        QVERIFY(call >= 0);
        QTest::qWait(500);
        QCOMPARE(torvi_transfer(call, callee(portC, "peer").toUtf8().constData()), TORVI_RESULT_OK);
        const auto end = engine.waitCallState(call, TORVI_CALL_STATE_DISCONNECTED, 20000);
        QVERIFY2(end, qPrintable(transferee.log().right(3000)));
        QTest::qWait(2500); // the two phones talk
        transferee.stop();
        target.stop();
        const QStringList calls = establishedWith(target.log());
        QVERIFY2(calls.size() == 1, qPrintable(target.log().right(3000)));
        const QStringList audio = target.receivedAudio();
        QVERIFY2(!audio.isEmpty(), qPrintable(target.log().right(2000)));
        const Wav heard = readWav(audio.last());
        QVERIFY2(hasTone(heard, 440),
                 qPrintable(QString::number(toneLevel(heard.samples, heard.rate, 440))));
    }

    // The same with Replaces: the transferee calls the target, which takes
    // the new call in place of ours; both our calls end and the two phones
    // hear each other.
    void attendedTransferBetweenRealPhones() {
        // The transferee reaches the target's address (which has no port
        // in the Refer-To) through the target itself.
        const int portB = nextPeerPort();
        Baresip target(portB, 700);
        const int portA = nextPeerPort();
        Baresip transferee(portA, 440, portB);
        const int first = connectedCall(callee(portA, "peer"));
        QVERIFY(first >= 0);
        QCOMPARE(torvi_set_hold(first, 1), TORVI_RESULT_OK);
        const int second = connectedCall(callee(portB, "peer"));
        QVERIFY(second >= 0);
        QTest::qWait(800);
        QTRY_VERIFY(!target.receivedAudio().isEmpty());
        target.waitPastNewestRecording();
        QCOMPARE(torvi_transfer_replace(first, second), TORVI_RESULT_OK);
        QVERIFY2(engine.waitCallState(first, TORVI_CALL_STATE_DISCONNECTED, 20000),
                 qPrintable(transferee.log().right(3000)));
        QVERIFY2(engine.waitCallState(second, TORVI_CALL_STATE_DISCONNECTED, 20000),
                 qPrintable(target.log().right(3000)));
        QTest::qWait(2500);
        transferee.stop();
        target.stop();
        // The target's last call is the one with the transferee.
        const QStringList audio = target.receivedAudio();
        QVERIFY2(audio.size() >= 2, qPrintable(target.log().right(3000)));
        const Wav heard = readWav(audio.last());
        QVERIFY2(hasTone(heard, 440),
                 qPrintable(QString::number(toneLevel(heard.samples, heard.rate, 440))));
        const QStringList back = transferee.receivedAudio();
        QVERIFY(!back.isEmpty());
        const Wav heardBack = readWav(back.last());
        QVERIFY(hasTone(heardBack, 700));
    }

    // -2 unless both calls are talking; joining re-INVITEs both calls;
    // each call can be hung up alone afterwards.
    void conferenceNeedsTwoActiveCalls() {
        const int portA = nextPeerPort();
        Sipp a("uas_answer.xml", portA);
        const int portR = nextPeerPort();
        Sipp ringing("uas_ring.xml", portR);
        const int first = connectedCall(callee(portA, "ali"));
        QVERIFY(first >= 0);
        const int early = torvi_make_call(account, callee(portR, "veli").toUtf8().constData());
        QVERIFY(early >= 0);
        QVERIFY(engine.waitCallState(early, TORVI_CALL_STATE_EARLY));
        QCOMPARE(torvi_conference(first, early), TORVI_RESULT_CALL_NOT_ACTIVE);
        QCOMPARE(torvi_conference(early, first), TORVI_RESULT_CALL_NOT_ACTIVE);
        QCOMPARE(torvi_conference(first, 9999), TORVI_RESULT_CALL_NOT_ACTIVE);
        QCOMPARE(torvi_hangup(early), TORVI_RESULT_OK);
        QVERIFY(engine.waitCallState(early, TORVI_CALL_STATE_DISCONNECTED));
        QCOMPARE(torvi_conference(first, early), TORVI_RESULT_CALL_NOT_ACTIVE); // gone
        QVERIFY(ringing.finished());

        // Two calls to the same party cannot be told apart by the mixer:
        // refused before either call is touched.
        const int portS = nextPeerPort();
        Sipp same("uas_answer.xml", portS);
        const int twin = connectedCall(callee(portS, "ali"));
        QVERIFY(twin >= 0);
        const int refused = torvi_conference(first, twin);
        QVERIFY(refused != 0 && refused != -2);
        QTest::qWait(500);
        QCOMPARE(a.received("INVITE").size(), 1);
        QCOMPARE(same.received("INVITE").size(), 1);
        QCOMPARE(torvi_hangup(twin), TORVI_RESULT_OK);
        QVERIFY(engine.waitCallState(twin, TORVI_CALL_STATE_DISCONNECTED));
        QVERIFY(same.finished());

        const int portB = nextPeerPort();
        Sipp b("uas_answer.xml", portB);
        const int second = connectedCall(callee(portB, "veli"));
        QVERIFY(second >= 0);
        QTest::qWait(500);
        QCOMPARE(torvi_conference(first, second), TORVI_RESULT_OK);
        QTest::qWait(2000);
        QVERIFY(a.received("INVITE").size() >= 2);
        QVERIFY(b.received("INVITE").size() >= 2);
        QVERIFY(!engine.ended(first) && !engine.ended(second));

        QCOMPARE(torvi_hangup(first), TORVI_RESULT_OK);
        QVERIFY(engine.waitCallState(first, TORVI_CALL_STATE_DISCONNECTED));
        QTest::qWait(1000);
        QVERIFY2(!engine.ended(second), "the other call goes on");
        QCOMPARE(torvi_hangup(second), TORVI_RESULT_OK);
        QVERIFY(engine.waitCallState(second, TORVI_CALL_STATE_DISCONNECTED));
        QVERIFY(a.finished());
        QVERIFY(b.finished());
    }

    // The three parties hear each other: each phone's tone reaches the other
    // phone, and the tone played into our microphone reaches both.
    void conferenceJoinsTheAudio() {
        const QString mic = makeTone(work.path(), 1000, 10);
        QVERIFY(!mic.isEmpty());
        const int portA = nextPeerPort();
        Baresip phoneA(portA, 440, 0, "ali");
        const int portB = nextPeerPort();
        Baresip phoneB(portB, 700, 0, "veli");
        const int first = connectedCall(callee(portA, "ali"));
        QVERIFY(first >= 0);
        const int second = connectedCall(callee(portB, "veli"));
        QVERIFY(second >= 0);
        QTest::qWait(500);
        QCOMPARE(torvi_conference(first, second), TORVI_RESULT_OK);
        QProcess player;
        QTest::qWait(1500); // the re-INVITEs
        playIntoMicrophone(player, mic);
        QTest::qWait(3000);
        QCOMPARE(torvi_hangup(first), TORVI_RESULT_OK);
        QCOMPARE(torvi_hangup(second), TORVI_RESULT_OK);
        QVERIFY(engine.waitCallState(first, TORVI_CALL_STATE_DISCONNECTED));
        QVERIFY(engine.waitCallState(second, TORVI_CALL_STATE_DISCONNECTED));
        player.kill();
        player.waitForFinished();
        phoneA.stop();
        phoneB.stop();

        // The last two seconds of what each phone heard: the conference.
        const auto tail = [](const QString &file) {
            Wav wav = readWav(file);
            const qsizetype keep = qsizetype(wav.rate) * 2;
            if (wav.samples.size() > keep + wav.rate / 2)
                wav.samples = wav.samples.mid(wav.samples.size() - keep - wav.rate / 2, keep);
            return wav;
        };
        QVERIFY(!phoneA.receivedAudio().isEmpty() && !phoneB.receivedAudio().isEmpty());
        const Wav atA = tail(phoneA.receivedAudio().last());
        const Wav atB = tail(phoneB.receivedAudio().last());
        QVERIFY2(hasTone(atA, 700),
                 qPrintable(QString::number(toneLevel(atA.samples, atA.rate, 700))));
        QVERIFY2(hasTone(atB, 440),
                 qPrintable(QString::number(toneLevel(atB.samples, atB.rate, 440))));
        QVERIFY2(hasTone(atA, 1000), "our microphone reaches the first phone");
        QVERIFY2(hasTone(atB, 1000), "our microphone reaches the second phone");
    }

    // A peer that never answers the re-INVITE that joins it: the call stays
    // stuck in its update, and hanging up both calls still ends them without
    // a crash.
    void conferenceWithAPeerThatIgnoresReInvites() {
        const int portA = nextPeerPort();
        Sipp deaf("uas_ignore_reinvite.xml", portA);
        const int portB = nextPeerPort();
        Sipp b("uas_answer.xml", portB);
        const int first = connectedCall(callee(portA, "sagir"));
        QVERIFY(first >= 0);
        const int second = connectedCall(callee(portB, "veli"));
        QVERIFY(second >= 0);
        QTest::qWait(300);
        const int joined = torvi_conference(first, second);
        QVERIFY2(joined == 0 || joined < -2, qPrintable(QString::number(joined)));
        QTest::qWait(1500);
        QCOMPARE(torvi_hangup(first), TORVI_RESULT_OK);
        QCOMPARE(torvi_hangup(second), TORVI_RESULT_OK);
        QVERIFY(engine.waitCallState(second, TORVI_CALL_STATE_DISCONNECTED));
        QVERIFY(engine.waitCallState(first, TORVI_CALL_STATE_DISCONNECTED, 40000));
        // Both peers got their BYE (sipp's strict order of messages is not
        // what is checked here).
        QTRY_COMPARE_WITH_TIMEOUT(b.received("BYE").size(), 1, 5000);
        QTRY_COMPARE_WITH_TIMEOUT(deaf.received("BYE").size(), 1, 5000);
    }

    void cleanupTestCase() { torvi_shutdown(); }
};

QTEST_GUILESS_MAIN(TestEngineTransfer)
#include "tst_engine_transfer.moc"
