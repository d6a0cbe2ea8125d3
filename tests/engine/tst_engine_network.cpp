// A line's network settings and the network's changes on the wire, through
// the engine's C interface: what the line's REGISTER and INVITE look like and
// where they go (a small SIP server on the loopback, sip_loopback.h), the
// keep-alive packets, session timers against sipp, and a call's figures
// against baresip (peers started by with-peers.sh on 127.0.0.1).
#include "account_option_rows.h"
#include "engine_peers.h"
#include "sip_loopback.h"

#include <QTemporaryDir>
#include <QTest>

using namespace peers;

class TestEngineNetwork : public QObject {
    Q_OBJECT

    Driver engine;
    QTemporaryDir work;
    QList<int> lines;

    // A line whose registrar is a loopback server on port (which may not be
    // listening yet); its id.
    int addLine(int port, const QByteArray &user = "2004") {
        const QByteArray domain = "127.0.0.1:" + QByteArray::number(port);
        const int line = torvi_account_add(domain, user, "Gizli-7", "", "udp", 0);
        if (line >= 0)
            lines << line;
        return line;
    }

    bool registered(int line, int ms = 10000) {
        return engine
            .waitFor(
                [line](const Event &e) {
                    return e.type == TORVI_EVENT_REGISTRATION && e.id == line &&
                           e.state == TORVI_REGISTRATION_REGISTERED;
                },
                ms)
            .has_value();
    }

    // The test account on kamailio, registered; its id or -1.
    int kamailioLine() {
        const int line = engine.registerAccount();
        if (line >= 0)
            lines << line;
        return line;
    }

private slots:
    void initTestCase() {
        QVERIFY(!env("TORVI_TEST_REGISTRAR").isEmpty()); // run through with-peers.sh
        const QString log = env("TORVI_TEST_KEEP_LOG").isEmpty() ? work.filePath("sip.log")
                                                                 : env("TORVI_TEST_KEEP_LOG");
        QCOMPARE(torvi_init(4, log.toUtf8().constData()), TORVI_RESULT_OK);
    }

    void init() { engine.seen.clear(); }

    void cleanup() {
        torvi_hangup_all();
        for (int id : std::as_const(lines))
            torvi_account_remove(id);
        lines.clear();
    }

    void cleanupTestCase() { torvi_shutdown(); }

    void optionValues_data() { addAccountOptionRows(); }

    void optionValues() {
        QFETCH(QByteArray, key);
        QFETCH(QByteArray, value);
        QFETCH(bool, nullValue);
        QFETCH(int, expected);
        // A line of its own for each row: a value taken stays with the line.
        const int line = torvi_account_add("127.0.0.1:9", "2009", "x", "", "udp", 0);
        QVERIFY(line >= 0);
        lines << line;
        QCOMPARE(
            torvi_account_set_option(line, key.constData(), accountOptionValue(value, nullValue)),
            expected);
        // The account is checked first, whatever the key and the value.
        QCOMPARE(torvi_account_set_option(line + 1000, key.constData(),
                                          accountOptionValue(value, nullValue)),
                 TORVI_RESULT_UNKNOWN_ACCOUNT);
    }

    void removedAccountIsUnknown() {
        const int line = torvi_account_add("127.0.0.1:9", "2010", "x", "", "udp", 0);
        QVERIFY(line >= 0);
        QCOMPARE(torvi_account_set_option(line, "expires", "120"), TORVI_RESULT_OK);
        QCOMPARE(torvi_account_remove(line), TORVI_RESULT_OK);
        QCOMPARE(torvi_account_set_option(line, "expires", "120"), TORVI_RESULT_UNKNOWN_ACCOUNT);
    }

