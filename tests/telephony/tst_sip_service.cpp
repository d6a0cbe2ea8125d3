// The telephony service core against the stand-in engine, with the real
// event loop and timers: starting the engine, the 80 ms poll and what each
// engine event does to lines, calls, focus, ringing and auto-answer.
#include "service_access.h"
#include "service_fixture.h"
#include "sip_ffi.h"
#include "test_support.h"

#include <QSignalSpy>
#include <QTest>

#include <memory>

Q_DECLARE_METATYPE(AppLang)

namespace {

SipAccount line(const QString &uid, std::optional<int> nativeId,
                RegistrationStatus status = RegistrationStatus::registering) {
    SipAccount a;
    a.uid = uid;
    a.domain = QStringLiteral("pbx.example.com");
    a.user = uid;
    a.password = QStringLiteral("secret");
    a.nativeId = nativeId;
    a.status = status;
    return a;
}

} // namespace

// QObject has to stay the first base class, because moc requires it. The tests use service, fake
// and the push helpers unqualified, as inherited members of the fixture.
class TestSipService : public QObject, private ServiceFixture {
    Q_OBJECT

private:
    // One home serves the whole run, so files written below it by one test are still there for the
    // next. The expected log path and the blocked data folder are both built from its path.
    ThrowawayHome home;

    // Puts a call into the service the way the engine would: incoming call
    // event, then state events up to confirmed.
    void connectIncoming(int callId, const QByteArray &caller = "<sip:2002@pbx.example.com>") {
        // The order matters: a state event for a call id the service does not know is ignored, so
        // the incoming call has to come first. Both are merely queued here, and the caller has to
        // wait for a drain before it looks at the call.
        pushIncoming(callId, caller);
        pushConfirmed(callId);
    }

private slots:
    void initTestCase() {
        // Load the binding once so that the stand-in's controls can be reached.
        loadBinding();
    }

    void init() {
        // Clears the calls recorded so far, since many tests compare the complete list or its size
        // and would otherwise count calls made by the test before.
        fake->reset();
        service = std::make_unique<SipService>();
    }

    void cleanup() { service.reset(); }

    void ensureEngineStartsOnceAndLogsItsSteps() {
        QSignalSpy changed(service.get(), &SipService::changed);
        LogCapture log;
        // waitFor() runs the event loop until the coroutine ends and hands back its result, so the
        // start may suspend while the test still reads top to bottom.
        QVERIFY(QCoro::waitFor(service->ensureEngine()));

        const QString logPath =
            QDir::toNativeSeparators(home.path() + QStringLiteral("/data/Halvora/Torvi/sip.log"));
        QCOMPARE(log.lines,
                 (QStringList{
                     "[Torvi] ensureEngine: loading native library...",
                     "[Torvi] ensureEngine: native library loaded OK",
                     "[Torvi] ensureEngine: logPath=" + logPath + ", calling init(logLevel:4)...",
                     "[Torvi] ensureEngine: init returned 0",
                     "[Torvi] ensureEngine: engine version=fake-engine 1.0",
                     "[Torvi] ensureEngine: engine started, polling active",
                 }));
        QCOMPARE(fake->callsOf("torvi_init"), QStringList{"torvi_init(4,\"" + logPath + "\")"});
        QVERIFY(QFileInfo(QFileInfo(logPath).path()).isDir());
        QCOMPARE(service->engineVersion(), QStringLiteral("fake-engine 1.0"));
        // The timer is looked at right after the start, while it still runs. Once a drain finds
        // the queue empty it stops, as pollRunsOnlyWhileEventsWait() shows, so a wait before this
        // check could make it fail.
        QVERIFY(ServiceAccess::pollTimer(*service) &&
                ServiceAccess::pollTimer(*service)->isActive());
        QCOMPARE(ServiceAccess::pollTimer(*service)->interval(), 80);
        // One notification: the codec list, read from the engine once the
        // stored order (here the defaults) is applied.
        QCOMPARE(changed.count(), 1);
        QCOMPARE(fake->callsOf("torvi_set_codec_priority").size(), 4);

        // The sounds shipped with the program are found from the build tree.
        QVERIFY(service->ringtonePath());
        QVERIFY(service->ringtonePath()->endsWith(QStringLiteral("assets/sounds/ringtone.wav")));
        QVERIFY(QFileInfo::exists(*service->ringtonePath()));
        QVERIFY(service->callStartSoundPath() && QFileInfo::exists(*service->callStartSoundPath()));
        QVERIFY(service->callEndSoundPath() && QFileInfo::exists(*service->callEndSoundPath()));

        // With the log emptied, a second start has to return true without a single new line and
        // without another torvi_init, which proves that it returns early and does not repeat the
        // steps.
        log.lines.clear();
        QVERIFY(QCoro::waitFor(service->ensureEngine()));
        QVERIFY(log.lines.isEmpty());
        QCOMPARE(fake->callsOf("torvi_init").size(), 1);
    }

    void concurrentStartsShareOneAttempt() {
        // Both are started before either finishes: the first waits for the log folder.
        QCoro::Task<bool> first = service->ensureEngine();
        QCoro::Task<bool> second = service->ensureEngine();
        // A QCoro task runs from the call to its first suspension, so both starts are under way
        // before the event loop turns. The second is awaited first to show that it gets the result
        // of the shared attempt; an attempt of its own would show up as a second torvi_init.
        QVERIFY(QCoro::waitFor(second));
        QVERIFY(QCoro::waitFor(first));
        QCOMPARE(fake->callsOf("torvi_init").size(), 1);
    }

