// Media encryption and TLS of the real engine against real peers, driven
// through its C interface: baresip with and without SRTP as the other phone
// (the SDP read from its SIP trace, the media from a packet capture), and
// kamailio over TLS with certificates made by with-tls-peers.sh.
#include "engine_peers.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <functional>
#include <optional>

using peers::audioMedia;
using peers::Baresip;
using peers::BaresipOptions;
using peers::Capture;
using peers::Driver;
using peers::env;
using peers::Event;
using peers::nextPeerPort;
using Message = peers::Baresip::Message;

// RTP packets each way that a call must carry before it is judged.
constexpr int kPackets = 10;
// RTP ports of the other phone, from its SIP port + 2000 on.
constexpr int kRtpPorts = 20;

// The other phone's media encryption (see BaresipOptions) and whether it
// answers by itself.
static BaresipOptions phoneMedia(const QString &mediaenc, bool answers = true) {
    return {mediaenc, answers, kRtpPorts};
}

class TestEngineSecurity : public QObject {
    Q_OBJECT

    QTemporaryDir logDir;
    QString logPath;
    Driver driver;

    // The TLS registrars of with-tls-peers.sh take the ports from +30.
    static int peerPort() { return nextPeerPort(30); }

    // Lines added by the running row; cleanup() removes what a failed row
    // left behind, so that the next row's incoming call finds its own line.
    QList<int> added;
    int addAccount(const QString &server, const QString &transport, int srtp) {
        const int id = torvi_account_add(server.toUtf8().constData(),
                                         env("TORVI_TEST_USER").toUtf8().constData(),
                                         env("TORVI_TEST_PASSWORD").toUtf8().constData(), "",
                                         transport.toUtf8().constData(), srtp);
        if (id >= 0)
            added.append(id);
        return id;
    }

    std::optional<Event> registration(int id, int ms = 15000) {
        return driver.waitFor(
            [&](const Event &e) { return e.type == TORVI_EVENT_REGISTRATION && e.id == id; }, ms);
    }

private slots:
    void initTestCase() {
        QVERIFY(!env("TORVI_TEST_TLS_TRUSTED").isEmpty()); // run through with-tls-peers.sh
        logPath = env("TORVI_TEST_KEEP_LOG").isEmpty() ? logDir.filePath("sip.log")
                                                       : env("TORVI_TEST_KEEP_LOG");
        QCOMPARE(torvi_init(4, logPath.toUtf8().constData()), TORVI_RESULT_OK);
        QCOMPARE(torvi_has_tls(), 1);
    }

    void init() { driver.seen.clear(); }
    void cleanup() {
        for (const Event &e : std::as_const(driver.seen)) {
            const bool ended =
                std::any_of(driver.seen.cbegin(), driver.seen.cend(), [&](const Event &f) {
                    return f.type == TORVI_EVENT_CALL_STATE && f.id == e.id &&
                           f.state == TORVI_CALL_STATE_DISCONNECTED;
                });
            if (e.type == TORVI_EVENT_CALL_STATE && !ended)
                torvi_hangup(e.id);
        }
        for (const int id : std::as_const(added))
            torvi_account_remove(id); // already gone after a row that passed
        added.clear();
    }

