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
        if (!lines.isEmpty())
            QTest::qWait(200);
        lines.clear();
    }

    void cleanupTestCase() { torvi_shutdown(); }

    void optionValues_data() { addAccountOptionRows(); }

    void optionValues() {
        QFETCH(QByteArray, key);
        QFETCH(QByteArray, value);
        QFETCH(bool, nullValue);
        QFETCH(int, expected);
        static int line = -1;
        if (line < 0) {
            line = torvi_account_add("127.0.0.1:9", "2009", "x", "", "udp", 0);
            QVERIFY(line >= 0);
        }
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

    void networkChangeRegistersAgain() {
        const int port = nextPeerPort();
        SipLoopback registrar("127.0.0.1", port);
        QVERIFY(registrar.bound);
        const int line = addLine(port);
        QVERIFY(line >= 0);
        QVERIFY(registered(line));
        QTest::qWait(300);
        const int before = int(registrar.requests("REGISTER").size());
        QCOMPARE(torvi_network_changed(), TORVI_RESULT_OK);
        QTRY_VERIFY_WITH_TIMEOUT(registrar.requests("REGISTER").size() > before, 5000);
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
