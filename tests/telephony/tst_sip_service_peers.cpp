// The telephony service on the real engine against real phones (baresip)
// through kamailio on 127.0.0.1: what the far ends hear and see after the
// user's operations, and whether the service shows the same.
#include "engine_peers.h"
#include "service_access.h"
#include "sip_service.h"
#include "test_support.h"

#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace peers;

namespace {

// The media direction of each SDP offer or answer in the INVITEs a baresip
// phone received, in order, as its SIP trace shows them ("sendrecv" when
// the body names none).
QStringList invitedDirections(const QString &log) {
    QStringList out;
    static const QRegularExpression invite("^INVITE sip:[^\\n]*SIP/2\\.0\\s*$",
                                           QRegularExpression::MultilineOption);
    static const QRegularExpression direction("^a=(sendrecv|sendonly|recvonly|inactive)\\s*$",
                                              QRegularExpression::MultilineOption);
    for (auto it = invite.globalMatch(log); it.hasNext();) {
        const auto match = it.next();
        // The message runs to the next trace entry.
        qsizetype end =
            log.indexOf(QRegularExpression("\\n(?:#|udp\\||tcp\\|)"), match.capturedEnd());
        const QString message = log.mid(match.capturedStart(), end < 0 ? -1 : end);
        if (!message.contains("\nm=audio"))
            continue;
        const auto found = direction.match(message);
        out << (found.hasMatch() ? found.captured(1) : QStringLiteral("sendrecv"));
    }
    return out;
}

SipAccount testLine() {
    SipAccount line = SipService::newAccountTemplate();
    line.label = QStringLiteral("Ofis");
    line.domain = env("TORVI_TEST_REGISTRAR");
    line.user = env("TORVI_TEST_USER");
    line.password = env("TORVI_TEST_PASSWORD");
    line.transport = Transport::udp;
    return line;
}

} // namespace

class TestSipServicePeers : public QObject {
    Q_OBJECT

    std::unique_ptr<ThrowawayHome> home;
    std::unique_ptr<SipService> service;
    QTemporaryDir work;

    const ActiveCall *callTo(const QString &remoteContains) const {
        for (const ActiveCall &call : service->calls())
            if (call.remote.contains(remoteContains))
                return &call;
        return nullptr;
    }

    // The id of the connected call whose remote text names the user; -1
    // when none connected within the time.
    int waitConnected(const QString &user, int ms = 15000) {
        QElapsedTimer timer;
        timer.start();
        while (timer.elapsed() < ms) {
            const ActiveCall *call = callTo(user);
            if (call && call->isConfirmed())
                return call->id;
            QTest::qWait(20);
        }
        return -1;
    }

private slots:
    void initTestCase() {
        QVERIFY2(!env("TORVI_TEST_REGISTRAR").isEmpty(), "run through with-phone-peers.sh");
        home = std::make_unique<ThrowawayHome>();
        service = std::make_unique<SipService>();
        QCoro::waitFor(service->upsertAccount(testLine()));
        QTRY_VERIFY_WITH_TIMEOUT(service->registered(), 15000);
    }