    // Outgoing calls to baresip: the offers it received, whether the call
    // came up, and the RTP both ways. A plain G.711 packet carries 172 bytes
    // (12 header, 160 samples); SRTP adds its authentication tag.
    void outgoing_data() {
        QTest::addColumn<int>("srtp");
        QTest::addColumn<QString>("peer");
        QTest::addColumn<QStringList>("offers");
        QTest::addColumn<QString>("answer"); // empty: no call
        QTest::addColumn<bool>("encrypted");
        const QString avp = "RTP/AVP", savp = "RTP/SAVP crypto";
        QTest::newRow("0 to plain") << 0 << "" << QStringList{avp} << avp << false;
        QTest::newRow("0 to SRTP only") << 0 << "srtp-mand" << QStringList{avp} << "" << false;
        QTest::newRow("1 to plain") << 1 << "" << QStringList{savp, avp} << avp << false;
        QTest::newRow("1 to SRTP optional") << 1 << "srtp" << QStringList{savp} << savp << true;
        QTest::newRow("1 to SRTP only") << 1 << "srtp-mand" << QStringList{savp} << savp << true;
        // liblinphone offers a refused call again without SRTP whatever the
        // call's own setting says; that attempt carries no keys and is ended
        // at once.
        QTest::newRow("2 to plain") << 2 << "" << QStringList{savp, avp} << "" << false;
        QTest::newRow("2 to SRTP only") << 2 << "srtp-mand" << QStringList{savp} << savp << true;
    }
    void outgoing() {
        QFETCH(int, srtp);
        QFETCH(QString, peer);
        QFETCH(QStringList, offers);
        QFETCH(QString, answer);
        QFETCH(bool, encrypted);
        const int account = addAccount(env("TORVI_TEST_REGISTRAR"), "udp", srtp);
        QVERIFY(account >= 0);
        const auto registered = registration(account);
        QVERIFY(registered && registered->state == TORVI_REGISTRATION_REGISTERED);
        const int port = peerPort();
        Baresip phone(port, 440, 0, "peer", {}, phoneMedia(peer));
        Capture capture(phone.rtpFirst() - 10, phone.rtpLast() + 10);
        const int call = torvi_make_call(
            account, QStringLiteral("sip:peer@127.0.0.1:%1").arg(port).toUtf8().constData());
        QVERIFY(call >= 0);
        const auto up = driver.waitFor(
            [&](const Event &e) {
                return e.type == TORVI_EVENT_CALL_STATE && e.id == call &&
                       e.state >= TORVI_CALL_STATE_CONFIRMED;
            },
            30000);
        QVERIFY(up);
        if (up->state == TORVI_CALL_STATE_CONFIRMED) {
            capture.waitForRtp(kPackets, 10000);
            QCOMPARE(torvi_hangup(call), TORVI_RESULT_OK);
        }
        const auto end = driver.waitCallState(call, TORVI_CALL_STATE_DISCONNECTED);
        QVERIFY(end);
        capture.stop();
        const QList<int> toPeer = capture.toRange, fromPeer = capture.fromRange;
        phone.stop();
        QCOMPARE(torvi_account_remove(account), TORVI_RESULT_OK);

        QStringList offered, answered;
        for (const Message &m : phone.messages()) {
            if (m.received && m.firstLine.startsWith("INVITE "))
                offered << audioMedia(m.text);
            if (!m.received && m.firstLine.startsWith("SIP/2.0 200") &&
                !audioMedia(m.text).isEmpty())
                answered << audioMedia(m.text);
        }
        QCOMPARE(offered, offers);
        qInfo("call %s: %d packets to the peer (%d bytes), %d from it (%d bytes); end %d %s",
              up->state == TORVI_CALL_STATE_CONFIRMED ? "up" : "refused", int(toPeer.size()),
              toPeer.isEmpty() ? 0 : toPeer.last(), int(fromPeer.size()),
              fromPeer.isEmpty() ? 0 : fromPeer.last(), end->code, qPrintable(end->text));
        if (answer.isEmpty()) {
            QCOMPARE(up->state, TORVI_CALL_STATE_DISCONNECTED); // never connected
            QCOMPARE(end->code, 488);
            QVERIFY2(toPeer.isEmpty(), "the engine sent RTP on a refused call");
            if (offers.size() == 1) {
                QVERIFY(answered.isEmpty());
                QVERIFY(fromPeer.isEmpty());
            } else {
                // The plain attempt was cancelled, or hung up if the far end
                // was quicker.
                const QList<Message> messages = phone.messages();
                QVERIFY(std::any_of(messages.cbegin(), messages.cend(), [](const Message &m) {
                    return m.received &&
                           (m.firstLine.startsWith("CANCEL ") || m.firstLine.startsWith("BYE "));
                }));
            }
            return;
        }
        QCOMPARE(up->state, TORVI_CALL_STATE_CONFIRMED);
        QCOMPARE(answered, QStringList{answer});
        QCOMPARE(end->code, 200);
        checkMedia(toPeer, encrypted, capture);
        checkMedia(fromPeer, encrypted, capture);
    }