    // The registrar stays the line's domain; the REGISTER and the INVITE go
    // to the proxy on another loopback address, carrying the lifetime and the
    // authentication name that were set.
    void proxyAuthNameAndLifetime() {
        const int registrarPort = nextPeerPort(); // nothing listens there
        const int proxyPort = nextPeerPort();
        SipLoopback proxy("127.0.0.2", proxyPort, /*challenge=*/true);
        QVERIFY(proxy.bound);
        const int line = addLine(registrarPort);
        QVERIFY(line >= 0);
        const QByteArray route =
            "sip:127.0.0.2:" + QByteArray::number(proxyPort) + ";transport=udp";
        QCOMPARE(torvi_account_set_option(line, "auth_user", "auth-2004"), TORVI_RESULT_OK);
        QCOMPARE(torvi_account_set_option(line, "expires", "120"), TORVI_RESULT_OK);
        QCOMPARE(torvi_account_set_option(line, "outbound_proxy", route.constData()),
                 TORVI_RESULT_OK);
        QTRY_VERIFY_WITH_TIMEOUT(
            [&] {
                for (const QByteArray &r : proxy.requests("REGISTER"))
                    if (!SipLoopback::header(r, "Authorization").isEmpty())
                        return true;
                return false;
            }(),
            10000);
        QVERIFY(registered(line));
        const QList<QByteArray> registers = proxy.requests("REGISTER");
        // liblinphone leaves the registrar's port out of the Request-URI.
        const QByteArray registrar = "sip:127.0.0.1";
        QByteArray authorized;
        for (const QByteArray &r : registers) {
            QVERIFY2(SipLoopback::requestUri(r).startsWith(registrar), r.constData());
            if (!SipLoopback::header(r, "Authorization").isEmpty())
                authorized = r;
        }
        QVERIFY2(
            SipLoopback::header(authorized, "Authorization").contains("username=\"auth-2004\""),
            authorized.constData());
        QCOMPARE(SipLoopback::header(authorized, "Expires"), QByteArray("120"));
        QVERIFY2(SipLoopback::header(authorized, "From").contains("sip:2004@"),
                 authorized.constData());

        const int call = torvi_make_call(line, "2000");
        QVERIFY(call >= 0);
        QVERIFY(engine.waitCallState(call, TORVI_CALL_STATE_DISCONNECTED, 10000));
        const QList<QByteArray> invites = proxy.requests("INVITE");
        QVERIFY(!invites.isEmpty());
        QVERIFY2(SipLoopback::requestUri(invites[0])
                     .startsWith("sip:2000@127.0.0.1:" + QByteArray::number(registrarPort)),
                 invites[0].constData());

        // Cleared: the line registers straight with its registrar again.
        SipLoopback direct("127.0.0.1", registrarPort);
        QVERIFY(direct.bound);
        QCOMPARE(torvi_account_set_option(line, "outbound_proxy", ""), TORVI_RESULT_OK);
        QTRY_VERIFY_WITH_TIMEOUT(!direct.requests("REGISTER").isEmpty(), 8000);
    }

    // The one period of all lines: the shortest asked for; none with 0.
    void keepAlivePackets() {
        const int port = nextPeerPort();
        SipLoopback registrar("127.0.0.1", port);
        QVERIFY(registrar.bound);
        const int line = addLine(port);
        QVERIFY(line >= 0);
        QTRY_VERIFY_WITH_TIMEOUT(!registrar.requests("REGISTER").isEmpty(), 5000);
        QVERIFY(registered(line));

        QCOMPARE(torvi_account_set_option(line, "keepalive", "1"), TORVI_RESULT_OK);
        qint64 from = registrar.nowMs();
        QTest::qWait(3600);
        QList<qint64> seen;
        for (qint64 at : registrar.keepAlives())
            if (at > from)
                seen << at;
        QVERIFY2(seen.size() >= 2 && seen.size() <= 5,
                 qPrintable(QStringLiteral("%1 keep-alive packets in 3.6 s").arg(seen.size())));
        for (int i = 1; i < seen.size(); ++i)
            QVERIFY2(seen[i] - seen[i - 1] < 1600,
                     qPrintable(QStringLiteral("%1 ms apart").arg(seen[i] - seen[i - 1])));

        QCOMPARE(torvi_account_set_option(line, "keepalive", "0"), TORVI_RESULT_OK);
        QTest::qWait(300);
        from = registrar.nowMs();
        QTest::qWait(2500);
        int after = 0;
        for (qint64 at : registrar.keepAlives())
            after += at > from ? 1 : 0;
        QCOMPARE(after, 0);
    }