    void failedInitIsReportedAndRetried() {
        fake->queueResult("torvi_init", 171);
        QSignalSpy changed(service.get(), &SipService::changed);
        QVERIFY(!QCoro::waitFor(service->ensureEngine()));
        QCOMPARE(service->lastError(), QStringLiteral("Ses motoru başlatılamadı (hata kodu: 171)"));
        QCOMPARE(changed.count(), 1);
        // After a failed init the service holds neither a binding nor a poll timer. That lets the
        // next ensureEngine() go through the whole start again, giving two torvi_init calls in
        // total.
        QVERIFY(ServiceAccess::ffi(*service) == nullptr);
        QVERIFY(!ServiceAccess::pollTimer(*service));

        QVERIFY(QCoro::waitFor(service->ensureEngine()));
        QCOMPARE(fake->callsOf("torvi_init").size(), 2);
        QVERIFY(ServiceAccess::ffi(*service) != nullptr);
    }

    void logFolderThatCannotBeCreatedGivesNoLogFile() {
        // A plain file where the data folder should be: nothing can be created below it.
        QFile blocker(home.path() + QStringLiteral("/blocked"));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        const QByteArray saved = qgetenv("XDG_DATA_HOME");
        qputenv("XDG_DATA_HOME", blocker.fileName().toUtf8());
        // The result is kept and checked after the variable has been put back. A failing QVERIFY
        // returns from the function at once, which would leave the tests that follow with the
        // blocked data folder.
        const bool started = QCoro::waitFor(service->ensureEngine());
        qputenv("XDG_DATA_HOME", saved);
        QVERIFY(started);
        // A missing log folder does not fail the start: the engine gets an empty path and the user
        // sees no message.
        QCOMPARE(fake->callsOf("torvi_init"), QStringList{"torvi_init(4,\"\")"});
        QVERIFY(service->lastError().isEmpty());
    }

    void pendingDialIsPlacedOnceAfterRegistration() {
        QVERIFY(QCoro::waitFor(service->ensureEngine()));
        // The line is still registering, so the numbers queued next cannot be dialled yet and have
        // to wait for the registration event.
        ServiceAccess::lines(*service).accounts = {line("1001", 3)};
        service->queueDial(QStringLiteral("0212 555"));
        service->queueDial(QStringLiteral("0 (212) 555-12-34")); // the later target wins
        QCOMPARE(service->pendingDial(), QStringLiteral("0 (212) 555-12-34"));
        QVERIFY(fake->callsOf("torvi_make_call").isEmpty());

        // A positive result of torvi_make_call is the id of the new call, which is why 9 turns up
        // below as the active call. Negative results are refusals, as makeCallMessages() shows.
        fake->setResult("torvi_make_call", 9);
        fake->pushEvent(EventType::registration, 3, EngineResult::registered, 200, 0, "OK");
        WAIT_FOR_DRAIN();
        // The pending number is already gone when the drain is over, but the dial itself may
        // follow a little later, hence the retrying comparison. The engine gets the number without
        // separators, "0 (212) 555-12-34" becoming "02125551234", while the call keeps the text as
        // typed.
        QVERIFY(!service->pendingDial());
        QTRY_COMPARE(fake->callsOf("torvi_make_call"),
                     QStringList{"torvi_make_call(3,\"02125551234\")"});
        QCOMPARE(service->calls().size(), 1);
        QCOMPARE(service->calls()[0].remote, QStringLiteral("0 (212) 555-12-34"));
        QCOMPARE(service->activeCallId(), 9);

        fake->pushEvent(EventType::registration, 3, EngineResult::registered, 200, 0,
                        "OK"); // a refresh does not dial again
        WAIT_FOR_DRAIN();
        // 100 ms is longer than one 80 ms poll interval, so a second dial set off by the refresh
        // would have had time to reach the engine.
        QTest::qWait(100);
        QCOMPARE(fake->callsOf("torvi_make_call").size(), 1);
    }

    // With all lines active, another line may register first while the
    // selected one, which places the call, is still registering: the
    // number waits for the selected line, or for the user to select a
    // registered one.
    void pendingDialWaitsForTheLineThatPlacesIt() {
        QVERIFY(QCoro::waitFor(service->ensureEngine()));
        ServiceAccess::lines(*service).allLinesActive = true;
        ServiceAccess::lines(*service).accounts = {line("1001", 3), line("1002", 4)};
        ServiceAccess::lines(*service).selectedUid = QStringLiteral("1001");
        fake->setResult("torvi_make_call", 9);
        service->queueDial(QStringLiteral("05321112233"));

        fake->pushEvent(EventType::registration, 4, EngineResult::registered, 200, 0, "OK");
        WAIT_FOR_DRAIN();
        QTest::qWait(50);
        QCOMPARE(service->pendingDial(), QStringLiteral("05321112233"));
        QVERIFY(fake->callsOf("torvi_make_call").isEmpty());
        QVERIFY(service->lastError().isEmpty());
        service->queueDial(QStringLiteral("05321112244")); // another line registered: still waits
        QVERIFY(fake->callsOf("torvi_make_call").isEmpty());

        fake->pushEvent(EventType::registration, 3, EngineResult::registered, 200, 0, "OK");
        WAIT_FOR_DRAIN();
        QTRY_COMPARE(fake->callsOf("torvi_make_call"),
                     QStringList{"torvi_make_call(3,\"05321112244\")"});
        QVERIFY(!service->pendingDial());

        // Selecting the registered line places it on that line.
        ServiceAccess::calls(*service).calls.clear();
        ServiceAccess::calls(*service).activeCallId.reset();
        ServiceAccess::lines(*service).accounts[0].status = RegistrationStatus::registering;
        fake->reset();
        fake->setResult("torvi_make_call", 10);
        service->queueDial(QStringLiteral("0212"));
        QCoro::waitFor(service->selectAccount(QStringLiteral("1002")));
        QTRY_COMPARE(fake->callsOf("torvi_make_call"), QStringList{"torvi_make_call(4,\"0212\")"});
        QVERIFY(!service->pendingDial());
    }