    // Incoming calls from baresip through the registrar: the answer that
    // the engine gave to baresip's offer, and the RTP both ways. With
    // setting 2 a plain offer is refused before the program hears of it.
    void incoming_data() {
        QTest::addColumn<int>("srtp");
        QTest::addColumn<QString>("peer");
        QTest::addColumn<QString>("offer");
        QTest::addColumn<QString>("answer"); // empty: refused with 488
        QTest::addColumn<bool>("encrypted");
        const QString avp = "RTP/AVP", savp = "RTP/SAVP crypto", avpKeys = "RTP/AVP crypto";
        QTest::newRow("0 from plain") << 0 << "" << avp << avp << false;
        QTest::newRow("0 from SRTP optional") << 0 << "srtp" << avpKeys << avp << false;
        QTest::newRow("0 from SRTP only") << 0 << "srtp-mand" << savp << "" << false;
        QTest::newRow("1 from plain") << 1 << "" << avp << avp << false;
        QTest::newRow("1 from SRTP optional") << 1 << "srtp" << avpKeys << avp << false;
        QTest::newRow("1 from SRTP only") << 1 << "srtp-mand" << savp << savp << true;
        QTest::newRow("2 from plain") << 2 << "" << avp << "" << false;
        QTest::newRow("2 from SRTP optional") << 2 << "srtp" << avpKeys << "" << false;
        QTest::newRow("2 from SRTP only") << 2 << "srtp-mand" << savp << savp << true;
    }
    void incoming() {
        QFETCH(int, srtp);
        QFETCH(QString, peer);
        QFETCH(QString, offer);
        QFETCH(QString, answer);
        QFETCH(bool, encrypted);
        const int account = addAccount(env("TORVI_TEST_REGISTRAR"), "udp", srtp);
        QVERIFY(account >= 0);
        const auto registered = registration(account);
        QVERIFY(registered && registered->state == TORVI_REGISTRATION_REGISTERED);
        const int port = peerPort();
        Capture capture(port + 2000 - 10, port + 2000 + kRtpPorts - 1 + 10);
        Baresip phone(
            port, 440, 0, "peer",
            QStringLiteral("sip:%1@%2").arg(env("TORVI_TEST_USER"), env("TORVI_TEST_REGISTRAR")),
            phoneMedia(peer));
        auto finalResponse = [&] {
            for (const Message &m : phone.messages())
                if (m.received && m.firstLine.startsWith("SIP/2.0 ") &&
                    m.firstLine.mid(8, 1).toInt() >= 2 && m.text.contains("INVITE\n"))
                    return m.firstLine.mid(8, 3).toInt();
            return 0;
        };
        const auto ringing =
            driver.waitFor([](const Event &e) { return e.type == TORVI_EVENT_INCOMING_CALL; },
                           answer.isEmpty() ? 4000 : 15000);
        int call = -1;
        if (ringing) {
            call = ringing->id;
            QCOMPARE(ringing->accountId, account);
            QCOMPARE(torvi_answer(call), TORVI_RESULT_OK);
            QVERIFY(driver.waitCallState(call, TORVI_CALL_STATE_CONFIRMED));
            capture.waitForRtp(kPackets, 10000);
            QCOMPARE(torvi_hangup(call), TORVI_RESULT_OK);
            QVERIFY(driver.waitCallState(call, TORVI_CALL_STATE_DISCONNECTED));
        } else {
            QElapsedTimer timer;
            timer.start();
            while (finalResponse() == 0 && timer.elapsed() < 10000)
                QTest::qWait(50);
        }
        capture.stop();
        const QList<int> toPeer = capture.toRange, fromPeer = capture.fromRange;
        phone.stop();
        QCOMPARE(torvi_account_remove(account), TORVI_RESULT_OK);

        QStringList offered, answered;
        for (const Message &m : phone.messages()) {
            if (!m.received && m.firstLine.startsWith("INVITE "))
                offered << audioMedia(m.text);
            if (m.received && m.firstLine.startsWith("SIP/2.0 200") &&
                !audioMedia(m.text).isEmpty())
                answered << audioMedia(m.text);
        }
        qInfo("offer %s, answer %s, final %d; %d packets to the peer (%d bytes), %d from it (%d "
              "bytes)",
              qPrintable(offered.join(',')), qPrintable(answered.join(',')), finalResponse(),
              int(toPeer.size()), toPeer.isEmpty() ? 0 : toPeer.last(), int(fromPeer.size()),
              fromPeer.isEmpty() ? 0 : fromPeer.last());
        QCOMPARE(offered, QStringList{offer});
        if (answer.isEmpty()) {
            QVERIFY(!ringing);
            QCOMPARE(finalResponse(), 488);
            QVERIFY(answered.isEmpty());
            return;
        }
        QVERIFY(ringing);
        QCOMPARE(answered, QStringList{answer});
        checkMedia(toPeer, encrypted, capture);
        checkMedia(fromPeer, encrypted, capture);
    }