    // After a change of network every line registers again at once and a
    // call in progress is offered again (re-INVITE) and goes on.
    void networkChangeRegistersAndRefreshes() {
        const int port = nextPeerPort();
        SipLoopback registrar("127.0.0.1", port);
        QVERIFY(registrar.bound);
        const int line = addLine(port);
        QVERIFY(line >= 0);
        QVERIFY(registered(line));
        const int talking = kamailioLine();
        QVERIFY(talking >= 0);
        const int farPort = nextPeerPort();
        Sipp far("uas_answer.xml", farPort);
        const int call = torvi_make_call(talking, callee(farPort).toUtf8().constData());
        QVERIFY(call >= 0);
        QVERIFY(engine.waitCallState(call, TORVI_CALL_STATE_CONFIRMED, 10000));
        QTest::qWait(300);
        const int before = int(registrar.requests("REGISTER").size());
        QCOMPARE(far.received("INVITE").size(), 1);
        QCOMPARE(torvi_network_changed(), TORVI_RESULT_OK);
        QTRY_VERIFY_WITH_TIMEOUT(registrar.requests("REGISTER").size() > before, 5000);
        QTRY_VERIFY_WITH_TIMEOUT(far.received("INVITE").size() >= 2, 5000);
        QTest::qWait(500);
        QVERIFY(!engine.ended(call));
        QCOMPARE(torvi_hangup(call), TORVI_RESULT_OK);
        QVERIFY(engine.waitCallState(call, TORVI_CALL_STATE_DISCONNECTED, 5000));
        QVERIFY2(far.finished(), qPrintable(far.errors()));
    }

    // With no line asking for a period, keep-alive packets go every 15 s.
    void keepAliveByDefault() {
        const int port = nextPeerPort();
        SipLoopback registrar("127.0.0.1", port);
        QVERIFY(registrar.bound);
        const int line = addLine(port);
        QVERIFY(line >= 0);
        QVERIFY(registered(line));
        QTRY_VERIFY_WITH_TIMEOUT(registrar.keepAlives().size() >= 1, 17000);
        const QList<qint64> first = registrar.keepAlives();
        QTRY_VERIFY_WITH_TIMEOUT(registrar.keepAlives().size() >= first.size() + 1, 17000);
        const QList<qint64> all = registrar.keepAlives();
        const qint64 gap = all[first.size()] - first.last();
        QVERIFY2(gap > 13000 && gap < 17000, qPrintable(QStringLiteral("%1 ms apart").arg(gap)));
    }

    // A far end that requires session timers refuses a call that does not
    // offer them (421 Extension Required); offered, the call is answered with
    // a short session interval and refreshed before it runs out.
    void sessionTimerRequired() {
        const int line = kamailioLine();
        QVERIFY(line >= 0);
        const int port = nextPeerPort();
        Sipp far("uas_session_timer.xml", port, {{"SE", "4"}});
        const int call = torvi_make_call(line, callee(port).toUtf8().constData());
        QVERIFY(call >= 0);
        const auto answered = engine.waitFor(
            [call](const Event &e) {
                return e.type == TORVI_EVENT_CALL_STATE && e.id == call &&
                       (e.state == TORVI_CALL_STATE_CONFIRMED ||
                        e.state == TORVI_CALL_STATE_DISCONNECTED);
            },
            10000);
        QVERIFY(answered);
        QVERIFY2(
            answered->state == TORVI_CALL_STATE_CONFIRMED,
            qPrintable(QStringLiteral("ended with %1 %2").arg(answered->code).arg(answered->text)));
        const QStringList invites = far.received("INVITE");
        QVERIFY(!invites.isEmpty());
        QVERIFY2(header(invites[0], "Supported").contains("timer"), qPrintable(invites[0]));
        QVERIFY2(!header(invites[0], "Session-Expires").isEmpty(), qPrintable(invites[0]));
        // Refreshed within the 4 s interval (at half of it, as the refresher).
        QTRY_VERIFY_WITH_TIMEOUT(
            far.received("INVITE").size() >= 2 || !far.received("UPDATE").isEmpty(), 6000);
        // The refresh is over (its ACK, or the UPDATE's answer) before the BYE.
        QTRY_VERIFY_WITH_TIMEOUT(
            far.received("ACK").size() >= 2 || !far.received("UPDATE").isEmpty(), 3000);
        QTest::qWait(300);
        QCOMPARE(torvi_hangup(call), TORVI_RESULT_OK);
        QVERIFY2(far.finished(), qPrintable(far.errors()));
    }

