// What the line's server tells besides calls, against the stand-in engine:
// the voicemail waiting on a line and its dialling, and the watched
// colleagues' lines with the pick-up of a call ringing there.
#include "service_access.h"
#include "service_fixture.h"
#include "test_support.h"

#include <QTest>

#include <memory>

class TestSipServiceWatch : public QObject, private ServiceFixture {
    Q_OBJECT

private:
    std::unique_ptr<ThrowawayHome> home;

    // Saves a new contact and finds its id by searching for the name, so names must differ within
    // a test: the first match is returned. The result is -1 if no contact matches or the match has
    // no id.
    qint64 addContact(const QString &name, const QString &number, bool watch) {
        Contact contact{std::nullopt, name, number, {}};
        contact.watch = watch;
        QCoro::waitFor(service->upsertContact(contact));
        for (const Contact &c : service->contacts())
            if (c.name == name)
                return c.id.value_or(-1);
        return -1;
    }

    // `watch` is the engine's number for a watch. The wait is part of the helper because the
    // status changes only once the queued event has been handled.
    void lineStatus(int watch, LineActivity activity, const QByteArray &caller = {}) {
        fake->pushEvent(EventType::lineStatus, watch, int(activity), 0, lineId, caller);
        WAIT_FOR_DRAIN();
    }

private slots:
    void initTestCase() { loadBinding(); }

    // The number and the code are set before the line starts. The reset comes last, so that calls
    // made while starting and opening the history are not counted in the tests.
    void init() {
        home = std::make_unique<ThrowawayHome>();
        SipAccount line = standardLine();
        line.voicemailNumber = "*97";
        line.pickupCode = "**";
        QVERIFY(startWithLine(line));
        QCoro::waitFor(service->openHistory());
        fake->reset();
    }

    // Same order as in the start, reversed: the service ends before the home it was started in.
    void cleanup() {
        service.reset();
        home.reset();
    }

    // Summaries of the line's voicemail: the counts on the line, the
    // server's address for the voicemail action when it lies in the line's
    // domain, else the number the user set (nothing without one).
    void voicemailOnTheLine_data() {
        QTest::addColumn<int>("fresh");
        QTest::addColumn<int>("old");
        QTest::addColumn<QByteArray>("address");
        QTest::addColumn<QString>("number"); // the user's voicemail number
        QTest::addColumn<QStringList>("dialled");
        const QString own = "torvi_make_call(3,\"*97\")";
        QTest::newRow("new and old, with the server's address")
            << 2 << 8 << QByteArray("sip:*98-box@pbx.example.com") << "*97"
            << QStringList{"torvi_make_call(3,\"sip:*98-box@pbx.example.com\")"};
        QTest::newRow("the line's domain, other case and a port")
            << 1 << 0 << QByteArray("sips:*98@PBX.example.com:5061;transport=tls") << ""
            << QStringList{"torvi_make_call(3,\"sips:*98@PBX.example.com:5061\")"};
        QTest::newRow("none waiting, no address: the user's number")
            << 0 << 8 << QByteArray() << "*97" << QStringList{own};
        QTest::newRow("waiting, number not given")
            << -1 << 0 << QByteArray("") << "*97" << QStringList{own};
        QTest::newRow("another domain: the user's number")
            << 42 << 0 << QByteArray("sip:premium-line@198.51.100.7") << "*97" << QStringList{own};
        QTest::newRow("another domain, no number of the user")
            << 42 << 0 << QByteArray("sip:premium-line@198.51.100.7") << "" << QStringList{};
        QTest::newRow("a look-alike domain")
            << 42 << 0 << QByteArray("sip:premium-line@pbx.example.com.example.net") << "*97"
            << QStringList{own};
        QTest::newRow("the line's domain as the user part")
            << 42 << 0 << QByteArray("sip:pbx.example.com@example.net") << "*97"
            << QStringList{own};
        QTest::newRow("the line's domain in a parameter")
            << 42 << 0 << QByteArray("sip:premium-line@example.net;x=@pbx.example.com") << "*97"
            << QStringList{own};
        QTest::newRow("not a SIP address")
            << 42 << 0 << QByteArray("tel:+900555123@pbx.example.com") << "*97" << QStringList{own};
    }