    // While an outgoing call that must be encrypted waits for its answer,
    // a call with setting 1 refused for its SRTP offer is still placed again
    // without SRTP, under its first id.
    void optionalFallsBackBesideAMandatoryCall() {
        const int strict = addAccount(env("TORVI_TEST_REGISTRAR"), "udp", 2);
        const int optional = addAccount(env("TORVI_TEST_REGISTRAR"), "udp", 1);
        QVERIFY(strict >= 0 && optional >= 0);
        for (int id : {strict, optional}) {
            const auto registered = registration(id);
            QVERIFY(registered && registered->state == TORVI_REGISTRATION_REGISTERED);
        }
        // Far enough apart that their RTP port ranges do not meet.
        const int ringingPort = env("TORVI_TEST_PORT_BASE").toInt() + 5;
        const int plainPort = ringingPort + 20;
        Baresip ringing(ringingPort, 440, 0, "peer", {}, phoneMedia("srtp-mand", false));
        Baresip plain(plainPort, 440, 0, "peer", {}, phoneMedia(""));
        const int waiting = torvi_make_call(
            strict, QStringLiteral("sip:peer@127.0.0.1:%1").arg(ringingPort).toUtf8().constData());
        QVERIFY(waiting >= 0);
        QVERIFY(driver.waitCallState(waiting, TORVI_CALL_STATE_EARLY));
        const int call = torvi_make_call(
            optional, QStringLiteral("sip:peer@127.0.0.1:%1").arg(plainPort).toUtf8().constData());
        QVERIFY(call >= 0);
        const auto up = driver.waitFor(
            [&](const Event &e) {
                return e.type == TORVI_EVENT_CALL_STATE && e.id == call &&
                       e.state >= TORVI_CALL_STATE_CONFIRMED;
            },
            30000);
        QVERIFY(up);
        QCOMPARE(up->state, TORVI_CALL_STATE_CONFIRMED);
        QCOMPARE(torvi_hangup(call), TORVI_RESULT_OK);
        QCOMPARE(torvi_hangup(waiting), TORVI_RESULT_OK);
        QVERIFY(driver.waitCallState(call, TORVI_CALL_STATE_DISCONNECTED));
        QVERIFY(driver.waitCallState(waiting, TORVI_CALL_STATE_DISCONNECTED));
        plain.stop();
        ringing.stop();
        QStringList offered;
        for (const Message &m : plain.messages())
            if (m.received && m.firstLine.startsWith("INVITE "))
                offered << audioMedia(m.text);
        QCOMPARE(offered, (QStringList{"RTP/SAVP crypto", "RTP/AVP"}));
        QCOMPARE(torvi_account_remove(strict), TORVI_RESULT_OK);
        QCOMPARE(torvi_account_remove(optional), TORVI_RESULT_OK);
    }