    // The line's NAT policy is that of its calls whichever way they came:
    // with ICE on, the offer or answer the engine sends carries ICE
    // candidates; with it off, none.
    void lineNatPolicyOnItsCalls_data() {
        QTest::addColumn<QString>("direction");
        QTest::addColumn<bool>("ice");
        QTest::newRow("placed, ICE on") << "placed" << true;
        QTest::newRow("placed, ICE off") << "placed" << false;
        QTest::newRow("received, ICE on") << "received" << true;
        QTest::newRow("placed for a transfer, ICE on") << "referred" << true;
    }

    void lineNatPolicyOnItsCalls() {
        QFETCH(QString, direction);
        QFETCH(bool, ice);
        const int line = kamailioLine();
        QVERIFY(line >= 0);
        QCOMPARE(torvi_account_set_option(line, "ice", ice ? "1" : "0"), TORVI_RESULT_OK);
        QVERIFY(registered(line)); // registered again
        QString sdp;
        int call = -1;
        if (direction == "placed") {
            const int port = nextPeerPort();
            Sipp far("uas_answer.xml", port);
            call = torvi_make_call(line, callee(port).toUtf8().constData());
            QVERIFY(call >= 0);
            QVERIFY(engine.waitCallState(call, TORVI_CALL_STATE_CONFIRMED, 10000));
            const QStringList invites = far.received("INVITE");
            QVERIFY(!invites.isEmpty());
            sdp = invites[0];
            QCOMPARE(torvi_hangup(call), TORVI_RESULT_OK);
            QVERIFY(far.finished());
        } else if (direction == "received") {
            const int port = nextPeerPort();
            // An offer with ICE: an answer carries ICE only then.
            Sipp caller("uac_invite_ice.xml", port,
                        {{"FROM", "<sip:2002@[local_ip]:[local_port]>"},
                         {"MEDIA_PORT", QByteArray::number(port + 1000)},
                         {"RTCP_PORT", QByteArray::number(port + 1001)}},
                        {"-s", env("TORVI_TEST_USER"), env("TORVI_TEST_REGISTRAR")});
            const auto incoming = engine.waitFor(
                [](const Event &e) { return e.type == TORVI_EVENT_INCOMING_CALL; }, 10000);
            QVERIFY(incoming);
            call = incoming->id;
            QCOMPARE(torvi_answer(call), TORVI_RESULT_OK);
            QVERIFY(engine.waitCallState(call, TORVI_CALL_STATE_CONFIRMED, 10000));
            QTest::qWait(300);
            const QString trace = caller.messages();
            const qsizetype answer = trace.indexOf("\nSIP/2.0 200 ");
            QVERIFY2(answer >= 0, qPrintable(trace.right(2000)));
            sdp = trace.mid(answer, trace.indexOf("-----", answer) - answer);
            QCOMPARE(torvi_hangup(call), TORVI_RESULT_OK);
            caller.finished();
        } else {
            const int targetPort = nextPeerPort();
            Sipp target("uas_answer.xml", targetPort);
            const int port = nextPeerPort();
            Sipp referrer("uas_referrer.xml", port,
                          {{"REFER_TO", "sip:target@127.0.0.1:" + QByteArray::number(targetPort)},
                           {"REFER_AFTER_MS", "2000"}});
            // Another line without ICE has placed the latest call by the time
            // the REFER comes: the new call still goes out as the first one's.
            const int other = addLine(nextPeerPort(), "2005");
            QVERIFY(other >= 0);
            QCOMPARE(torvi_account_set_option(other, "ice", "0"), TORVI_RESULT_OK);
            const int first = torvi_make_call(line, callee(port).toUtf8().constData());
            QVERIFY(first >= 0);
            QVERIFY(engine.waitCallState(first, TORVI_CALL_STATE_CONFIRMED, 10000));
            const int latest = torvi_make_call(other, "sip:nobody@127.0.0.1:9");
            QVERIFY(latest >= 0);
            QCOMPARE(torvi_hangup(latest), TORVI_RESULT_OK);
            const auto referred = engine.waitFor(
                [&](const Event &e) {
                    return e.type == TORVI_EVENT_REFERRED_CALL && e.code == first;
                },
                10000);
            QVERIFY(referred);
            call = referred->id;
            QVERIFY(engine.waitCallState(call, TORVI_CALL_STATE_CONFIRMED, 10000));
            const QStringList invites = target.received("INVITE");
            QVERIFY(!invites.isEmpty());
            sdp = invites[0];
            QCOMPARE(torvi_hangup(call), TORVI_RESULT_OK);
            target.finished();
            referrer.finished();
        }
        QVERIFY2(sdp.contains("\nm=audio "), qPrintable(sdp));
        QCOMPARE(sdp.contains("\na=candidate:"), ice);
        QCOMPARE(sdp.contains("\na=ice-ufrag:"), ice);
        engine.waitCallState(call, TORVI_CALL_STATE_DISCONNECTED, 5000);
    }