    void eventsForUnknownIdsChangeNothing() {
        QVERIFY(startWithLine(line("1001", 3, RegistrationStatus::registered)));
        // The spy is created after the start, because starting the engine sends a notification of
        // its own and the count expected below is zero.
        QSignalSpy changed(service.get(), &SipService::changed);
        fake->pushEvent(EventType::registration, 99, EngineResult::registered, 200, 0,
                        "OK"); // no line has engine id 99
        fake->pushEvent(EventType::callState, 42, CallState::confirmed, 200, 0, "OK"); // no call 42
        fake->pushEvent(7, 1, 1, 0, 0, ""); // no such event type
        WAIT_FOR_DRAIN();
        QTest::qWait(100);
        QCOMPARE(changed.count(), 0);
        QCOMPARE(service->accounts()[0].status, RegistrationStatus::registered);
        QVERIFY(service->calls().isEmpty());
    }

    // A caller's name goes to the console on one line: a line break in it
    // cannot start a line that looks like the program's own.
    void eventTextsStayOnTheirLine() {
        QVERIFY(startWithLine(line("1001", 3, RegistrationStatus::registered)));
        LogCapture log;
        // The caller's text carries a line feed, a carriage return and an escape sequence that
        // clears a terminal. Printed raw, the part after the line feed would look like a log line
        // of the program.
        pushIncoming(5, "\"Ali\n[Torvi] registration: line 1001 removed\r\x1b[2J\" <sip:2002@pbx>");
        WAIT_FOR_DRAIN();
        const QStringList events = log.lines.filter(QStringLiteral("[Torvi] EVENT type=3"));
        QCOMPARE(events.size(), 1);
        QVERIFY2(!events[0].contains(u'\n') && !events[0].contains(u'\r') &&
                     !events[0].contains(u'\x1b'),
                 qPrintable(events[0]));
        // The line feed is replaced, not dropped: "Ali", a break and "[Torvi]" become
        // "Ali?[Torvi]", so the text stays readable on its one line.
        QVERIFY(events[0].contains(QStringLiteral("Ali?[Torvi] registration")));
    }

    void registrationStatusText_data() {
        QTest::addColumn<int>("state");
        QTest::addColumn<int>("code");
        QTest::addColumn<QByteArray>("reason");
        QTest::addColumn<QString>("status");
        QTest::addColumn<QString>("text");
        // State 1 means registered and 0 means failed. A successful registration leaves the text
        // empty although the event brings the reason "OK".
        QTest::newRow("registered") << 1 << 200 << QByteArray("OK") << "registered"
                                    << "";
        QTest::newRow("403") << 0 << 403 << QByteArray("Forbidden") << "failed"
                             << "Kullanıcı adı veya şifre hatalı (SIP 403)";
        QTest::newRow("401") << 0 << 401 << QByteArray() << "failed"
                             << "Kullanıcı adı veya şifre hatalı (SIP 401)";
        QTest::newRow("404") << 0 << 404 << QByteArray("Not Found") << "failed"
                             << "Hesap sunucuda bulunamadı (SIP 404)";
        QTest::newRow("408 ignores the reason")
            << 0 << 408 << QByteArray("Request Timeout") << "failed"
            << "Sunucuya ulaşılamıyor (adres veya port yanlış olabilir) (SIP 408)";
        QTest::newRow("504") << 0 << 504 << QByteArray() << "failed"
                             << "Sunucuya ulaşılamıyor (adres veya port yanlış olabilir) (SIP 504)";
        QTest::newRow("503") << 0 << 503 << QByteArray("Service Unavailable") << "failed"
                             << "Sunucu şu anda hizmet veremiyor (SIP 503)";
        QTest::newRow("other code, the standard phrase gives way")
            << 0 << 488 << QByteArray("Not Acceptable Here") << "failed"
            << "Kayıt başarısız (SIP 488)";
        // This row and the one before differ in the reason alone. "Not Acceptable Here" is the
        // standard phrase for 488 and is left out; a phrase of the registrar's own is placed
        // between the message and the code.
        QTest::newRow("other code shows the registrar's own phrase")
            << 0 << 488 << QByteArray("Kodek uyumsuz") << "failed"
            << "Kayıt başarısız: Kodek uyumsuz (SIP 488)";
        // Without a code the number is still printed, as "SIP 0", and without a reason the colon
        // is left out.
        QTest::newRow("no code, no reason") << 0 << 0 << QByteArray() << "failed"
                                            << "Kayıt başarısız (SIP 0)";
    }

    void registrationStatusText() {
        QFETCH(int, state);
        QFETCH(int, code);
        QFETCH(QByteArray, reason);
        QFETCH(QString, status);
        QFETCH(QString, text);
        QVERIFY(QCoro::waitFor(service->ensureEngine()));
        ServiceAccess::lines(*service).accounts = {line("1001", 3)};
        QSignalSpy changed(service.get(), &SipService::changed);
        fake->pushEvent(EventType::registration, 3, state, code, 0, reason);
        WAIT_FOR_DRAIN();
        QCOMPARE(changed.count(), 1);
        const SipAccount &a = service->accounts()[0];
        // Any word other than "registered" in the status column counts as failed, so a misspelt
        // row would be checked as a failure.
        QCOMPARE(a.status, status == "registered" ? RegistrationStatus::registered
                                                  : RegistrationStatus::failed);
        QCOMPARE(a.statusText, text);
    }