    // Registration over TLS: only a server whose certificate chains up to a
    // trusted authority and names the host that was dialled, speaking TLS
    // 1.2 or newer, is used; every other ends in a failure event, and no
    // REGISTER reaches the server by another way.
    void tls_data() {
        QTest::addColumn<QString>("server");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("certificate of the test authority") << env("TORVI_TEST_TLS_TRUSTED") << true;
        QTest::newRow("self-signed certificate") << env("TORVI_TEST_TLS_SELF_SIGNED") << false;
        QTest::newRow("certificate for another name") << env("TORVI_TEST_TLS_WRONG_NAME") << false;
        QTest::newRow("server limited to TLS 1.1") << env("TORVI_TEST_TLS_OLD") << false;
    }
    void tls() {
        QFETCH(QString, server);
        QFETCH(bool, accepted);
        const QString port = server.section(':', 1);
        if (server == env("TORVI_TEST_TLS_OLD")) {
            // The server does speak TLS 1.1 to a client that wants it.
            QProcess client;
            client.start("openssl", {"s_client", "-tls1_1", "-cipher", "DEFAULT:@SECLEVEL=0",
                                     "-connect", "127.0.0.1:" + port});
            client.closeWriteChannel();
            QVERIFY(client.waitForFinished(10000));
            const QString out = QString::fromUtf8(client.readAllStandardOutput());
            QVERIFY2(out.contains("Protocol  : TLSv1.1") && !out.contains("Cipher is (NONE)"),
                     qPrintable(out));
        }
        const int id = addAccount(server, "tls", 0);
        QVERIFY(id >= 0);
        const auto event = registration(id, 20000);
        QVERIFY(event);
        qInfo("registration event: state %d, code %d, %s", event->state, event->code,
              qPrintable(event->text));
        QFile log(env("TORVI_TEST_TLS_LOG"));
        const QRegularExpression registered("REGISTER of " + env("TORVI_TEST_USER") +
                                            " over tls on port " + port + " with (\\S+)");
        if (accepted) {
            QCOMPARE(event->state, TORVI_REGISTRATION_REGISTERED);
            QCOMPARE(event->code, 200);
            QVERIFY(log.open(QIODevice::ReadOnly));
            const auto match = registered.match(QString::fromUtf8(log.readAll()));
            QVERIFY(match.hasMatch());
            QVERIFY2(match.captured(1) == "TLSv1.2" || match.captured(1) == "TLSv1.3",
                     qPrintable(match.captured(1)));
        } else {
            QCOMPARE(event->state, TORVI_REGISTRATION_NOT_REGISTERED);
            QVERIFY(event->code != 200);
            // No later success either.
            QVERIFY(!driver.waitFor(
                [&](const Event &e) {
                    return e.type == TORVI_EVENT_REGISTRATION && e.id == id &&
                           e.state == TORVI_REGISTRATION_REGISTERED;
                },
                1500));
            QVERIFY(log.open(QIODevice::ReadOnly));
            QVERIFY(!registered.match(QString::fromUtf8(log.readAll())).hasMatch());
        }
        QCOMPARE(torvi_account_remove(id), TORVI_RESULT_OK);
    }

    void cleanupTestCase() { torvi_shutdown(); }

private:
    // Every RTP packet of a call is of one kind: plain or SRTP. (The engine
    // starts sending once its microphone delivers, which on a loaded machine
    // may take a few seconds; the calls last until enough went each way.)
    static void checkMedia(const QList<int> &sizes, bool encrypted, const Capture &capture) {
        QVERIFY2(sizes.size() >= kPackets,
                 qPrintable(QString::number(sizes.size()) + " RTP packets; " + capture.logText()));
        const qsizetype plain = sizes.count(172);
        const qsizetype tagged = sizes.count(176) + sizes.count(182);
        QCOMPARE(plain + tagged, sizes.size());
        QCOMPARE(tagged, encrypted ? sizes.size() : 0);
    }
};

QTEST_GUILESS_MAIN(TestEngineSecurity)
#include "tst_engine_security.moc"