    void callFigures() {
        TorviCallQuality quality{};
        QCOMPARE(torvi_call_quality(12345, &quality), TORVI_RESULT_UNKNOWN_CALL);
        QCOMPARE(torvi_call_quality(0, nullptr), -1);

        const int line = kamailioLine();
        QVERIFY(line >= 0);
        const int port = nextPeerPort();
        Baresip phone(port, 440);
        const int call = torvi_make_call(line, callee(port, "peer").toUtf8().constData());
        QVERIFY(call >= 0);
        QVERIFY(engine.waitCallState(call, TORVI_CALL_STATE_CONFIRMED, 10000));
        QCOMPARE(torvi_call_quality(call, &quality), TORVI_RESULT_OK);
        QVERIFY(QByteArray(quality.codec).size() > 0);
        // The first reports go out within about five seconds.
        QTRY_VERIFY_WITH_TIMEOUT(torvi_call_quality(call, &quality) == TORVI_RESULT_OK &&
                                     quality.loss_percent >= 0,
                                 12000);
        QVERIFY2(quality.loss_percent <= 100, qPrintable(QString::number(quality.loss_percent)));
        QVERIFY(quality.jitter_ms >= 0);
        QVERIFY2(QByteArray(quality.codec).contains('/'), quality.codec);
        qInfo("[Torvi] call figures: loss %.1f %%, jitter %.1f ms, round trip %.1f ms, %s",
              quality.loss_percent, quality.jitter_ms, quality.round_trip_ms, quality.codec);
        QCOMPARE(torvi_hangup(call), TORVI_RESULT_OK);
        QVERIFY(engine.waitCallState(call, TORVI_CALL_STATE_DISCONNECTED, 5000));
        QCOMPARE(torvi_call_quality(call, &quality), TORVI_RESULT_UNKNOWN_CALL);
    }
};

QTEST_GUILESS_MAIN(TestEngineNetwork)
#include "tst_engine_network.moc"