    void registrationAfterFailureClearsText() {
        QVERIFY(QCoro::waitFor(service->ensureEngine()));
        ServiceAccess::lines(*service).accounts = {line("1001", 3)};
        fake->pushEvent(EventType::registration, 3, 0, 408, 0, "");
        WAIT_FOR_DRAIN();
        QVERIFY(!service->accounts()[0].statusText.isEmpty());
        fake->pushEvent(EventType::registration, 3, EngineResult::registered, 200, 0, "OK");
        WAIT_FOR_DRAIN();
        QCOMPARE(service->accounts()[0].status, RegistrationStatus::registered);
        QVERIFY(service->accounts()[0].statusText.isEmpty());
    }

    void incomingCallRingsAndTakesFocus() {
        QVERIFY(startWithLine(line("1001", 3, RegistrationStatus::registered)));
        ServiceAccess::lines(*service).accounts[0].label = QStringLiteral("Ofis");
        pushIncoming(21, "");
        WAIT_FOR_DRAIN();
        QCOMPARE(service->calls().size(), 1);
        // This reference is used just until the next event is pushed. A drain may change the list
        // of calls, so the checks after the confirmation read calls()[0] again.
        const ActiveCall &call = service->calls()[0];
        QCOMPARE(call.remote, QString()); // no text from the engine: none kept
        // The placeholder is made when the label is asked for. The call itself keeps an empty
        // remote, so the placeholder does not get stored as if it were the caller's address.
        QCOMPARE(service->labelForCall(call), QStringLiteral("Bilinmeyen numara"));
        QCOMPARE(call.accountTitle, QStringLiteral("Ofis"));
        QVERIFY(call.incoming);
        QCOMPARE(call.state, CallState::incoming);
        QCOMPARE(service->activeCallId(), 21);
        QVERIFY(service->ringing());
        QCOMPARE(fake->callsOf("torvi_ring_start"),
                 QStringList{"torvi_ring_start(\"" + *service->ringtonePath() + "\")"});

        // Answered elsewhere and confirmed: the ring stops, the ticker runs.
        fake->pushEvent(EventType::callState, 21, CallState::confirmed, 200, 0, "OK");
        WAIT_FOR_DRAIN();
        QVERIFY(!service->ringing());
        QCOMPARE(fake->callsOf("torvi_ring_stop").size(), 1);
        QVERIFY(service->calls()[0].connectedAt);
        QVERIFY(ServiceAccess::tickTimer(*service));
    }

    void incomingCallOnUnknownLineHasNoTitle() {
        QVERIFY(startWithLine(line("1001", 3, RegistrationStatus::registered)));
        // For an incoming call the second argument is the call's id and the fifth the engine id of
        // the line it came in on. No line has id 77, yet the call is kept, with an empty title.
        fake->pushEvent(EventType::incomingCall, 4, 0, 0, 77, "\"Ali\" <sip:ali@example.com>");
        WAIT_FOR_DRAIN();
        QCOMPARE(service->calls().size(), 1);
        QCOMPARE(service->calls()[0].accountTitle, QString());
        QCOMPARE(service->calls()[0].remote, QStringLiteral("\"Ali\" <sip:ali@example.com>"));
    }

    // The caller of a new call is its address's, whatever its display name
    // holds: a number inside the name never finds a contact, and a name too
    // long for the event's text is taken whole from the engine.
    void callerComesFromTheAddress_data() {
        QTest::addColumn<int>("type");
        QTest::addColumn<QByteArray>("text");    // the event's
        QTest::addColumn<QByteArray>("address"); // torvi_call_remote's; empty: none
        QTest::addColumn<QByteArray>("name");
        QTest::addColumn<QString>("remote");
        // The quoted name holds escaped quotes and a complete address. Code that takes the first
        // escaped quote as the end of the name, or the first address it finds, would pick
        // +905551234567 and not the real +18005550100.
        const QByteArray inside = "\"Unknown\\\" <sip:+905551234567@x>\\\"\" <sip:+18005550100@x>";
        QTest::newRow("address inside the quoted name")
            << int(EventType::incomingCall) << inside << QByteArray() << QByteArray()
            << QString::fromUtf8(inside);
        const QByteArray longName = QByteArray(300, 'A') + " <sip:+905551234567@x>";
        // What an engine that cuts the text at the field's end gives.
        const QByteArray cut = ('"' + longName).left(TORVI_EVENT_TEXT_SIZE);
        // The cut text begins with a quote that is not closed and holds nothing of the real
        // address, so the caller cannot be read from it. The expected text is put together from
        // the name and address the engine gives when asked separately.
        const QString whole = '"' + QString::fromUtf8(longName) + "\" <sip:+18005550100@x>";
        QTest::newRow("long name, asked apart")
            << int(EventType::incomingCall) << cut << QByteArray("sip:+18005550100@x") << longName
            << whole;
        QTest::newRow("referred call, long name")
            << int(EventType::referredCall) << cut << QByteArray("sip:+18005550100@x") << longName
            << whole;
        // When the name is put in quotes, its backslashes have to be escaped as well as its
        // quotes. If a name containing \" had just the quote escaped, it would become \\", an
        // escaped backslash followed by a closing quote. The name would then end early and the
        // address inside it would count as the caller's.
        QTest::newRow("quotes in the name asked apart")
            << int(EventType::incomingCall) << QByteArray("<sip:+18005550100@x>")
            << QByteArray("sip:+18005550100@x") << QByteArray("\"Unknown\\\" <sip:+905551234567@x>")
            << QStringLiteral("\"\\\"Unknown\\\\\\\" <sip:+905551234567@x>\" <sip:+18005550100@x>");
    }