    void voicemailOnTheLine() {
        QFETCH(int, fresh);
        QFETCH(int, old);
        QFETCH(QByteArray, address);
        QFETCH(QString, number);
        QFETCH(QStringList, dialled);
        ServiceAccess::lines(*service).accounts[0].voicemailNumber = number;
        fake->pushEvent(EventType::voicemail, lineId, fresh, old, lineId, address);
        fake->pushEvent(EventType::voicemail, lineId + 7, 9, 9, lineId + 7, ""); // not our line
        WAIT_FOR_DRAIN();
        const SipAccount &line = service->accounts()[0];
        QCOMPARE(line.voicemailNew, std::optional<int>(fresh));
        QCOMPARE(line.voicemailOld, old);
        service->callVoicemail();
        QCOMPARE(fake->callsOf("torvi_make_call"), dialled);
    }

    // A server that counts below zero has no old messages for the line.
    void negativeOldCountIsNone() {
        fake->pushEvent(EventType::voicemail, lineId, 3, -4, lineId, "");
        WAIT_FOR_DRAIN();
        QCOMPARE(service->accounts()[0].voicemailNew, std::optional<int>(3));
        QCOMPARE(service->accounts()[0].voicemailOld, 0);
    }

    void voicemailWithoutAnyAddress() {
        ServiceAccess::lines(*service).accounts[0].voicemailNumber.clear();
        service->callVoicemail();
        service->callVoicemail(service->accounts()[0].uid);
        QVERIFY(fake->callsOf("torvi_make_call").isEmpty());
    }

    // Watched contacts with a number are watched through the line; their
    // status follows the engine's events; clearing the mark, deleting the
    // contact or losing the line ends the watch.
    void watchedColleagues() {
        addContact("Ayşe", "+90 532 111 22 33", true);
        const qint64 ali = addContact("Ali", "2002", true);
        addContact("Veli", "2003", false);
        addContact("Boş", "", true); // no number: nothing to watch
        QCOMPARE(
            fake->callsOf("torvi_watch_line"),
            (QStringList{"torvi_watch_line(3,\"+905321112233\")", "torvi_watch_line(3,\"2002\")"}));
        QCOMPARE(service->lineStatusOf("2002").activity, LineActivity::unknown);

        lineStatus(1, LineActivity::ringing, "sip:5555@pbx");
        QCOMPARE(service->lineStatusOf("2002"),
                 (LineStatus{LineActivity::ringing, "sip:5555@pbx"}));
        QCOMPARE(service->lineStatusOf("+90 532 111 22 33").activity, LineActivity::unknown);
        lineStatus(0, LineActivity::busy);
        QCOMPARE(service->lineStatusOf("+905321112233").activity, LineActivity::busy);
        lineStatus(9, LineActivity::busy); // no such watch
        // A state this version does not know: nothing is claimed about the line.
        fake->pushEvent(EventType::lineStatus, 0, int(LineActivity::busy) + 1, 0, lineId, "");
        WAIT_FOR_DRAIN();
        QCOMPARE(service->lineStatusOf("+905321112233").activity, LineActivity::unknown);
        QCOMPARE(service->lineStatusOf("2003").activity, LineActivity::unknown);

        service->pickUp("2002");
        QCOMPARE(fake->callsOf("torvi_make_call"), QStringList{"torvi_make_call(3,\"**2002\")"});

        Contact unmarked{ali, "Ali", "2002", {}};
        QCoro::waitFor(service->upsertContact(unmarked));
        QCOMPARE(fake->callsOf("torvi_unwatch_line"), QStringList{"torvi_unwatch_line(1)"});
        QCOMPARE(service->lineStatusOf("2002").activity, LineActivity::unknown);

        service->unregisterAccount(ServiceAccess::lines(*service).accounts[0]);
        QCOMPARE(fake->callsOf("torvi_unwatch_line").size(), 2);
        QCOMPARE(service->lineStatusOf("+905321112233").activity, LineActivity::unknown);
    }

    void noPickUpWithoutACode() {
        ServiceAccess::lines(*service).accounts[0].pickupCode.clear();
        service->pickUp("2002");
        QVERIFY(fake->callsOf("torvi_make_call").isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestSipServiceWatch)
#include "tst_sip_service_watch.moc"