    // Two calls, one held because the other came: Merge joins them as they
    // are, at once and in one press. Both far ends then hear us and each
    // other, neither is left held, and the service shows both talking.
    void mergeAfterHold_data() {
        QTest::addColumn<bool>("secondIncoming");
        QTest::newRow("two calls out") << false;
        QTest::newRow("a call answered while another talked") << true;
    }
    void mergeAfterHold() {
        QFETCH(bool, secondIncoming);
        const QString mic = makeTone(work.path(), 1000, 30);
        QVERIFY(!mic.isEmpty());
        const int portA = nextPeerPort();
        Baresip phoneA(portA, 440, 0, "ali");
        const int portB = nextPeerPort();
        // What the phones are sent, on their media ports (baresip's own
        // recording of it stops at the first re-INVITE that holds it).
        Capture toA(portA + 2000, portA + 2003);
        Capture toB(portB + 2000, portB + 2003);
        const QString us = "sip:" + env("TORVI_TEST_USER") + "@" + env("TORVI_TEST_REGISTRAR");

        service->makeCall(callee(portA, "ali"));
        const int first = waitConnected("ali");
        QVERIFY(first >= 0);
        std::optional<Baresip> phoneB;
        if (secondIncoming) {
            phoneB.emplace(portB, 700, 0, "veli", us);
            QTRY_VERIFY_WITH_TIMEOUT(callTo("veli") && callTo("veli")->isRingingIn(), 15000);
            service->answer(callTo("veli")->id);
        } else {
            phoneB.emplace(portB, 700, 0, "veli");
            service->makeCall(callee(portB, "veli"));
        }
        const int second = waitConnected("veli");
        QVERIFY(second >= 0);
        QTRY_VERIFY_WITH_TIMEOUT(service->callById(first)->held, 10000);
        QTest::qWait(3000); // a while on hold, as a person would
        QCOMPARE(invitedDirections(phoneA.log()).last(), QStringLiteral("sendonly"));

        service->mergeCalls();
        QCOMPARE(service->lastError(), QString());
        QVERIFY(service->callById(first)->inConference);
        QVERIFY(service->callById(second)->inConference);
        QProcess player;
        playIntoMicrophone(player, mic);
        QTest::qWait(2000); // the re-INVITEs that join the calls
        QVERIFY2(!service->callById(first)->held && !service->callById(second)->held,
                 "the service shows both calls talking");
        QTest::qWait(5000);
        // Still so after five seconds of conference: no late re-INVITE
        // held either call again.
        QVERIFY(!service->callById(first)->held && !service->callById(second)->held);
        QCOMPARE(invitedDirections(phoneA.log()).last(), QStringLiteral("sendrecv"));
        // The second phone sent the INVITE of an incoming call itself: what
        // it was last offered, if anything, is what counts.
        const QStringList atSecond = invitedDirections(phoneB->log());
        QVERIFY(secondIncoming || !atSecond.isEmpty());
        if (!atSecond.isEmpty())
            QCOMPARE(atSecond.last(), QStringLiteral("sendrecv"));

        const qint64 conferenceEnd = QDateTime::currentMSecsSinceEpoch();
        service->hangup(first);
        service->hangup(second);
        QTRY_VERIFY_WITH_TIMEOUT(service->calls().isEmpty(), 10000);
        player.kill();
        player.waitForFinished();
        phoneA.stop();
        phoneB->stop();

        if (!toA.listening() || !toB.listening())
            QSKIP(qPrintable("what the phones heard is not checked, no capture on the loopback: " +
                             toA.logText()));
        const Wav atA = toA.audioTo(conferenceEnd, 5);
        const Wav atB = toB.audioTo(conferenceEnd, 5);
        QVERIFY2(atA.samples.size() > 4 * 8000 && atB.samples.size() > 4 * 8000,
                 "five seconds of audio went to each phone");
        QVERIFY2(hasTone(atA, 700), "the second phone reaches the first");
        QVERIFY2(hasTone(atB, 440), "the first phone reaches the second");
        QVERIFY2(hasTone(atA, 1000), "our microphone reaches the first phone");
        QVERIFY2(hasTone(atB, 1000), "our microphone reaches the second phone");
    }

    // A link (or another process's DIAL) with URI headers and parameters:
    // the INVITE goes to the address alone, over the line's own transport,
    // and carries none of the headers.
    void linkCannotAddHeaders() {
        const int port = nextPeerPort();
        Sipp callee("uas_answer.xml", port);
        service->queueDial(
            QStringLiteral("sip:svc@127.0.0.1:%1;maddr=127.0.0.9;transport=tcp;user=phone"
                           "?Subject=Injected&XEvil=1&Route=%3Csip:127.0.0.9%3E")
                .arg(port));
        QTRY_VERIFY_WITH_TIMEOUT(!callee.received("INVITE").isEmpty(), 10000);
        const QString invite = callee.received("INVITE").first();
        const QString requestLine =
            QRegularExpression("^INVITE [^\\r\\n]*", QRegularExpression::MultilineOption)
                .match(invite)
                .captured(0);
        QCOMPARE(requestLine,
                 QStringLiteral("INVITE sip:svc@127.0.0.1:%1;user=phone SIP/2.0").arg(port));
        QCOMPARE(header(invite, "Subject"), QString());
        QCOMPARE(header(invite, "XEvil"), QString());
        QCOMPARE(header(invite, "Route"), QString());
        QVERIFY(!invite.contains("Injected"));
    }

    // One INVITE whose display name is too long for liblinphone would end
    // the program; with the engine loaded as the program loads it, the
    // caller is refused and the next call rings as ever.
    void callerWithAnEndlessNameIsRefused() {
        QTemporaryDir names;
        QFile csv(names.filePath("names.csv"));
        QVERIFY(csv.open(QIODevice::WriteOnly));
        csv.write("SEQUENTIAL\n" + QByteArray(1010, 'a') + ";\n");
        csv.close();
        Sipp caller(
            "uac_invite_named.xml", nextPeerPort(), {},
            {"-inf", csv.fileName(), "-s", env("TORVI_TEST_USER"), env("TORVI_TEST_REGISTRAR")});
        QVERIFY2(caller.finished(), qPrintable(caller.errors()));
        QVERIFY(caller.messages().contains("SIP/2.0 400 Header Field Too Long"));
        QVERIFY(service->calls().isEmpty());

        const int port = nextPeerPort();
        Baresip phone(port, 440, 0, "veli",
                      "sip:" + env("TORVI_TEST_USER") + "@" + env("TORVI_TEST_REGISTRAR"));
        QTRY_VERIFY_WITH_TIMEOUT(callTo("veli") && callTo("veli")->isRingingIn(), 15000);
    }

    // A case that failed half-way leaves no call to the next one.
    void cleanup() {
        for (const ActiveCall &call : service->calls())
            service->hangup(call.id);
        QTRY_VERIFY_WITH_TIMEOUT(service->calls().isEmpty(), 15000);
    }

    void cleanupTestCase() {
        if (service)
            service->dispose();
        service.reset();
    }
};

QTEST_GUILESS_MAIN(TestSipServicePeers)
#include "tst_sip_service_peers.moc"