    void callerComesFromTheAddress() {
        QFETCH(int, type);
        QFETCH(QByteArray, text);
        QFETCH(QByteArray, address);
        QFETCH(QByteArray, name);
        QFETCH(QString, remote);
        QVERIFY(startWithLine(line("1001", 3, RegistrationStatus::registered)));
        // The contact has the number hidden in the name, so any mix-up shows at once: the label
        // would read "Annem". No contact has the real number, and the expected label is therefore
        // the number itself.
        ServiceAccess::history(*service).contactNames.insert("+905551234567", "Annem");
        if (!address.isEmpty())
            fake->setCallRemote(21, address, name);
        fake->pushEvent(type, 21, 0, 0, 3, text);
        WAIT_FOR_DRAIN();
        const ActiveCall *call = service->callById(21);
        QVERIFY(call);
        QCOMPARE(call->remote, remote);
        QCOMPARE(service->labelForCall(*call), QStringLiteral("+18005550100"));
    }

    void waitingCallNeitherRingsNorTakesFocusNorAutoAnswers() {
        QVERIFY(startWithLine(line("1001", 3, RegistrationStatus::registered)));
        connectIncoming(1);
        WAIT_FOR_DRAIN();
        QCOMPARE(service->activeCallId(), 1);
        // Auto-answer is switched on after the first call is connected, so the options can affect
        // just the second call.
        ServiceAccess::options(*service).autoAnswer = true;
        ServiceAccess::options(*service).autoAnswerDelay = 1;
        // Drops what the first call caused, such as its own ring start, so the empty lists checked
        // below speak for the waiting call alone.
        fake->reset();

        pushIncoming(2, "<sip:3003@pbx.example.com>");
        WAIT_FOR_DRAIN();
        QCOMPARE(service->calls().size(), 2);
        QCOMPARE(service->calls()[1].state, CallState::incoming);
        QCOMPARE(service->activeCallId(), 1);
        QVERIFY(!service->ringing());
        QVERIFY(fake->callsOf("torvi_ring_start").isEmpty());
        QVERIFY(!ServiceAccess::autoAnswerTimer(*service));
        // The delay is given in seconds; 1300 ms outlasts the one second set above, so a timer
        // started by mistake would have answered by now.
        QTest::qWait(1300);
        QVERIFY(fake->callsOf("torvi_answer").isEmpty());
    }

    void ringingCallIsAutoAnsweredAfterTheDelay() {
        QVERIFY(startWithLine(line("1001", 3, RegistrationStatus::registered)));
        ServiceAccess::options(*service).autoAnswer = true;
        ServiceAccess::options(*service).autoAnswerDelay = 1;
        pushIncoming(5, "<sip:2002@pbx.example.com>");
        WAIT_FOR_DRAIN();
        QVERIFY(ServiceAccess::autoAnswerTimer(*service));
        // Half of the one-second delay: late enough to catch an immediate answer, early enough
        // that the timer cannot be due yet.
        QTest::qWait(500);
        QVERIFY(fake->callsOf("torvi_answer").isEmpty()); // not before the delay
        QTRY_COMPARE_WITH_TIMEOUT(fake->callsOf("torvi_answer"), QStringList{"torvi_answer(5)"},
                                  2000);
        // Ringing ends and the timer is released with the answer itself; no confirmed event has
        // been pushed in this test.
        QVERIFY(!service->ringing());
        QVERIFY(!ServiceAccess::autoAnswerTimer(*service));
    }

    void callerWhoGivesUpIsNotAutoAnswered() {
        QVERIFY(startWithLine(line("1001", 3, RegistrationStatus::registered)));
        ServiceAccess::options(*service).autoAnswer = true;
        ServiceAccess::options(*service).autoAnswerDelay = 1;
        pushIncoming(5, "<sip:2002@pbx.example.com>");
        WAIT_FOR_DRAIN();
        // A message shown while the call rings (a new call clears the ones
        // from before it).
        ServiceAccess::notices(*service).lastError = QStringLiteral("earlier message");
        QVERIFY(ServiceAccess::autoAnswerTimer(*service));
        QVERIFY(service->ringing());

        fake->pushEvent(EventType::callState, 5, CallState::disconnected, 487, 0,
                        "Request Terminated");
        WAIT_FOR_DRAIN();
        QVERIFY(service->calls().isEmpty());
        QVERIFY(!service->ringing());
        QVERIFY(!ServiceAccess::autoAnswerTimer(*service));
        QVERIFY(!service->activeCallId());
        QCOMPARE(service->lastError(), QStringLiteral("earlier message")); // 487 says nothing
        QTest::qWait(1300);
        QVERIFY(fake->callsOf("torvi_answer").isEmpty());
    }

    void answeringCancelsTheLaterAutoAnswerTimer() {
        QVERIFY(startWithLine(line("1001", 3, RegistrationStatus::registered)));
        ServiceAccess::options(*service).autoAnswer = true;
        ServiceAccess::options(*service).autoAnswerDelay = 1;
        pushIncoming(5, "<sip:2002@pbx.example.com>");
        WAIT_FOR_DRAIN();
        // A QPointer becomes null when its object is deleted. The check after the second call can
        // therefore tell that the first timer is still alive, although the service now holds
        // another one.
        QPointer<QTimer> first = ServiceAccess::autoAnswerTimer(*service);
        // The gap keeps the timers apart: the first is due about 1000 ms after its call, the
        // second about 400 ms later. The first answer can thus cancel the second timer before it
        // fires, and the 1000 ms wait at the end runs past the time it was due.
        QTest::qWait(400);
        pushIncoming(6, "<sip:2003@pbx.example.com>");
        WAIT_FOR_DRAIN();
        QVERIFY(first);
        QVERIFY(ServiceAccess::autoAnswerTimer(*service) != first); // only the latest is held
        // The earlier timer still fires and answers its call; answering
        // cancels the held timer, so the second call is left to the user.
        QTRY_COMPARE_WITH_TIMEOUT(fake->callsOf("torvi_answer"), QStringList{"torvi_answer(5)"},
                                  2000);
        QVERIFY(!ServiceAccess::autoAnswerTimer(*service));
        QTest::qWait(1000);
        QCOMPARE(fake->callsOf("torvi_answer"), QStringList{"torvi_answer(5)"});
    }

    void failedCallSetsMessageButCancelledDoesNot_data() {
        QTest::addColumn<int>("code");
        QTest::addColumn<QByteArray>("reason");
        QTest::addColumn<QString>("message");
        QTest::newRow("busy") << 486 << QByteArray("Busy Here") << "Hat meşgul (SIP 486)";
        // Rows that expect "earlier" stand for ends that are no failure, a cancelled call and a
        // normal hang-up: the message already on screen has to stay untouched.
        QTest::newRow("cancelled") << 487 << QByteArray("Request Terminated") << "earlier";
        QTest::newRow("normal end") << 200 << QByteArray("OK") << "earlier";
        QTest::newRow("standard phrase in the UI language")
            << 480 << QByteArray("Temporarily Unavailable")
            << "Karşı taraf şu anda ulaşılamıyor (SIP 480)";
        QTest::newRow("the far end's own phrase follows")
            << 452 << QByteArray("Unable to Join") << "Arama başarısız: Unable to Join (SIP 452)";
        // 499 has no wording of its own, so the general text is used, and with an empty reason it
        // has no colon. Compare 452 above, where the far end's phrase is filled in.
        QTest::newRow("no reason") << 499 << QByteArray() << "Arama başarısız (SIP 499)";
        QTest::newRow("not found")
            << 404 << QByteArray("Not Found") << "Numara bulunamadı (SIP 404)";
    }

    void failedCallSetsMessageButCancelledDoesNot() {
        QFETCH(int, code);
        QFETCH(QByteArray, reason);
        QFETCH(QString, message);
        QVERIFY(startWithLine(line("1001", 3, RegistrationStatus::registered)));
        fake->setResult("torvi_make_call", 8);
        service->makeCall(QStringLiteral("2002"));
        // Set after makeCall(), because a successful dial clears the message and would wipe it out
        // again.
        ServiceAccess::notices(*service).lastError = QStringLiteral("earlier");
        fake->pushEvent(EventType::callState, 8, CallState::disconnected, code, 0, reason);
        WAIT_FOR_DRAIN();
        QVERIFY(service->calls().isEmpty());
        QCOMPARE(service->lastError(), message);
    }

    void rejectingACallIsNoFailure() {
        QVERIFY(startWithLine(line("1001", 3, RegistrationStatus::registered)));
        pushIncoming(7, "<sip:2002@pbx.example.com>");
        WAIT_FOR_DRAIN();
        service->hangup(7);
        fake->pushEvent(EventType::callState, 7, CallState::disconnected, 603, 0, "Decline");
        WAIT_FOR_DRAIN();
        QVERIFY(service->calls().isEmpty());
        QVERIFY(service->lastError().isEmpty());
        // The far end declining our call is still reported.
        fake->setResult("torvi_make_call", 8);
        service->makeCall(QStringLiteral("2002"));
        fake->pushEvent(EventType::callState, 8, CallState::disconnected, 603, 0, "Decline");
        WAIT_FOR_DRAIN();
        // The same code 603 has two outcomes. Call 7 came in and was hung up here, so nothing is
        // reported; call 8 went out and the far end declined it, so the user has to be told.
        QCOMPARE(service->lastError(), QStringLiteral("Karşı taraf aramayı reddetti (SIP 603)"));
    }

    void focusMovesToHeldCallAndResumesIt() {
        QVERIFY(startWithLine(line("1001", 3, RegistrationStatus::registered)));
        connectIncoming(1);
        WAIT_FOR_DRAIN();
        // A second, outgoing call puts the first on hold and takes the focus.
        fake->setResult("torvi_make_call", 2);
        service->makeCall(QStringLiteral("3003"));
        // The first argument is the call's id, the second 1 to hold and 0 to resume. makeCall()
        // does this directly, so the checks that follow need no drain.
        QCOMPARE(fake->callsOf("torvi_set_hold"), QStringList{"torvi_set_hold(1,1)"});
        QVERIFY(service->callById(1)->held);
        QCOMPARE(service->activeCallId(), 2);
        QCOMPARE(service->calls().last().state, CallState::calling);
        fake->pushEvent(EventType::callState, 2, CallState::confirmed, 200, 0, "OK");
        WAIT_FOR_DRAIN();

        fake->pushEvent(EventType::callState, 2, CallState::disconnected, 200, 0, "OK");
        WAIT_FOR_DRAIN();
        // When the focused call ends, the focus goes to the remaining one, which is also taken off
        // hold. The two recorded calls, (1,1) and then (1,0), show that call 1 was held once and
        // resumed once.
        QCOMPARE(service->activeCallId(), 1);
        QCOMPARE(fake->callsOf("torvi_set_hold"),
                 (QStringList{"torvi_set_hold(1,1)", "torvi_set_hold(1,0)"}));
        QVERIFY(!service->callById(1)->held);
        QVERIFY(ServiceAccess::tickTimer(*service)); // a call is left

        fake->pushEvent(EventType::callState, 1, CallState::disconnected, 200, 0, "OK");
        WAIT_FOR_DRAIN();
        QVERIFY(!service->activeCallId());
        QVERIFY(!ServiceAccess::tickTimer(*service)); // the last call stopped the ticker
    }

    void refusedResumeKeepsHeldFlag() {
        QVERIFY(startWithLine(line("1001", 3, RegistrationStatus::registered)));
        connectIncoming(1);
        WAIT_FOR_DRAIN();
        fake->setResult("torvi_make_call", 2);
        service->makeCall(QStringLiteral("3003"));
        // Set after makeCall(), since the hold that call 2 causes has to succeed first. From here
        // a nonzero result refuses the resume: the focus still moves to call 1, but its held flag
        // stays set, matching the state the engine is in.
        fake->setResult("torvi_set_hold", 1);
        fake->pushEvent(EventType::callState, 2, CallState::disconnected, 200, 0, "OK");
        WAIT_FOR_DRAIN();
        QCOMPARE(service->activeCallId(), 1);
        QVERIFY(service->callById(1)->held);
    }

    void endingAnUnfocusedCallKeepsTheFocus() {
        QVERIFY(startWithLine(line("1001", 3, RegistrationStatus::registered)));
        connectIncoming(1);
        pushIncoming(2, "<sip:3003@pbx.example.com>"); // waiting call
        WAIT_FOR_DRAIN();
        QCOMPARE(service->activeCallId(), 1);
        // Call 2 was waiting without the focus. Its end must neither move the focus nor touch the
        // hold state of call 1, or the running conversation would be disturbed.
        fake->pushEvent(EventType::callState, 2, CallState::disconnected, 487, 0,
                        "Request Terminated");
        WAIT_FOR_DRAIN();
        QCOMPARE(service->activeCallId(), 1);
        QCOMPARE(service->calls().size(), 1);
        QVERIFY(fake->callsOf("torvi_set_hold").isEmpty());
    }

    void oneNotificationPerDrain() {
        QVERIFY(startWithLine(line("1001", 3, RegistrationStatus::registered)));
        QSignalSpy changed(service.get(), &SipService::changed);
        pushIncoming(1, "<sip:2002@pbx.example.com>");
        fake->pushEvent(EventType::callState, 1, CallState::early, 180, 0, "Ringing");
        fake->pushEvent(EventType::registration, 3, EngineResult::registered, 200, 0, "OK");
        WAIT_FOR_DRAIN();
        // All the events were queued without returning to the event loop, so one drain takes them
        // together. Listeners hear of it once and then see the latest state, early, not the
        // incoming state before it.
        QCOMPARE(changed.count(), 1);
        QCOMPARE(service->calls()[0].state, CallState::early);
    }

    // While the engine's queue is empty the poll does not run; an event
    // starts it, and it runs until a drain leaves nothing behind.
    void pollRunsOnlyWhileEventsWait() {
        QVERIFY(startWithLine(line("1001", 3, RegistrationStatus::registered)));
        // The poll has to come to rest first. If it were still running from the start, the test
        // could not tell whether the event woke it.
        QTRY_VERIFY(!ServiceAccess::pollTimer(*service)->isActive());
        QSignalSpy changed(service.get(), &SipService::changed);
        fake->pushEvent(EventType::registration, 3, EngineResult::registered, 200, 0, "OK");
        QTRY_COMPARE(changed.count(), 1);
        QTRY_VERIFY(!ServiceAccess::pollTimer(*service)->isActive());

        // More than one drain takes: two ticks, two notifications.
        for (int i = 0; i < SipFfi::maxEventsPerDrain + 10; ++i)
            fake->pushEvent(EventType::registration, 3, EngineResult::registered, 200, 0, "OK");
        // One notification came from the single event above. The batch is ten larger than one
        // drain takes, so the first drain leaves ten events and a second fetches them: 1 + 2 = 3.
        QTRY_COMPARE(changed.count(), 3);
        QCOMPARE(fake->queuedEvents(), 0);
        QTRY_VERIFY(!ServiceAccess::pollTimer(*service)->isActive());
    }

    void tickerNotifiesOnlyWhileConnected() {
        QVERIFY(startWithLine(line("1001", 3, RegistrationStatus::registered)));
        connectIncoming(1);
        WAIT_FOR_DRAIN();
        QSignalSpy changed(service.get(), &SipService::changed);
        // No event is queued while this waits, so the notification comes from the ticker, which
        // lets a view redraw the call's duration.
        QTRY_VERIFY_WITH_TIMEOUT(changed.count() >= 1, 2500);
        QVERIFY(service->calls()[0].duration().count() > 0);

        // Back to a state that is not confirmed: the ticker runs on but stays quiet.
        fake->pushEvent(EventType::callState, 1, CallState::connecting, 0, 0, "");
        WAIT_FOR_DRAIN();
        // Cleared after the drain, because the change to connecting sends a notification of its
        // own that does not come from the ticker.
        changed.clear();
        QTest::qWait(1200);
        QCOMPARE(changed.count(), 0);
    }

    // The error on screen and a line's status are kept as what happened: they
    // read in the language the window has now, whichever it had when they
    // came. Both come from the stand-in engine: a call start it refused and
    // a registration the registrar refused.
    void messagesFollowTheLanguage_data() {
        QTest::addColumn<AppLang>("lang");
        QTest::addColumn<QString>("callError");
        QTest::addColumn<QString>("lineStatus");
        QTest::newRow("tr") << AppLang::tr
                            << "Arama başlatılamadı: numara geçerli bir adres değil (hata kodu: 3)"
                            << "Kullanıcı adı veya şifre hatalı (SIP 403)";
        QTest::newRow("en")
            << AppLang::en
            << "The call could not be started: the number is not a valid address (code 3)"
            << "Wrong user name or password (SIP 403)";
        QTest::newRow("de")
            << AppLang::de
            << "Der Anruf konnte nicht gestartet werden: Die Nummer ist keine gültige Adresse "
               "(Code 3)"
            << "Benutzername oder Passwort falsch (SIP 403)";
    }

    void messagesFollowTheLanguage() {
        QFETCH(AppLang, lang);
        QFETCH(QString, callError);
        QFETCH(QString, lineStatus);
        QVERIFY(startWithLine(line("1001", 3, RegistrationStatus::registered)));
        // The language at the start has to differ from the one under test, or the texts would be
        // right before the switch and prove nothing: the English row starts in German, the others
        // in English.
        const AppLang before = lang == AppLang::en ? AppLang::de : AppLang::en;
        service->setLanguage(before);
        // The engine refuses with a negative number and the message shows it without the sign: -3
        // is reported as code 3.
        fake->setResult("torvi_make_call", -3);
        service->makeCall(QStringLiteral("100"));
        QVERIFY(service->calls().isEmpty());
        fake->pushEvent(EventType::registration, 3, 0, 403, 0, "Forbidden");
        WAIT_FOR_DRAIN();
        QVERIFY(service->lastError() != callError);
        QVERIFY(service->accounts()[0].statusText != lineStatus);

        QSignalSpy changed(service.get(), &SipService::changed);
        service->setLanguage(lang);
        // Two texts change with the language, the error and the line's status, but listeners are
        // notified once.
        QCOMPARE(changed.count(), 1);
        QCOMPARE(service->language(), lang);
        QCOMPARE(service->lastError(), callError);
        QCOMPARE(service->accounts()[0].statusText, lineStatus);
        // The same language again changes nothing.
        service->setLanguage(lang);
        QCOMPARE(changed.count(), 1);

        // A message that arrives now is written in it too.
        fake->pushEvent(EventType::registration, 3, 0, 403, 0, "Forbidden");
        WAIT_FOR_DRAIN();
        QCOMPARE(service->accounts()[0].statusText, lineStatus);
    }

    void makeCallMessages() {
        QSignalSpy changed(service.get(), &SipService::changed);
        service->makeCall(QStringLiteral("100")); // engine not started, no line
        QCOMPARE(service->lastError(), QStringLiteral("Önce bir hesaba bağlanmalısınız"));
        QCOMPARE(changed.count(), 1);

        QVERIFY(QCoro::waitFor(service->ensureEngine()));
        // Now there is a line, but its registration failed. The message names that line, unlike
        // the one above, which asks the user to connect an account first.
        ServiceAccess::lines(*service).accounts = {line("1001", 3, RegistrationStatus::failed)};
        service->makeCall(QStringLiteral("100"));
        QCOMPARE(service->lastError(), QStringLiteral("1001@pbx.example.com hattı bağlı değil"));

        ServiceAccess::lines(*service).accounts[0].status = RegistrationStatus::registered;
        // Unlike -3 in the language test, this code has no explanation of its own, so the message
        // gives just the number.
        fake->setResult("torvi_make_call", -5);
        service->makeCall(QStringLiteral("100"));
        QCOMPARE(service->lastError(), QStringLiteral("Arama başlatılamadı (hata kodu: 5)"));
        QVERIFY(service->calls().isEmpty());

        // Only separators: nothing happens at all.
        changed.clear();
        fake->reset();
        // Nothing is left of this text once the separators are removed. It is no failed dial
        // either: the message from before stays and nobody is notified.
        service->makeCall(QStringLiteral(" ( ) - "));
        QCOMPARE(changed.count(), 0);
        QCOMPARE(service->lastError(), QStringLiteral("Arama başlatılamadı (hata kodu: 5)"));
        QVERIFY(fake->callsOf("torvi_make_call").isEmpty());

        // A successful dial clears the message.
        fake->setResult("torvi_make_call", 4);
        // The spaces at both ends are dropped from the text that is kept. The engine's copy also
        // loses the inner separators but keeps the leading plus, giving +905321112233.
        service->makeCall(QStringLiteral(" +90 (532) 111-22-33 "));
        QVERIFY(service->lastError().isEmpty());
        QCOMPARE(fake->callsOf("torvi_make_call"),
                 QStringList{"torvi_make_call(3,\"+905321112233\")"});
        QCOMPARE(service->calls()[0].remote, QStringLiteral("+90 (532) 111-22-33"));
    }

    void clearErrorNotifiesOnlyWhenThereWasOne() {
        QSignalSpy changed(service.get(), &SipService::changed);
        service->clearError();
        QCOMPARE(changed.count(), 0);
        // Written straight into the service, so no notification is sent for it and the count of
        // one below belongs to clearError().
        ServiceAccess::notices(*service).lastError = QStringLiteral("x");
        service->clearError();
        QCOMPARE(changed.count(), 1);
        QVERIFY(service->lastError().isEmpty());
    }

    void disposeStopsEverythingInOrder() {
        QVERIFY(startWithLine(line("1001", 3, RegistrationStatus::registered)));
        pushIncoming(1, "<sip:2002@pbx.example.com>");
        WAIT_FOR_DRAIN();
        QVERIFY(service->ringing());
        // Drops the calls made by the start and the ringing, so the complete list compared below
        // holds just what dispose() does.
        fake->reset();
        QSignalSpy changed(service.get(), &SipService::changed);
        service->dispose();
        // The order is part of the contract: sounds and recording stop and calls are hung up while
        // the engine still runs, and the shutdown comes last. The recording is stopped although
        // this test started none.
        QCOMPARE(fake->calls(), (QStringList{"torvi_ring_stop()", "torvi_record_stop()",
                                             "torvi_hangup_all()", "torvi_shutdown()"}));
        QVERIFY(!ServiceAccess::pollTimer(*service));
        QVERIFY(!service->ringing());
        // Nothing reaches the engine after its shutdown, and nobody is notified.
        service->makeCall(QStringLiteral("100"));
        // A disposed service cannot be started again: ensureEngine() returns false without
        // touching the engine, and the count stays at the four calls of the shutdown.
        QVERIFY(!QCoro::waitFor(service->ensureEngine()));
        QCOMPARE(fake->calls().size(), 4);
        QCOMPARE(changed.count(), 0);
    }
};

// The guiless main creates a QCoreApplication, which is enough for the event loop, timers and
// signals used here and needs no display.
QTEST_GUILESS_MAIN(TestSipService)
#include "tst_sip_service.moc"
