// The real engine against real peers, driven only through its C interface:
// kamailio as registrar, sipp as callee and caller, PulseAudio null sinks as
// the sound devices (all started by with-peers.sh on 127.0.0.1).
#include "engine_peers.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <cstring>
#include <functional>
#include <optional>
#include <type_traits>

using namespace peers;

namespace {

// The slowest export seen in this run, printed at the end (and written to
// TORVI_EXPORT_LATENCY_FILE for the benchmark).
double slowestExportMs = 0;
// The label is the source text of the slowest call, as the ABI macro passes it. It is written
// together with slowestExportMs and only in note(), so name and time belong to the same call.
QByteArray slowestExport;

void note(const char *what, double ms) {
    // Starting and stopping the engine are measured on their own.
    if (qstrncmp(what, "torvi_init", 10) == 0)
        return;
    // The comparison is strict, so of two equally slow calls the earlier one keeps its place.
    if (ms > slowestExportMs) {
        slowestExportMs = ms;
        slowestExport = what;
    }
}

// Runs f exactly once, hands the time it took to note() and gives f's result back, so a timed call
// can stand wherever the plain call could. The clock counts nanoseconds; dividing by 1e6 turns
// 2,500,000 ns into 2.5 ms.
template <class F> auto timed(const char *what, F f) {
    QElapsedTimer timer;
    timer.start();
    // An export without a result cannot be stored in a variable, so the void case has its own
    // branch. With "if constexpr" the branch that does not fit F is dropped at compile time; a
    // plain "if" would not compile for a void f.
    if constexpr (std::is_void_v<decltype(f())>) {
        f();
        note(what, double(timer.nsecsElapsed()) / 1e6);
    } else {
        // The result is held in a variable so that the clock is read after the call has ended and
        // before the value is returned.
        auto result = f();
        note(what, double(timer.nsecsElapsed()) / 1e6);
        return result;
    }
}
// #call turns the argument into the label as it is written in the source:
// env("TORVI_TEST_PASSWORD") shows up as that expression and not as its value. The lambda captures
// by reference, so out parameters such as &capture and local arrays are filled as in a plain call.
// Commas inside the call's own parentheses do not split the macro argument.
#define ABI(call) timed(#call, [&] { return call; })

// The sink inputs (streams being played) on the named PulseAudio sink.
int streamsOn(const QString &sinkName) {
    // Two queries are needed because a sink input names its sink by index and not by name. If the
    // sinks list has "3, torvi_ring" and the inputs list has "17, 3", streamsOn("torvi_ring")
    // finds index 3 first and then counts one stream. For a sink that does not exist the index
    // stays empty, no input row matches and the result is 0.
    QProcess sinks;
    sinks.start("pactl", {"list", "short", "sinks"});
    sinks.waitForFinished();
    QString index;
    for (const QString &line : QString::fromUtf8(sinks.readAllStandardOutput()).split('\n')) {
        const QStringList cols = line.split('\t');
        // The output ends with a newline, so the last piece of the split is empty and has a single
        // column. The size check keeps cols[1] within range there, and also when pactl printed
        // nothing.
        if (cols.size() > 1 && cols[1] == sinkName)
            index = cols[0];
    }
    QProcess inputs;
    inputs.start("pactl", {"list", "short", "sink-inputs"});
    inputs.waitForFinished();
    int count = 0;
    for (const QString &line : QString::fromUtf8(inputs.readAllStandardOutput()).split('\n')) {
        const QStringList cols = line.split('\t');
        if (cols.size() > 1 && cols[1] == index)
            ++count;
    }
    return count;
}

// The loudest sample of a 16-bit PCM WAV file; -1 when it cannot be read.
int wavPeak(const QString &path) {
    // Finds the first "data" chunk and walks over everything behind it as samples. The chunk's
    // length field is skipped and not used, and the channels are not told apart: the peak is taken
    // over all of them.
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray bytes = file.readAll();
    const int data = int(bytes.indexOf("data"));
    if (data < 0)
        return -1;
    int peak = 0;
    // The samples start 8 bytes after the "data" mark: 4 for the mark itself and 4 for the length.
    // Testing i + 1 leaves out a single byte at the end of a file that was cut in the middle of a
    // sample.
    for (int i = data + 8; i + 1 < bytes.size(); i += 2) {
        // WAV samples are little-endian and signed. The bytes 18 FC (hex) make FC18, which as a
        // qint16 is -1000 and so counts as a level of 1000. Without the quint8 casts a byte of 80
        // hex or more could be sign-extended and spoil the other half.
        const qint16 sample = qint16(quint8(bytes[i]) | (quint8(bytes[i + 1]) << 8));
        // The sample is widened to int before abs(), because 32768, the level of the lowest sample
        // -32768, does not fit in 16 bits.
        peak = std::max(peak, std::abs(int(sample)));
    }
    return peak;
}

// The name of the sink that a stream (sink input) plays on; empty when the
// stream is gone.
QString sinkOfStream(const QString &stream) {
    // Goes the opposite way to streamsOn(): from the stream's index to its sink's index, then from
    // that to the sink's name. The stream has to be playing still when the first query runs; if it
    // has ended, sinkIndex stays empty and no sink row matches it.
    QProcess inputs;
    inputs.start("pactl", {"list", "short", "sink-inputs"});
    inputs.waitForFinished();
    QString sinkIndex;
    for (const QString &line : QString::fromUtf8(inputs.readAllStandardOutput()).split('\n')) {
        const QStringList cols = line.split('\t');
        if (cols.size() > 1 && cols[0] == stream)
            sinkIndex = cols[1];
    }
    QProcess sinks;
    sinks.start("pactl", {"list", "short", "sinks"});
    sinks.waitForFinished();
    for (const QString &line : QString::fromUtf8(sinks.readAllStandardOutput()).split('\n')) {
        const QStringList cols = line.split('\t');
        if (cols.size() > 1 && cols[0] == sinkIndex)
            return cols[1];
    }
    return {};
}

// The names of the sinks that the streams being played are on, sorted.
QStringList sinksOfStreams() {
    QProcess inputs;
    inputs.start("pactl", {"list", "short", "sink-inputs"});
    inputs.waitForFinished();
    QStringList out;
    for (const QString &line : QString::fromUtf8(inputs.readAllStandardOutput()).split('\n')) {
        const QStringList cols = line.split('\t');
        if (cols.size() > 1)
            out << sinkOfStream(cols[0]);
    }
    out.sort();
    return out;
}

// The names of the sources that the streams being recorded by this process
// are on, sorted (other programs' recordings are left out).
QStringList sourcesOfOwnStreams() {
    QProcess sources;
    sources.start("pactl", {"list", "short", "sources"});
    sources.waitForFinished();
    QMap<QString, QString> names;
    for (const QString &line : QString::fromUtf8(sources.readAllStandardOutput()).split('\n')) {
        const QStringList cols = line.split('\t');
        if (cols.size() > 1)
            names[cols[0]] = cols[1];
    }
    QProcess outputs;
    outputs.start("pactl", {"list", "source-outputs"});
    outputs.waitForFinished();
    QStringList out;
    QString source;
    const QString pid = QString::number(QCoreApplication::applicationPid());
    for (const QString &line : QString::fromUtf8(outputs.readAllStandardOutput()).split('\n')) {
        const QString trimmed = line.trimmed();
        if (trimmed.startsWith("Source Output #"))
            source.clear();
        else if (trimmed.startsWith("Source: "))
            source = names.value(trimmed.mid(8));
        else if (trimmed == "application.process.id = \"" + pid + "\"")
            out << source;
    }
    out.sort();
    return out;
}

// The media.role of each stream that this process plays (sink inputs) or
// records (source outputs), "-" for a stream without one, sorted.
QStringList rolesOfOwnStreams() {
    QStringList out;
    const QString pid = QString::number(QCoreApplication::applicationPid());
    for (const char *kind : {"sink-inputs", "source-outputs"}) {
        QProcess list;
        list.start("pactl", {"list", kind});
        if (!list.waitForFinished(5000))
            continue;
        // One block per stream, each property on a line of its own.
        bool ours = false;
        QString role;
        auto flush = [&] {
            if (ours)
                out << (role.isEmpty() ? QStringLiteral("-") : role);
            ours = false;
            role.clear();
        };
        static const QRegularExpression roleLine("^media\\.role = \"([^\"]*)\"$");
        for (const QString &line : QString::fromUtf8(list.readAllStandardOutput()).split('\n')) {
            const QString trimmed = line.trimmed();
            if (trimmed.startsWith("Sink Input #") || trimmed.startsWith("Source Output #"))
                flush();
            else if (trimmed == "application.process.id = \"" + pid + "\"")
                ours = true;
            else if (const auto match = roleLine.match(trimmed); match.hasMatch())
                role = match.captured(1);
        }
        flush();
    }
    out.sort();
    return out;
}

// Loads a PulseAudio module; its index, or -1.
int loadModule(const QStringList &args) {
    // pactl prints the new module's index on standard output. When loading fails there is no
    // number there, toInt() clears ok, and -1 is returned, which keeps a failure apart from a
    // module whose index is 0.
    QProcess pactl;
    pactl.start("pactl", QStringList{"load-module"} + args);
    pactl.waitForFinished();
    bool ok = false;
    const int index = QString::fromUtf8(pactl.readAllStandardOutput()).trimmed().toInt(&ok);
    return ok ? index : -1;
}

void unloadModule(int index) {
    // execute() blocks until pactl has ended. Its exit code is not looked at, so callers learn
    // that the device has gone from the engine's own events and lists.
    QProcess::execute("pactl", {"unload-module", QString::number(index)});
}

// The listed devices by identity: index and name.
QMap<QString, QPair<int, QString>> devicesByIdentity() {
    // These calls go without the ABI macro, so looking up devices here does not enter the timing.
    // Up to 32 devices are read, and one whose identity call gives 0 or an error is left out of
    // the map.
    TorviAudioDevice list[32]{};
    const int count = torvi_enum_audio_devices(list, 32);
    QMap<QString, QPair<int, QString>> out;
    for (int i = 0; i < count; ++i) {
        char identity[256]{};
        if (torvi_audio_device_identity(list[i].index, identity, sizeof identity) > 0)
            out[QString::fromUtf8(identity)] = {list[i].index, QString::fromUtf8(list[i].name)};
    }
    return out;
}

// A USB headset's two halves, as the sound server loads them when it is
// plugged in.
const QStringList headsetMic{"module-remap-source", "source_name=torvi_usb_mic",
                             "master=torvi_mic_feed.monitor",
                             "source_properties=device.description=Torvi-USB-Mic"};
const QStringList headsetSpeaker{"module-null-sink", "sink_name=torvi_usb_speaker",
                                 "sink_properties=device.description=Torvi-USB-Speaker"};

} // namespace

class TestEnginePeers : public QObject {
    Q_OBJECT

    QTemporaryDir logDir;
    // Kept as a member because shutdownWithCallUp() opens the same file again to look for the
    // passwords.
    QString logPath;
    // Stays -1 until the "udp" row of registers() has passed. From then on the call tests dial
    // from it, and incomingCall() expects calls to arrive on it.
    int account = -1;
    Driver driver;

    // The engine's word that the sound server's devices changed, within ms.
    std::optional<Event> devicesEvent(int ms) {
        return driver.waitFor([](const Event &e) { return e.type == TORVI_EVENT_DEVICES; }, ms);
    }

private slots:
    void initTestCase() {
        QVERIFY(!env("TORVI_TEST_REGISTRAR").isEmpty()); // run through with-peers.sh
        // Reading the event queue counts among the exports being timed.
        driver.poll = [](TorviEvent *event) {
            return ABI(torvi_poll_event(event));
        };
        // A log in logDir disappears with the temporary directory when the test object is
        // destroyed. A path given in TORVI_TEST_KEEP_LOG is used as it is, so that log outlives
        // the run.
        logPath = env("TORVI_TEST_KEEP_LOG").isEmpty() ? logDir.filePath("sip.log")
                                                       : env("TORVI_TEST_KEEP_LOG");
        QCOMPARE(ABI(torvi_init(4, logPath.toUtf8().constData())), TORVI_RESULT_OK);
        // Any release of the 5.1 series passes; another series stops the run here, since a failure
        // in initTestCase() keeps the tests from running.
        QVERIFY(QString::fromUtf8(torvi_version()).startsWith("liblinphone 5.1."));
    }

    // Qt Test calls this before each test function and before each data row. It drops what the
    // driver has collected so far, so that an event of an earlier row cannot satisfy a wait or a
    // count in the next one.
    void init() { driver.seen.clear(); }

    // "127.0.0.1:port" where the engine takes SIP over UDP, from the Contact
    // of its REGISTERs in the log.
    QString enginePort() const {
        QFile log(logPath);
        if (!log.open(QIODevice::ReadOnly))
            return {};
        static const QRegularExpression contact(
            "Contact: <sip:" + QRegularExpression::escape(env("TORVI_TEST_USER")) +
            "@127\\.0\\.0\\.1:(\\d+)([^>]*)>");
        auto matches = contact.globalMatch(QString::fromUtf8(log.readAll()));
        while (matches.hasNext()) {
            const QRegularExpressionMatch match = matches.next();
            if (!match.captured(2).contains("transport=", Qt::CaseInsensitive) ||
                match.captured(2).contains("transport=udp", Qt::CaseInsensitive))
                return "127.0.0.1:" + match.captured(1);
        }
        return {};
    }

    // Registration with digest authentication over both transports; the
    // account over UDP stays for the call tests.
    void registers_data() {
        QTest::addColumn<QString>("transport");
        QTest::newRow("tcp") << "tcp";
        QTest::newRow("udp") << "udp";
    }
    void registers() {
        QFETCH(QString, transport);
        const int id = ABI(torvi_account_add(env("TORVI_TEST_REGISTRAR").toUtf8().constData(),
                                             env("TORVI_TEST_USER").toUtf8().constData(),
                                             env("TORVI_TEST_PASSWORD").toUtf8().constData(),
                                             "Test Kullanıcı", transport.toUtf8().constData(), 0));
        QVERIFY(id >= 0);
        // The filter looks at type and id but not at the state. A failed registration therefore
        // ends the wait as well, and the checks below then show which state and code came, instead
        // of just a timeout.
        const auto event = driver.waitFor(
            [&](const Event &e) { return e.type == TORVI_EVENT_REGISTRATION && e.id == id; },
            15000);
        QVERIFY(event);
        QCOMPARE(event->state, TORVI_REGISTRATION_REGISTERED);
        QCOMPARE(event->code, 200);
        QCOMPARE(event->text, QString("OK"));
        if (transport == "udp") {
            // The TCP row runs first and removes its account again, so the UDP account is the one
            // left registered when kamailio has to deliver a call in incomingCall().
            account = id;
        } else {
            QCOMPARE(ABI(torvi_account_remove(id)), TORVI_RESULT_OK);
            QVERIFY(ABI(torvi_account_remove(id)) != 0); // forgotten
        }
    }

    // A server that grants short registrations: the line is refreshed in
    // time while the engine has nothing else to do and waits in the SIP
    // stack's own loop, and its removal still reaches the server.
    void registrationIsRefreshedWhileIdle() {
        const int port = nextPeerPort();
        Sipp server("uas_registrar.xml", port, {{"EXPIRES", "5"}});
        const QByteArray domain = "127.0.0.1:" + QByteArray::number(port);
        const int line = ABI(torvi_account_add(domain, "2003", "x", "", "udp", 0));
        QVERIFY(line >= 0);
        const auto lineEvents = [&] {
            return driver.all(TORVI_EVENT_REGISTRATION, line);
        };
        QTRY_VERIFY_WITH_TIMEOUT(!lineEvents().isEmpty(), 10000);
        QCOMPARE(lineEvents()[0].state, TORVI_REGISTRATION_REGISTERED);
        QTRY_COMPARE_WITH_TIMEOUT(server.received("REGISTER").size(), 2, 12000);
        QTest::qWait(300);
        for (const Event &e : lineEvents())
            QCOMPARE(e.state, TORVI_REGISTRATION_REGISTERED);
        QCOMPARE(ABI(torvi_account_remove(line)), TORVI_RESULT_OK);
        QVERIFY2(server.finished(), qPrintable(server.errors()));
        const QStringList registers = server.received("REGISTER");
        QCOMPARE(registers.size(), 3);
        QCOMPARE(header(registers[2], "Expires"), QString("0"));
    }

    void registrationFails_data() {
        QTest::addColumn<QString>("server");
        QTest::addColumn<QString>("password");
        QTest::addColumn<int>("code");
        // The two rows fail in different ways. Here the registrar answers and refuses with 403; in
        // the next row nobody answers at that port, so 408, the SIP code for a timeout, has to
        // come from the engine itself.
        QTest::newRow("wrong password") << env("TORVI_TEST_REGISTRAR") << "yanlis-parola" << 403;
        QTest::newRow("nothing listening") << QStringLiteral("127.0.0.1:%1").arg(portBase() + 39)
                                           << env("TORVI_TEST_PASSWORD") << 408;
    }
    void registrationFails() {
        QFETCH(QString, server);
        QFETCH(QString, password);
        QFETCH(int, code);
        // Started before the account is added, so the printed time covers the whole wait from the
        // request to the reported failure.
        QElapsedTimer timer;
        timer.start();
        const int id = ABI(torvi_account_add(server.toUtf8().constData(),
                                             env("TORVI_TEST_USER").toUtf8().constData(),
                                             password.toUtf8().constData(), "", "udp", 0));
        QVERIFY(id >= 0);
        const auto event = driver.waitFor(
            [&](const Event &e) { return e.type == TORVI_EVENT_REGISTRATION && e.id == id; },
            20000);
        QVERIFY(event);
        qInfo("registration failure %d reported after %lld ms", event->code, timer.elapsed());
        QCOMPARE(event->state, TORVI_REGISTRATION_NOT_REGISTERED);
        QCOMPARE(event->code, code);
        // A failed registration does not drop the account. Its id is still known, and removing it
        // has to succeed.
        QCOMPARE(ABI(torvi_account_remove(id)), TORVI_RESULT_OK);
    }

    // Bad lines are refused at once; a field over its limit before any
    // parser of the SIP stack looks at it (a 70,000-character domain kept
    // the caller waiting for minutes).
    void accountAddRefusesBadInput_data() {
        QTest::addColumn<QByteArray>("domain");
        QTest::addColumn<QByteArray>("user");
        QTest::addColumn<QByteArray>("password");
        QTest::addColumn<QByteArray>("displayName");
        QTest::addColumn<QByteArray>("transport");
        QTest::addColumn<int>("result");
        const QByteArray host = "127.0.0.1";
        QTest::newRow("no domain") << QByteArray() << QByteArray("1001") << QByteArray("x")
                                   << QByteArray() << QByteArray("udp") << TORVI_RESULT_BAD_ACCOUNT;
        QTest::newRow("unknown transport")
            << host << QByteArray("1001") << QByteArray("x") << QByteArray() << QByteArray("sctp")
            << TORVI_RESULT_BAD_OPTION;
        QTest::newRow("domain of 254")
            << QByteArray(254, 'd') << QByteArray("1001") << QByteArray("x") << QByteArray()
            << QByteArray("udp") << TORVI_RESULT_BAD_ACCOUNT;
        QTest::newRow("domain of 70000")
            << QByteArray(70000, 'd') << QByteArray("1001") << QByteArray("x") << QByteArray()
            << QByteArray("udp") << TORVI_RESULT_BAD_ACCOUNT;
        QTest::newRow("user over its limit")
            << host << QByteArray(TORVI_MAX_USER_LENGTH + 1, 'u') << QByteArray("x") << QByteArray()
            << QByteArray("udp") << TORVI_RESULT_BAD_ACCOUNT;
        QTest::newRow("password over its limit")
            << host << QByteArray("1001") << QByteArray(TORVI_MAX_PASSWORD_LENGTH + 1, 'p')
            << QByteArray() << QByteArray("udp") << TORVI_RESULT_BAD_ACCOUNT;
        QTest::newRow("display name over its limit")
            << host << QByteArray("1001") << QByteArray("x")
            << QByteArray(TORVI_MAX_DISPLAY_NAME_LENGTH + 1, 'n') << QByteArray("udp")
            << TORVI_RESULT_BAD_ACCOUNT;
    }
    void accountAddRefusesBadInput() {
        QFETCH(QByteArray, domain);
        QFETCH(QByteArray, user);
        QFETCH(QByteArray, password);
        QFETCH(QByteArray, displayName);
        QFETCH(QByteArray, transport);
        QFETCH(int, result);
        QElapsedTimer timer;
        timer.start();
        QCOMPARE(ABI(torvi_account_add(domain.constData(), user.constData(), password.constData(),
                                       displayName.constData(), transport.constData(), 0)),
                 result);
        qInfo("refused after %.2f ms", double(timer.nsecsElapsed()) / 1e6);
    }

    // Outgoing calls: the state numbers in order, each once, and the end code.
    void outgoingCall_data() {
        // "states" is the full list of reported states, with DISCONNECTED last. "status" is the
        // reply line for uas_reply.xml and stays empty for the other scenarios. "hangUpHere" says
        // which side ends the call, since a refused call ends without any help from this side.
        QTest::addColumn<QString>("scenario");
        QTest::addColumn<QString>("status");
        QTest::addColumn<bool>("hangUpHere");
        QTest::addColumn<QList<int>>("states");
        QTest::addColumn<int>("endCode");
        // A call that was answered and then hung up ends with 200, the code of a normal ending.
        QTest::newRow("answered, ended here")
            << "uas_answer.xml" << QString() << true
            << QList<int>{TORVI_CALL_STATE_CALLING, TORVI_CALL_STATE_EARLY,
                          TORVI_CALL_STATE_CONNECTING, TORVI_CALL_STATE_CONFIRMED,
                          TORVI_CALL_STATE_DISCONNECTED}
            << 200;
        QTest::newRow("486") << "uas_reply.xml"
                             << "486 Busy Here" << false
                             << QList<int>{TORVI_CALL_STATE_CALLING, TORVI_CALL_STATE_DISCONNECTED}
                             << 486;
        QTest::newRow("404") << "uas_reply.xml"
                             << "404 Not Found" << false
                             << QList<int>{TORVI_CALL_STATE_CALLING, TORVI_CALL_STATE_DISCONNECTED}
                             << 404;
        // Hanging up before the answer cancels the INVITE, and the call then ends with 487, the
        // SIP code for a cancelled request. CONNECTING and CONFIRMED must not appear in the list.
        QTest::newRow("ringing, cancelled here")
            << "uas_ring.xml" << QString() << true
            << QList<int>{TORVI_CALL_STATE_CALLING, TORVI_CALL_STATE_EARLY,
                          TORVI_CALL_STATE_DISCONNECTED}
            << 487;
    }
    void outgoingCall() {
        QFETCH(QString, scenario);
        QFETCH(QString, status);
        QFETCH(bool, hangUpHere);
        QFETCH(QList<int>, states);
        QFETCH(int, endCode);
        QVERIFY(account >= 0);
        const int port = nextPeerPort();
        // The peer is started before the call is made, so that there is somebody to answer the
        // INVITE.
        Sipp peer(scenario, port, {{"STATUS", status.toUtf8()}});
        const int call = ABI(torvi_make_call(account, callee(port).toUtf8().constData()));
        QVERIFY(call >= 0);
        if (hangUpHere) {
            // The last entry is DISCONNECTED, so the one before it is the state in which to hang
            // up. The answered row has five states, which gives index 3, CONFIRMED; the ringing
            // row has three, which gives index 1, EARLY.
            QVERIFY(driver.waitCallState(call, states[states.size() - 2]));
            QTest::qWait(500);
            QCOMPARE(ABI(torvi_hangup(call)), TORVI_RESULT_OK);
        }
        const auto end = driver.waitCallState(call, TORVI_CALL_STATE_DISCONNECTED);
        QVERIFY(end);
        QCOMPARE(end->code, endCode);
        // Comparing the whole list finds a state that is missing, repeated or out of order, which
        // waiting for single states would let pass.
        QCOMPARE(driver.statesOf(call), states);
        QVERIFY(peer.finished());
        QVERIFY(ABI(torvi_hangup(call)) != 0); // the id is gone
    }

    void makeCallRefusesBadInput() {
        QVERIFY(ABI(torvi_make_call(account + 100, "1002")) < 0);
        QVERIFY(ABI(torvi_make_call(account, "")) < 0);
        // Targets over their limit, before the SIP stack parses them.
        const QByteArray tooLong = "sip:" + QByteArray(TORVI_MAX_TARGET_LENGTH, '1') + "@x";
        QCOMPARE(ABI(torvi_make_call(account, tooLong.constData())), TORVI_RESULT_BAD_TARGET);
        QCOMPARE(ABI(torvi_watch_line(account, tooLong.constData())), TORVI_RESULT_BAD_TARGET);
        const QByteArray huge(70000, '1');
        QCOMPARE(ABI(torvi_make_call(account, huge.constData())), TORVI_RESULT_BAD_TARGET);
        QCOMPARE(ABI(torvi_watch_line(account, huge.constData())), TORVI_RESULT_BAD_TARGET);
    }

    // A bare number goes to the account's own server: kamailio answers 404
    // for a user that is not registered there.
    void bareNumberGoesToTheAccountsServer() {
        const int call = ABI(torvi_make_call(account, "5550123"));
        QVERIFY(call >= 0);
        const auto end = driver.waitCallState(call, TORVI_CALL_STATE_DISCONNECTED);
        QVERIFY(end);
        QCOMPARE(end->code, 404);
    }

    // Hold sends a re-INVITE with sendonly, resume one with sendrecv; mute
    // and DTMF are accepted on the running call.
    void holdMuteAndResume() {
        const int port = nextPeerPort();
        Sipp peer("uas_answer.xml", port);
        const int call = ABI(torvi_make_call(account, callee(port).toUtf8().constData()));
        QVERIFY(call >= 0);
        // Hold, mute and DTMF act on a running call, so the answer has to be in before any of them
        // is tried.
        QVERIFY(driver.waitCallState(call, TORVI_CALL_STATE_CONFIRMED));
        QCOMPARE(ABI(torvi_set_mute(call, 1)), TORVI_RESULT_OK);
        QCOMPARE(ABI(torvi_set_mute(call, 0)), TORVI_RESULT_OK);
        QCOMPARE(ABI(torvi_send_dtmf(call, "1#")), TORVI_RESULT_OK);
        // "x" is no telephone key, so it has to be refused at the call and not dropped silently
        // later on.
        QVERIFY(ABI(torvi_send_dtmf(call, "x")) != 0);
        QTest::qWait(1000);
        QCOMPARE(ABI(torvi_set_hold(call, 1)), TORVI_RESULT_OK);
        // The pauses let each re-INVITE be answered before the next one is asked for. Without them
        // the updates would overlap, which is what holdRequestsDuringSlowUpdates() tries on
        // purpose.
        QTest::qWait(1500);
        QCOMPARE(ABI(torvi_set_hold(call, 0)), TORVI_RESULT_OK);
        QTest::qWait(1500);
        QCOMPARE(ABI(torvi_hangup(call)), TORVI_RESULT_OK);
        QVERIFY(driver.waitCallState(call, TORVI_CALL_STATE_DISCONNECTED));
        QVERIFY(peer.finished());
        // The call stays "confirmed" through hold and resume: 5 is reported once.
        QCOMPARE(driver.statesOf(call).count(TORVI_CALL_STATE_CONFIRMED), 1);
        const QStringList invites = peer.received("INVITE");
        // One INVITE sets the call up, one holds it and one resumes it, so invites[1] is the hold
        // and invites[2] the resume. An additional re-INVITE would shift these places and fails
        // here first.
        QCOMPARE(invites.size(), 3);
        QVERIFY2(invites[1].contains("a=sendonly"), qPrintable(invites[1]));
        // The resume is checked by what must not be in it. "sendrecv" is the default direction in
        // SDP, so an offer may leave that line out and still mean sound both ways.
        QVERIFY2(!invites[2].contains("a=sendonly") && !invites[2].contains("a=inactive"),
                 qPrintable(invites[2]));
        // The regular expression asks for a plain RTP audio line; an offer of encrypted media,
        // "RTP/SAVP", would not match.
        QVERIFY(QRegularExpression("m=audio \\d+ RTP/AVP").match(invites[0]).hasMatch());
        QVERIFY2(!invites[0].contains("IP6"), "the IPv4 call offers IPv4 media");
    }

    // Hold and resume asked for within 200 ms of each other while the other
    // party takes 1.5 s over each re-INVITE: every request is taken (0), the
    // last one decides, and the last offer the far end received agrees with
    // the hold the engine reports last.
    void holdRequestsDuringSlowUpdates_data() {
        // The last entry of "requests" decides what is expected at the end: 1 means held, 0 means
        // not held. startHeld puts the call on hold first and waits until that is settled.
        QTest::addColumn<bool>("startHeld");
        QTest::addColumn<QList<int>>("requests");
        QTest::newRow("hold, resume, hold from a connected call") << false << QList<int>{1, 0, 1};
        QTest::newRow("resume, hold from a held call") << true << QList<int>{0, 1};
        QTest::newRow("hold, resume from a connected call") << false << QList<int>{1, 0};
    }
    void holdRequestsDuringSlowUpdates() {
        QFETCH(bool, startHeld);
        QFETCH(QList<int>, requests);
        const int port = nextPeerPort();
        Sipp peer("uas_slow_reinvite.xml", port);
        const int call = ABI(torvi_make_call(account, callee(port).toUtf8().constData()));
        QVERIFY(call >= 0);
        QVERIFY(driver.waitCallState(call, TORVI_CALL_STATE_CONFIRMED));
        // The hold as the engine reported it last (not held when it never
        // said), and the code of that report.
        auto lastHold = [&] {
            // Takes in the events that are still waiting, so that each evaluation sees the newest
            // state. The loop then runs over all of them and keeps the last match, since a later
            // report replaces an earlier one.
            driver.drain();
            // With no hold event for this call the answer is "not held, code 0". The row that ends
            // in a resume can thus pass even if the engine has found nothing to report.
            Event last{TORVI_EVENT_HOLD, call, 0, 0, 0, {}};
            for (const Event &e : std::as_const(driver.seen))
                if (e.type == TORVI_EVENT_HOLD && e.id == call)
                    last = e;
            return last;
        };
        if (startHeld) {
            QCOMPARE(ABI(torvi_set_hold(call, 1)), TORVI_RESULT_OK);
            // The requests below must start from a hold that is complete. If they came earlier,
            // this row would test one more overlapping request instead of a held call.
            QVERIFY(driver.waitFor(
                [&](const Event &e) {
                    return e.type == TORVI_EVENT_HOLD && e.id == call && e.state == 1;
                },
                10000));
        }
        for (const int request : std::as_const(requests)) {
            QCOMPARE(ABI(torvi_set_hold(call, request)), TORVI_RESULT_OK);
            // With three requests the last one goes out about 200 ms after the first, well inside
            // the 1.5 s the other party needs for a single re-INVITE.
            QTest::qWait(100);
        }
        const bool held = requests.last() == 1;
        // "inactive" counts as held too: it also stops the sound towards us, just as "sendonly"
        // does. The list cannot be empty here, because the call's first INVITE has been received
        // long before.
        auto lastOfferHeld = [&] {
            const QStringList invites = peer.received("INVITE");
            return invites.last().contains("a=sendonly") || invites.last().contains("a=inactive");
        };
        // Up to three updates of 1.5 s each, and then nothing more.
        QTRY_VERIFY_WITH_TIMEOUT(lastHold().state == int(held) && lastOfferHeld() == held, 10000);
        // The count is taken once both sides agree. The pause after it is longer than one slow
        // update of 1.5 s, so a re-INVITE that was still pending would show up as one more and
        // fail the comparison.
        const qsizetype invites = peer.received("INVITE").size();
        QTest::qWait(2000);
        QCOMPARE(peer.received("INVITE").size(), invites);
        QCOMPARE(lastHold().state, int(held));
        QCOMPARE(lastHold().code, 0);
        QCOMPARE(lastOfferHeld(), held);
        QCOMPARE(ABI(torvi_hangup(call)), TORVI_RESULT_OK);
        QVERIFY(driver.waitCallState(call, TORVI_CALL_STATE_DISCONNECTED));
    }

    // Codec priorities become the offer's order; a disabled codec is absent.
    void codecPrioritiesShapeTheOffer() {
        TorviCodec codecs[64]{};
        int count = ABI(torvi_enum_codecs(codecs, 64));
        QStringList ids;
        for (int i = 0; i < count; ++i)
            ids << QString::fromUtf8(codecs[i].id);
        // These four are needed by name further down. If one were not in this build of the engine,
        // the test stops here with the full list in the message.
        for (const char *id : {"opus/48000/2", "G722/16000/1", "PCMA/8000/1", "PCMU/8000/1"})
            QVERIFY2(ids.contains(id), qPrintable(ids.join(", ")));

        // Only three codecs stay enabled.
        for (const QString &id : ids)
            QCOMPARE(ABI(torvi_set_codec_priority(id.toUtf8().constData(), 0)), TORVI_RESULT_OK);
        // All codecs were set to 0 just before, so these three are the enabled ones. The offer
        // should follow the numbers from high to low: 250, 240, 230.
        QCOMPARE(ABI(torvi_set_codec_priority("PCMU/8000/1", 250)), TORVI_RESULT_OK);
        QCOMPARE(ABI(torvi_set_codec_priority("G722/16000/1", 240)), TORVI_RESULT_OK);
        QCOMPARE(ABI(torvi_set_codec_priority("PCMA/8000/1", 230)), TORVI_RESULT_OK);
        QVERIFY(ABI(torvi_set_codec_priority("nosuch/8000/1", 10)) != 0);

        // The list is read again because setting priorities reorders it, highest first. Neighbours
        // may be equal, as the disabled codecs share priority 0, so the loop below tests with >=
        // and not with >.
        count = ABI(torvi_enum_codecs(codecs, 64));
        QVERIFY(count >= 4);
        QCOMPARE(QString::fromUtf8(codecs[0].id), QString("PCMU/8000/1"));
        QCOMPARE(QString::fromUtf8(codecs[1].id), QString("G722/16000/1"));
        QCOMPARE(QString::fromUtf8(codecs[2].id), QString("PCMA/8000/1"));
        for (int i = 1; i < count; ++i)
            QVERIFY(codecs[i - 1].priority >= codecs[i].priority);
        // An array that is too small is filled up to its size, and the result is the number of
        // entries written (2), not the number of codecs there are.
        TorviCodec two[2]{};
        QCOMPARE(ABI(torvi_enum_codecs(two, 2)), 2);

        const int port = nextPeerPort();
        // The offer travels in the INVITE, so a peer that refuses the call at once is enough to
        // read it.
        Sipp peer("uas_reply.xml", port, {{"STATUS", "486 Busy Here"}});
        const int call = ABI(torvi_make_call(account, callee(port).toUtf8().constData()));
        QVERIFY(call >= 0);
        QVERIFY(driver.waitCallState(call, TORVI_CALL_STATE_DISCONNECTED));
        QVERIFY(peer.finished());
        const QStringList invites = peer.received("INVITE");
        QCOMPARE(invites.size(), 1);
        // Captures the payload numbers on the audio line: from "m=audio 7078 RTP/AVP 0 9 8 101" it
        // takes "0 9 8 101", which splits into four. The character class holds digits and spaces
        // only, so the match stops at the end of the line.
        const auto media = QRegularExpression("m=audio \\d+ RTP/AVP ([0-9 ]+)").match(invites[0]);
        QVERIFY(media.hasMatch());
        const QStringList payloads = media.captured(1).trimmed().split(' ');
        QCOMPARE(payloads.mid(0, 3), (QStringList{"0", "9", "8"})); // PCMU, G722, PCMA
        QVERIFY(payloads.size() <= 4);                              // and telephone-event at most
        QVERIFY(!invites[0].contains("opus/48000", Qt::CaseInsensitive));

        // Back to opus first for the calls that follow.
        QCOMPARE(ABI(torvi_set_codec_priority("opus/48000/2", 251)), TORVI_RESULT_OK);
        QCOMPARE(ABI(torvi_enum_codecs(codecs, 64)), count);
        QCOMPARE(QString::fromUtf8(codecs[0].id), QString("opus/48000/2"));
    }

    // Incoming calls through kamailio: the caller's name-address, answering
    // and rejecting (603 Decline). Whatever the display name holds, the event
    // names the caller's real address, whole, in a text that fits the event.
    void incomingCall_data() {
        QTest::addColumn<bool>("answer");
        QTest::addColumn<QString>("name"); // as it arrives, unescaped
        QTest::addColumn<QString>("user");
        const QString escapedAddress = QStringLiteral("Unknown\" <sip:+905551234567@127.0.0.1>\"");
        const QString longName = QString(150, u'ş') + QString(150, u'A');
        QTest::newRow("answered") << true << QStringLiteral("Ayşe Yılmaz") << "2002";
        QTest::newRow("rejected") << false << QStringLiteral("Ayşe Yılmaz") << "2002";
        QTest::newRow("address in escaped quotes") << false << escapedAddress << "+18005550100";
        QTest::newRow("300 characters") << true << longName << "+18005550100";
        // Short of the length at which liblinphone fails on the name.
        QTest::newRow("600 characters, quotes and backslashes")
            << false << QString(60, u'"') + QString(60, u'\\') + QString(480, u'A')
            << "+18005550100";
    }
    void incomingCall() {
        QFETCH(bool, answer);
        QFETCH(QString, name);
        QFETCH(QString, user);
        const int port = nextPeerPort();
        QString quoted = name;
        quoted.replace(u'\\', QStringLiteral("\\\\")).replace(u'"', QStringLiteral("\\\""));
        const QByteArray from =
            ('"' + quoted + "\" <sip:" + user + "@[local_ip]:[local_port]>").toUtf8();
        Sipp caller("uac_invite.xml", port, {{"FROM", from}},
                    {"-s", env("TORVI_TEST_USER"), env("TORVI_TEST_REGISTRAR")});
        const auto incoming = driver.waitFor(
            [](const Event &e) { return e.type == TORVI_EVENT_INCOMING_CALL; }, 15000);
        QVERIFY(incoming);
        QCOMPARE(incoming->accountId, account);
        const QString address = QStringLiteral("sip:%1@127.0.0.1:%2").arg(user).arg(port);
        const QString whole = '"' + quoted + "\" <" + address + '>';
        if (whole.toUtf8().size() < TORVI_EVENT_TEXT_SIZE) {
            QCOMPARE(incoming->text, whole);
        } else {
            // The name is shortened, on a character boundary and with its
            // escapes whole, so that the address fits.
            const QByteArray text = incoming->text.toUtf8();
            QVERIFY2(text.size() < TORVI_EVENT_TEXT_SIZE, text.constData());
            QVERIFY2(incoming->text.endsWith("\" <" + address + '>'), text.constData());
            const QString kept = incoming->text.chopped(address.size() + 4);
            QVERIFY2(kept.startsWith(u'"') && kept.endsWith(QStringLiteral("…")), text.constData());
            const QString body = kept.mid(1).chopped(1);
            QVERIFY(body.size() > 50);
            QVERIFY(quoted.startsWith(body));
            qsizetype backslashes = 0;
            while (backslashes < body.size() && body.at(body.size() - 1 - backslashes) == u'\\')
                ++backslashes;
            QCOMPARE(backslashes % 2, 0); // no escape cut in half
        }
        const int call = incoming->id;
        // Address and name apart, whole; cut to a small room, on a
        // character boundary.
        char addressField[512]{}, nameField[4096]{};
        QCOMPARE(ABI(torvi_call_remote(call, addressField, sizeof addressField, nameField,
                                       sizeof nameField)),
                 TORVI_RESULT_OK);
        QCOMPARE(QString::fromUtf8(addressField), address);
        QCOMPARE(QString::fromUtf8(nameField), name);
        char small[12]{};
        QCOMPARE(
            ABI(torvi_call_remote(call, addressField, sizeof addressField, small, sizeof small)),
            TORVI_RESULT_CUT);
        QVERIFY(name.startsWith(QString::fromUtf8(small)));
        QVERIFY(std::strlen(small) >= 8);
        QTest::qWait(300);
        if (answer) {
            QCOMPARE(ABI(torvi_answer(call)), TORVI_RESULT_OK);
            QVERIFY(driver.waitCallState(call, TORVI_CALL_STATE_CONFIRMED));
            QTest::qWait(500);
            QCOMPARE(ABI(torvi_hangup(call)), TORVI_RESULT_OK);
            const auto end = driver.waitCallState(call, TORVI_CALL_STATE_DISCONNECTED);
            QVERIFY(end);
            QCOMPARE(end->code, 200);
            QCOMPARE(driver.statesOf(call),
                     (QList<int>{TORVI_CALL_STATE_CONNECTING, TORVI_CALL_STATE_CONFIRMED,
                                 TORVI_CALL_STATE_DISCONNECTED}));
        } else {
            QCOMPARE(ABI(torvi_hangup(call)), TORVI_RESULT_OK);
            const auto end = driver.waitCallState(call, TORVI_CALL_STATE_DISCONNECTED);
            QVERIFY(end);
            QCOMPARE(end->code, 603);
            QCOMPARE(driver.statesOf(call), (QList<int>{TORVI_CALL_STATE_DISCONNECTED}));
        }
        QVERIFY(caller.finished());
        QVERIFY(caller.messages().contains(answer ? "BYE sip:" : "SIP/2.0 603 Decline"));
        QCOMPARE(ABI(torvi_call_remote(call, addressField, sizeof addressField, nameField,
                                       sizeof nameField)),
                 TORVI_RESULT_UNKNOWN_CALL);
    }

    // Incoming calls through kamailio that are turned away unanswered:
    // busy ("486 Busy Here"), or moved ("302", the Contact naming the
    // target, a number on the line's server or an address as given), so
    // that the caller's side calls the target. A call turned away once
    // cannot be turned away again.
    void turnedAwayCall_data() {
        QTest::addColumn<QString>("target"); // empty: busy
        QTest::addColumn<QString>("status");
        QTest::addColumn<QString>("contact"); // a pattern
        QTest::newRow("busy") << ""
                              << "SIP/2.0 486 "
                              << "";
        QTest::newRow("moved to a number") << "2009"
                                           << "SIP/2.0 302 "
                                           << "Contact: <?sip:2009@127\\.0\\.0\\.1[:;>\\s]";
        QTest::newRow("moved to an address") << "sip:ayse@127.0.0.1:5999"
                                             << "SIP/2.0 302 "
                                             << "Contact: <?sip:ayse@127\\.0\\.0\\.1:5999>?\\s";
    }
    void turnedAwayCall() {
        QFETCH(QString, target);
        QFETCH(QString, status);
        QFETCH(QString, contact);
        const int port = nextPeerPort();
        Sipp caller("uac_invite_turned_away.xml", port, {{"HEADER", "Subject: turned away"}},
                    {"-s", env("TORVI_TEST_USER"), env("TORVI_TEST_REGISTRAR")});
        const auto incoming = driver.waitFor(
            [](const Event &e) { return e.type == TORVI_EVENT_INCOMING_CALL; }, 15000);
        QVERIFY(incoming);
        const int call = incoming->id;
        QCOMPARE(ABI(torvi_redirect(call, "")), TORVI_RESULT_BAD_REDIRECT_TARGET);
        const QByteArray tooLong(TORVI_MAX_TARGET_LENGTH + 1, '7');
        QCOMPARE(ABI(torvi_redirect(call, tooLong.constData())), TORVI_RESULT_BAD_REDIRECT_TARGET);
        QCOMPARE(ABI(torvi_redirect(call + 100, "2009")), TORVI_RESULT_UNKNOWN_CALL);
        QCOMPARE(ABI(torvi_reject_busy(call + 100)), TORVI_RESULT_UNKNOWN_CALL);
        const QByteArray t = target.toUtf8();
        QCOMPARE(target.isEmpty() ? ABI(torvi_reject_busy(call)) : ABI(torvi_redirect(call, t)),
                 TORVI_RESULT_OK);
        const auto end = driver.waitCallState(call, TORVI_CALL_STATE_DISCONNECTED);
        QVERIFY(end);
        QCOMPARE(driver.statesOf(call), (QList<int>{TORVI_CALL_STATE_DISCONNECTED}));
        QVERIFY(caller.finished());
        const QString messages = caller.messages();
        QVERIFY2(messages.contains(status), qPrintable(messages.right(2000)));
        if (!contact.isEmpty())
            QVERIFY2(messages.contains(QRegularExpression(contact)),
                     qPrintable(messages.right(2000)));
        QVERIFY(!messages.contains("SIP/2.0 200 OK"));
        const int again =
            target.isEmpty() ? ABI(torvi_reject_busy(call)) : ABI(torvi_redirect(call, t));
        QVERIFY(again == TORVI_RESULT_UNKNOWN_CALL || again == TORVI_RESULT_WRONG_CALL_STATE);
    }

    // Calls that ask to be answered at once (intercom, paging): through
    // kamailio, with Call-Info's answer-after or one of Alert-Info's auto
    // answer forms, the engine tells it before the call's arrival and says
    // the request came through the line's server; the same INVITE sent
    // straight to the phone's port is said not to; a call that asks nothing
    // has no such report.
    void answerAsked_data() {
        QTest::addColumn<QByteArray>("header");
        QTest::addColumn<bool>("direct");
        QTest::addColumn<int>("after"); // -1: no report
        QTest::addColumn<int>("trusted");
        QTest::newRow("Call-Info answer-after through the server")
            << QByteArray("Call-Info: <sip:127.0.0.1>;answer-after=3") << false << 3 << 1;
        QTest::newRow("Call-Info answer-after=0")
            << QByteArray("Call-Info: <http://127.0.0.1/x>;Answer-After=0") << false << 0 << 1;
        QTest::newRow("Alert-Info info=alert-autoanswer")
            << QByteArray("Alert-Info: <http://127.0.0.1>;info=alert-autoanswer") << false << 0
            << 1;
        QTest::newRow("Alert-Info Auto Answer")
            << QByteArray("Alert-Info: Auto Answer") << false << 0 << 1;
        QTest::newRow("sent straight to the phone")
            << QByteArray("Call-Info: <sip:127.0.0.1>;answer-after=0") << true << 0 << 0;
        QTest::newRow("asks nothing") << QByteArray("Subject: hello") << false << -1 << 0;
    }
    void answerAsked() {
        QFETCH(QByteArray, header);
        QFETCH(bool, direct);
        QFETCH(int, after);
        QFETCH(int, trusted);
        const QString to = direct ? enginePort() : env("TORVI_TEST_REGISTRAR");
        QVERIFY(!to.isEmpty());
        const int port = nextPeerPort();
        Sipp caller("uac_invite_turned_away.xml", port, {{"HEADER", header}},
                    {"-s", env("TORVI_TEST_USER"), to});
        const auto incoming = driver.waitFor(
            [](const Event &e) { return e.type == TORVI_EVENT_INCOMING_CALL; }, 15000);
        QVERIFY(incoming);
        const int call = incoming->id;
        const auto asked =
            std::find_if(driver.seen.cbegin(), driver.seen.cend(), [call](const Event &e) {
                return e.type == TORVI_EVENT_ANSWER_ASKED && e.id == call;
            });
        if (after < 0) {
            QVERIFY(asked == driver.seen.cend());
        } else {
            QVERIFY(asked != driver.seen.cend());
            // Told before the call's arrival.
            QVERIFY(asked < std::find_if(
                                driver.seen.cbegin(), driver.seen.cend(),
                                [call](const Event &e) {
                                    return e.type == TORVI_EVENT_INCOMING_CALL && e.id == call;
                                }));
            QCOMPARE(asked->state, after);
            QCOMPARE(asked->code, trusted);
            QCOMPARE(asked->accountId, account);
            QVERIFY2(asked->text.contains(QString::fromUtf8(header.mid(header.indexOf(':') + 2))),
                     qPrintable(asked->text));
        }
        QCOMPARE(ABI(torvi_reject_busy(call)), TORVI_RESULT_OK);
        QVERIFY(driver.waitCallState(call, TORVI_CALL_STATE_DISCONNECTED));
        QVERIFY2(caller.finished(), qPrintable(caller.errors().right(1500)));
    }

    // Callers with display names of every length, straight to the phone
    // (over UDP, up to what one datagram holds) and through the server (sipp
    // to kamailio over UDP and TCP): a From field the phone takes whole is
    // reported; a longer one is refused with 400 before any call exists. The
    // phone lives on either way and the next ordinary caller rings.
    void longDisplayNames_data() {
        QTest::addColumn<int>("length");
        QTest::addColumn<QString>("route");
        QTest::addColumn<int>("refusal"); // 0: reported as an incoming call
        QTest::newRow("900, direct") << 900 << "direct" << 0;
        QTest::newRow("940, direct") << 940 << "direct" << 0;
        QTest::newRow("1009, direct") << 1009 << "direct" << 400;
        QTest::newRow("1010, direct") << 1010 << "direct" << 400;
        QTest::newRow("1010, server") << 1010 << "udp" << 400;
        QTest::newRow("4000, server over tcp") << 4000 << "tcp" << 400;
        QTest::newRow("64000, direct") << 64000 << "direct" << 400;
    }
    void longDisplayNames() {
        QFETCH(int, length);
        QFETCH(QString, route);
        QFETCH(int, refusal);
        QVERIFY(account >= 0);
        const QString phone = route == "direct" ? enginePort() : env("TORVI_TEST_REGISTRAR");
        QVERIFY(!phone.isEmpty());
        QTemporaryDir names;
        QFile csv(names.filePath("names.csv"));
        QVERIFY(csv.open(QIODevice::WriteOnly));
        csv.write("SEQUENTIAL\n" + QByteArray(length, 'a') + ";\n");
        csv.close();
        QStringList extra{"-inf", csv.fileName(), "-s", env("TORVI_TEST_USER"), phone};
        if (route == "tcp")
            extra << "-t"
                  << "t1";
        Sipp caller("uac_invite_named.xml", nextPeerPort(), {}, extra);
        const auto incoming =
            driver.waitFor([](const Event &e) { return e.type == TORVI_EVENT_INCOMING_CALL; },
                           refusal == 0 ? 15000 : 3000);
        if (refusal == 0) {
            QVERIFY(incoming);
            QVERIFY(incoming->text.startsWith("\"aaaa"));
            QCOMPARE(ABI(torvi_hangup(incoming->id)), TORVI_RESULT_OK);
        } else {
            QVERIFY(!incoming);
        }
        QVERIFY2(caller.finished(), qPrintable(caller.errors()));
        QVERIFY(caller.messages().contains(
            refusal == 0 ? QStringLiteral("SIP/2.0 603 Decline")
                         : QStringLiteral("SIP/2.0 %1 Header Field Too Long").arg(refusal)));
        driver.seen.clear();

        // The next caller rings as ever.
        Sipp next("uac_invite.xml", nextPeerPort(),
                  {{"FROM", "\"Ayşe Yılmaz\" <sip:2002@[local_ip]:[local_port]>"}},
                  {"-s", env("TORVI_TEST_USER"), env("TORVI_TEST_REGISTRAR")});
        const auto rings = driver.waitFor(
            [](const Event &e) { return e.type == TORVI_EVENT_INCOMING_CALL; }, 15000);
        QVERIFY2(rings, qPrintable(next.messages().right(3000)));
        QVERIFY(rings->text.startsWith("\"Ayşe Yılmaz\""));
        QCOMPARE(ABI(torvi_hangup(rings->id)), TORVI_RESULT_OK);
        QVERIFY(next.finished());
    }

    // Text messages, out of any dialog (through the server and straight to
    // the phone) and within a call: the phone takes none, and answers 405
    // naming the methods it does take, whether or not the SIP stack could
    // read the sender. Nothing reaches the program, a call in progress goes
    // on, and the next caller rings and is answered.
    void messagesRefused_data() {
        QTest::addColumn<QString>("route");
        QTest::newRow("through the server") << "server";
        QTest::newRow("straight to the phone") << "direct";
        QTest::newRow("within a call") << "call";
    }
    void messagesRefused() {
        QFETCH(QString, route);
        QVERIFY(account >= 0);
        const QString phone = route == "server" ? env("TORVI_TEST_REGISTRAR") : enginePort();
        QVERIFY(!phone.isEmpty());
        const QStringList toPhone{"-s", env("TORVI_TEST_USER"), phone};
        // The last word on the previous test's calls is not this test's.
        QTest::qWait(500);
        driver.drain();
        driver.seen.clear();
        // The Allow field of the phone's answer to the MESSAGE.
        const auto allowOf = [](const Sipp &peer) {
            const QStringList blocks =
                peer.messages().split(QRegularExpression("-{10,} [^\n]*\n"), Qt::SkipEmptyParts);
            for (const QString &block : blocks)
                if (block.contains("message received") &&
                    QRegularExpression("^SIP/2.0 405 [^\n]*$", QRegularExpression::MultilineOption)
                        .match(block)
                        .hasMatch() &&
                    header(block, "CSeq").endsWith(" MESSAGE"))
                    return header(block, "Allow");
            return QString();
        };
        const auto checkAllow = [](const QString &allow) {
            QVERIFY2(!allow.isEmpty(), "no 405 with an Allow field");
            const QStringList methods = allow.split(QRegularExpression("\\s*,\\s*"));
            for (const char *method : {"INVITE", "ACK", "CANCEL", "BYE", "OPTIONS", "NOTIFY"})
                QVERIFY2(methods.contains(method), qPrintable(allow));
            QVERIFY2(!methods.contains("MESSAGE"), qPrintable(allow));
        };
        // Events other than those of the call, if any.
        const auto strayEvents = [&](int call) {
            driver.drain();
            QStringList out;
            for (const Event &e : std::as_const(driver.seen))
                if (!((e.type == TORVI_EVENT_CALL_STATE || e.type == TORVI_EVENT_INCOMING_CALL) &&
                      e.id == call))
                    out << QStringLiteral("%1/%2: %3").arg(e.type).arg(e.id).arg(e.text);
            return out;
        };

        if (route == "call") {
            Sipp caller("uac_invite_message.xml", nextPeerPort(), {{"ANSWER", "405"}}, toPhone);
            const auto incoming = driver.waitFor(
                [](const Event &e) { return e.type == TORVI_EVENT_INCOMING_CALL; }, 15000);
            QVERIFY(incoming);
            const int call = incoming->id;
            QCOMPARE(ABI(torvi_answer(call)), TORVI_RESULT_OK);
            QVERIFY(driver.waitCallState(call, TORVI_CALL_STATE_CONFIRMED));
            QTRY_VERIFY2_WITH_TIMEOUT(!allowOf(caller).isEmpty(),
                                      qPrintable(caller.messages().right(3000)), 10000);
            checkAllow(allowOf(caller));
            if (QTest::currentTestFailed())
                return;
            QTest::qWait(500);
            QVERIFY(!driver.ended(call));
            const QStringList stray = strayEvents(call);
            QVERIFY2(stray.isEmpty(), qPrintable(stray.join("; ")));
            QCOMPARE(ABI(torvi_hangup(call)), TORVI_RESULT_OK);
            const auto end = driver.waitCallState(call, TORVI_CALL_STATE_DISCONNECTED);
            QVERIFY(end);
            QCOMPARE(end->code, 200);
            QVERIFY2(caller.finished(), qPrintable(caller.errors()));
            return;
        }

        Sipp sender("uac_message.xml", nextPeerPort(), {{"ANSWER", "405"}}, toPhone);
        QVERIFY2(sender.finished(), qPrintable(sender.errors() + sender.messages().right(2000)));
        checkAllow(allowOf(sender));
        if (QTest::currentTestFailed())
            return;
        QTest::qWait(500);
        const QStringList stray = strayEvents(-1);
        QVERIFY2(stray.isEmpty(), qPrintable(stray.join("; ")));

        // The phone lives on: the next caller rings and is answered.
        Sipp next("uac_invite.xml", nextPeerPort(),
                  {{"FROM", "\"Ayşe Yılmaz\" <sip:2002@[local_ip]:[local_port]>"}},
                  {"-s", env("TORVI_TEST_USER"), env("TORVI_TEST_REGISTRAR")});
        const auto rings = driver.waitFor(
            [](const Event &e) { return e.type == TORVI_EVENT_INCOMING_CALL; }, 15000);
        QVERIFY2(rings, qPrintable(next.messages().right(3000)));
        QCOMPARE(ABI(torvi_answer(rings->id)), TORVI_RESULT_OK);
        QVERIFY(driver.waitCallState(rings->id, TORVI_CALL_STATE_CONFIRMED));
        QCOMPARE(ABI(torvi_hangup(rings->id)), TORVI_RESULT_OK);
        QVERIFY(driver.waitCallState(rings->id, TORVI_CALL_STATE_DISCONNECTED));
        QVERIFY2(next.finished(), qPrintable(next.errors()));
    }

    // Devices: the null sinks and the remapped microphone, unique and stable
    // indexes (two sinks share one description), selection by index.
    void devices() {
        TorviAudioDevice list[32]{};
        const int count = ABI(torvi_enum_audio_devices(list, 32));
        QVERIFY(count > 0);
        QMap<QString, int> byName;
        QSet<int> indexes;
        for (int i = 0; i < count; ++i) {
            // The map is keyed by name, so two devices with the same name would hide each other.
            // The "(2)" added to the second twin keeps them apart, and the lookups below rely on
            // that.
            byName[QString::fromUtf8(list[i].name)] = list[i].index;
            QVERIFY(list[i].index >= 0);
            QVERIFY(!indexes.contains(list[i].index));
            indexes.insert(list[i].index);
        }
        for (const char *name :
             {"Torvi-Speaker", "Torvi-Ring", "Torvi-Mic", "Torvi-Twin", "Torvi-Twin (2)"})
            QVERIFY2(byName.contains(name), qPrintable(QStringList(byName.keys()).join(", ")));

        TorviAudioDevice again[32]{};
        // The same devices listed a second time have to come with the same indexes, since an index
        // from an earlier list is what the selection calls are given.
        QCOMPARE(ABI(torvi_enum_audio_devices(again, 32)), count);
        for (int i = 0; i < count; ++i)
            QCOMPARE(byName.value(QString::fromUtf8(again[i].name)), again[i].index);

        TorviAudioDevice rings[32]{};
        const int ringCount = ABI(torvi_enum_ring_devices(rings, 32));
        QVERIFY(ringCount > 0);
        int defaults = 0;
        for (int i = 0; i < ringCount; ++i) {
            // A device that can only record has no place in the list for ringing.
            QVERIFY(rings[i].outputCount > 0);
            // A negative index marks the system default, which is not in the general list. The
            // others have to be found there under the same name and index; -9 stands for a missing
            // name and cannot equal an index that is 0 or more.
            if (rings[i].index < 0)
                ++defaults;
            else
                QCOMPARE(byName.value(QString::fromUtf8(rings[i].name), -9), rings[i].index);
        }
        QCOMPARE(defaults, 1); // the system default, listed for the ring choice

        const int mic = byName["Torvi-Mic"];
        const int speaker = byName["Torvi-Speaker"];
        QCOMPARE(ABI(torvi_set_audio_devices(mic, speaker)), TORVI_RESULT_OK);
        // -5 is neither a device index nor the -1 of the system default, so the checks below can
        // pass only if the call has really written both values.
        int capture = -5, playback = -5;
        QCOMPARE(ABI(torvi_get_audio_devices(&capture, &playback)), TORVI_RESULT_OK);
        QCOMPARE(capture, mic);
        QCOMPARE(playback, speaker);
        QVERIFY(ABI(torvi_set_audio_devices(speaker, speaker)) != 0); // a speaker is no microphone
        QVERIFY(ABI(torvi_set_audio_devices(-1, 999)) != 0);
        // -1 for both is a valid choice, the system defaults. The refusals above tried a wrong
        // kind of device and an index that does not exist.
        QCOMPARE(ABI(torvi_set_audio_devices(-1, -1)), TORVI_RESULT_OK);
        QCOMPARE(ABI(torvi_set_audio_devices(mic, speaker)), TORVI_RESULT_OK);
        QCOMPARE(ABI(torvi_has_tls()), 1);
    }

    // A headset plugged in and pulled out during a call: the lists follow on
    // their own, the call goes on with the system default devices (the far
    // end still hears our microphone), and the headset keeps its identity
    // and its index when it comes back.
    void devicesComeAndGoDuringACall() {
        QVERIFY(!devicesEvent(300)); // nothing changed yet

        QElapsedTimer plugged;
        plugged.start();
        int micModule = loadModule(headsetMic);
        int speakerModule = loadModule(headsetSpeaker);
        QVERIFY(micModule >= 0 && speakerModule >= 0);
        auto event = devicesEvent(5000);
        QVERIFY(event);
        QCOMPARE(event->state, 0);
        qInfo("the lists followed a plugged headset after %lld ms", plugged.elapsed());
        auto devices = devicesByIdentity();
        QVERIFY2(devices.contains("pulse:torvi_usb_mic") &&
                     devices.contains("pulse:torvi_usb_speaker"),
                 qPrintable(QStringList(devices.keys()).join(", ")));
        // Twins are told apart by the server's names, not by their position.
        QCOMPARE(devices.value("pulse:torvi_twin_a").second, QString("Torvi-Twin"));
        QCOMPARE(devices.value("pulse:torvi_twin_b").second, QString("Torvi-Twin (2)"));
        const int mic = devices["pulse:torvi_usb_mic"].first;
        const int speaker = devices["pulse:torvi_usb_speaker"].first;
        char shortBuffer[8]{};
        QCOMPARE(torvi_audio_device_identity(speaker, shortBuffer, sizeof shortBuffer),
                 int(qstrlen("pulse:torvi_usb_speaker")));
        QCOMPARE(QByteArray(shortBuffer), QByteArray("pulse:t")); // cut, NUL-ended
        QCOMPARE(torvi_audio_device_identity(9999, shortBuffer, sizeof shortBuffer),
                 TORVI_RESULT_UNKNOWN_DEVICE);
        QCOMPARE(ABI(torvi_set_audio_devices(mic, speaker)), TORVI_RESULT_OK);

        const int port = nextPeerPort();
        Baresip phone(port, 440);
        driver.seen.clear();
        const int call = ABI(torvi_make_call(account, callee(port, "peer").toUtf8().constData()));
        QVERIFY(call >= 0);
        QVERIFY(driver.waitCallState(call, TORVI_CALL_STATE_CONFIRMED));
        QTRY_COMPARE_WITH_TIMEOUT(streamsOn("torvi_usb_speaker"), 1, 5000);

        unloadModule(micModule);
        unloadModule(speakerModule);
        event = devicesEvent(5000);
        QVERIFY(event);
        QCOMPARE(event->state, TORVI_DEVICES_CAPTURE_GONE | TORVI_DEVICES_PLAYBACK_GONE);
        int capture = -5, playback = -5;
        QCOMPARE(ABI(torvi_get_audio_devices(&capture, &playback)), TORVI_RESULT_OK);
        QCOMPARE(capture, -1);
        QCOMPARE(playback, -1);
        QVERIFY(!devicesByIdentity().contains("pulse:torvi_usb_mic"));
        QTRY_COMPARE_WITH_TIMEOUT(streamsOn("torvi_speaker"), 1, 5000);
        // The tone starts only now: whatever baresip hears came through the
        // system default microphone.
        QProcess tone;
        tone.start("paplay", {"--device=torvi_mic_feed", SOUNDS_DIR "/ringtone.wav"});
        QTest::qWait(2500);
        QCOMPARE(ABI(torvi_hangup(call)), TORVI_RESULT_OK);
        QVERIFY(driver.waitCallState(call, TORVI_CALL_STATE_DISCONNECTED));
        tone.waitForFinished(5000);
        QTest::qWait(300);
        phone.stop();
        const QString audio = phone.receivedAudio().value(0);
        QVERIFY2(!audio.isEmpty(), qPrintable(phone.log().right(2000)));
        QVERIFY2(wavPeak(audio) > 1000, qPrintable(QString::number(wavPeak(audio))));

        // Back again: same identity, same index.
        driver.seen.clear();
        micModule = loadModule(headsetMic);
        speakerModule = loadModule(headsetSpeaker);
        QVERIFY(devicesEvent(5000));
        devices = devicesByIdentity();
        QCOMPARE(devices.value("pulse:torvi_usb_mic").first, mic);
        QCOMPARE(devices.value("pulse:torvi_usb_speaker").first, speaker);
        driver.seen.clear();
        unloadModule(micModule);
        unloadModule(speakerModule);
        QVERIFY(devicesEvent(5000));
        QCOMPARE(ABI(torvi_set_audio_devices(-1, -1)), TORVI_RESULT_OK);
    }

    // The headset chosen for a call, pulled out during the call and plugged
    // in again: the call goes on with the system default devices and goes
    // back to the headset once it is there again and chosen anew (what the
    // service does with the stored choice on the devices event).
    void chosenHeadsetComesBackToTheCall() {
        driver.seen.clear();
        int micModule = loadModule(headsetMic);
        int speakerModule = loadModule(headsetSpeaker);
        QVERIFY(micModule >= 0 && speakerModule >= 0);
        QVERIFY(devicesEvent(5000));
        const auto devices = devicesByIdentity();
        const int mic = devices.value("pulse:torvi_usb_mic", {-1, {}}).first;
        const int speaker = devices.value("pulse:torvi_usb_speaker", {-1, {}}).first;
        QVERIFY(mic >= 0 && speaker >= 0);
        QCOMPARE(ABI(torvi_set_audio_devices(mic, speaker)), TORVI_RESULT_OK);

        const int port = nextPeerPort();
        Baresip phone(port, 440);
        driver.seen.clear();
        const int call = ABI(torvi_make_call(account, callee(port, "peer").toUtf8().constData()));
        QVERIFY(call >= 0);
        QVERIFY(driver.waitCallState(call, TORVI_CALL_STATE_CONFIRMED));
        QTRY_COMPARE_WITH_TIMEOUT(sinksOfStreams(), QStringList{"torvi_usb_speaker"}, 5000);
        QTRY_COMPARE_WITH_TIMEOUT(sourcesOfOwnStreams(), QStringList{"torvi_usb_mic"}, 5000);

        driver.seen.clear();
        unloadModule(micModule);
        unloadModule(speakerModule);
        const auto gone = devicesEvent(5000);
        QVERIFY(gone);
        QCOMPARE(gone->state, TORVI_DEVICES_CAPTURE_GONE | TORVI_DEVICES_PLAYBACK_GONE);
        QTRY_COMPARE_WITH_TIMEOUT(sinksOfStreams(), QStringList{"torvi_speaker"}, 5000);
        QTRY_COMPARE_WITH_TIMEOUT(sourcesOfOwnStreams(), QStringList{"torvi_mic"}, 5000);

        driver.seen.clear();
        micModule = loadModule(headsetMic);
        speakerModule = loadModule(headsetSpeaker);
        QVERIFY(micModule >= 0 && speakerModule >= 0);
        QVERIFY(devicesEvent(5000));
        QCOMPARE(devicesByIdentity().value("pulse:torvi_usb_speaker").first, speaker);
        QCOMPARE(ABI(torvi_set_audio_devices(mic, speaker)), TORVI_RESULT_OK);
        QTRY_COMPARE_WITH_TIMEOUT(sinksOfStreams(), QStringList{"torvi_usb_speaker"}, 12000);
        QTRY_COMPARE_WITH_TIMEOUT(sourcesOfOwnStreams(), QStringList{"torvi_usb_mic"}, 12000);
        // and it stays there
        QTest::qWait(1000);
        QCOMPARE(sinksOfStreams(), QStringList{"torvi_usb_speaker"});
        QCOMPARE(sourcesOfOwnStreams(), QStringList{"torvi_usb_mic"});

        QCOMPARE(ABI(torvi_hangup(call)), TORVI_RESULT_OK);
        QVERIFY(driver.waitCallState(call, TORVI_CALL_STATE_DISCONNECTED));
        phone.stop();
        driver.seen.clear();
        unloadModule(micModule);
        unloadModule(speakerModule);
        QVERIFY(devicesEvent(5000));
        QCOMPARE(ABI(torvi_set_audio_devices(-1, -1)), TORVI_RESULT_OK);
    }

    // Two speakers of the same name: the one chosen is the one that plays,
    // whether it was chosen before the call or during it, and the call
    // can go from one to the other.
    void twinSpeakersStayApart_data() {
        QTest::addColumn<QString>("before");
        QTest::addColumn<QString>("during");
        QTest::newRow("second, before the call") << "torvi_twin_b"
                                                 << "";
        QTest::newRow("first, before the call") << "torvi_twin_a"
                                                << "";
        QTest::newRow("first, then the second") << "torvi_twin_a"
                                                << "torvi_twin_b";
        QTest::newRow("second, then the first") << "torvi_twin_b"
                                                << "torvi_twin_a";
    }
    void twinSpeakersStayApart() {
        QFETCH(QString, before);
        QFETCH(QString, during);
        const auto devices = devicesByIdentity();
        const int first = devices.value("pulse:" + before, {-1, {}}).first;
        QVERIFY(first >= 0);
        QCOMPARE(ABI(torvi_set_audio_devices(-1, first)), TORVI_RESULT_OK);

        const int port = nextPeerPort();
        Baresip phone(port, 440);
        driver.seen.clear();
        const int call = ABI(torvi_make_call(account, callee(port, "peer").toUtf8().constData()));
        QVERIFY(call >= 0);
        QVERIFY(driver.waitCallState(call, TORVI_CALL_STATE_CONFIRMED));
        QTRY_COMPARE_WITH_TIMEOUT(sinksOfStreams(), QStringList{before}, 5000);
        if (!during.isEmpty()) {
            const int second = devices.value("pulse:" + during, {-1, {}}).first;
            QVERIFY(second >= 0);
            QCOMPARE(ABI(torvi_set_audio_devices(-1, second)), TORVI_RESULT_OK);
            QTRY_COMPARE_WITH_TIMEOUT(sinksOfStreams(), QStringList{during}, 5000);
        }
        QTest::qWait(1000);
        QCOMPARE(sinksOfStreams(), QStringList{during.isEmpty() ? before : during});
        int capture = -5, playback = -5;
        QCOMPARE(ABI(torvi_get_audio_devices(&capture, &playback)), TORVI_RESULT_OK);
        QCOMPARE(playback, devices.value("pulse:" + (during.isEmpty() ? before : during)).first);

        QCOMPARE(ABI(torvi_hangup(call)), TORVI_RESULT_OK);
        QVERIFY(driver.waitCallState(call, TORVI_CALL_STATE_DISCONNECTED));
        phone.stop();
        QCOMPARE(ABI(torvi_set_audio_devices(-1, -1)), TORVI_RESULT_OK);
    }

    // A line whose server keeps its voicemail (sipp): the line subscribes to
    // its message summary once registered, the summaries become voicemail
    // events and a body that is no summary changes nothing. Removing the line
    // ends its subscription.
    void voicemailWaiting() {
        const int port = nextPeerPort();
        Sipp server("uas_mwi_server.xml", port,
                    {{"GAP_MS", "300"},
                     {"MESSAGE_ACCOUNT", "sip:*97@127.0.0.1"},
                     {"NEW", "2"},
                     {"OLD", "8"},
                     {"NEW_URGENT", "0"},
                     {"OLD_URGENT", "2"},
                     {"UNSUBSCRIBE_WAIT_MS", "15000"}},
                    {"-m", "2"});
        const QByteArray domain = "127.0.0.1:" + QByteArray::number(port);
        const int line = ABI(torvi_account_add(domain, "2001", "x", "", "udp", 0));
        QVERIFY(line >= 0);
        const auto voicemail = [&] {
            return driver.all(TORVI_EVENT_VOICEMAIL, line);
        };
        QTRY_COMPARE_WITH_TIMEOUT(voicemail().size(), 2, 10000);
        QCOMPARE(voicemail()[0],
                 (Event{TORVI_EVENT_VOICEMAIL, line, 2, 8, line, "sip:*97@127.0.0.1"}));
        QCOMPARE(voicemail()[1], (Event{TORVI_EVENT_VOICEMAIL, line, 0, 8, line, ""}));
        QTest::qWait(800); // the third NOTIFY is no summary
        QCOMPARE(voicemail().size(), 2);
        const QStringList subscribes = server.received("SUBSCRIBE");
        QCOMPARE(subscribes.size(), 1);
        QCOMPARE(header(subscribes[0], "Event"), QString("message-summary"));
        QCOMPARE(header(subscribes[0], "Accept"), QString("application/simple-message-summary"));

        QCOMPARE(ABI(torvi_account_remove(line)), TORVI_RESULT_OK);
        QVERIFY2(server.finished(), qPrintable(server.errors()));
        const QStringList after = server.received("SUBSCRIBE");
        QCOMPARE(after.size(), 2);
        QCOMPARE(header(after[1], "Expires"), QString("0"));
    }

    // A summary sent without a subscription counts only when the packet
    // comes from the line's own server (sipp as registrar) and is addressed
    // to the line; anyone else's, whatever its From or Via says, is ignored.
    void unsolicitedVoicemail_data() {
        QTest::addColumn<bool>("fromServer"); // the registrar sends it itself
        QTest::addColumn<QByteArray>("to");
        QTest::addColumn<QByteArray>("from"); // SERVER: the registrar's host:port
        QTest::addColumn<QByteArray>("via");  // SELF: the sender's own host:port
        QTest::addColumn<bool>("counted");
        QTest::newRow("stranger") << false << QByteArray("sip:2001@127.0.0.1")
                                  << QByteArray("sip:voicemail@SELF") << QByteArray("SELF")
                                  << false;
        QTest::newRow("stranger, From the server")
            << false << QByteArray("sip:2001@127.0.0.1") << QByteArray("sip:voicemail@SERVER")
            << QByteArray("SELF") << false;
        QTest::newRow("stranger, Via names the server")
            << false << QByteArray("sip:2001@127.0.0.1") << QByteArray("sip:voicemail@SERVER")
            << QByteArray("SERVER;rport") << false;
        QTest::newRow("server, another user")
            << true << QByteArray("sip:9999@127.0.0.1") << QByteArray() << QByteArray() << false;
        QTest::newRow("server") << true << QByteArray("sip:2001@127.0.0.1") << QByteArray()
                                << QByteArray() << true;
    }

    void unsolicitedVoicemail() {
        QFETCH(bool, fromServer);
        QFETCH(QByteArray, to);
        QFETCH(QByteArray, from);
        QFETCH(QByteArray, via);
        QFETCH(bool, counted);
        const int port = nextPeerPort();
        const QByteArray domain = "127.0.0.1:" + QByteArray::number(port);
        const QMap<QByteArray, QByteArray> summary{
            {"TO", to}, {"MESSAGE_ACCOUNT", "sip:*98@127.0.0.1"}, {"NEW", "42"}, {"OLD", "1"}};
        QMap<QByteArray, QByteArray> registrar = summary;
        registrar.insert("EXPIRES", "600");
        Sipp server(fromServer ? "uas_registrar_mwi.xml" : "uas_registrar.xml", port, registrar);
        const int line = ABI(torvi_account_add(domain, "2001", "x", "", "udp", 0));
        QVERIFY(line >= 0);
        QVERIFY(driver.waitFor(
            [&](const Event &e) {
                return e.type == TORVI_EVENT_REGISTRATION && e.id == line &&
                       e.state == TORVI_REGISTRATION_REGISTERED;
            },
            10000));
        if (fromServer) {
            QVERIFY2(server.finished(), qPrintable(server.errors()));
        } else {
            static const QRegularExpression contactPort(
                "Contact: <sip:2001@127\\.0\\.0\\.1:(\\d+)");
            const QStringList registers = server.received("REGISTER");
            QVERIFY(!registers.isEmpty());
            const QString phonePort = contactPort.match(registers[0]).captured(1);
            QVERIFY2(!phonePort.isEmpty(), qPrintable(registers[0]));
            const int own = nextPeerPort();
            const QByteArray self = "127.0.0.1:" + QByteArray::number(own);
            QMap<QByteArray, QByteArray> fill = summary;
            fill.insert("FROM", QByteArray(from).replace("SERVER", domain).replace("SELF", self));
            fill.insert("VIA", QByteArray(via).replace("SERVER", domain).replace("SELF", self));
            fill.insert("WAITING", "yes");
            fill.insert("NEW_URGENT", "0");
            fill.insert("OLD_URGENT", "0");
            Sipp sender("uac_unsolicited_mwi.xml", own, fill,
                        {"-s", "2001", "127.0.0.1:" + phonePort});
            QVERIFY2(sender.finished(), qPrintable(sender.errors()));
        }
        const auto voicemail = [&] {
            return driver.all(TORVI_EVENT_VOICEMAIL, line);
        };
        if (counted) {
            QTRY_COMPARE_WITH_TIMEOUT(voicemail().size(), 1, 5000);
            QCOMPARE(voicemail()[0],
                     (Event{TORVI_EVENT_VOICEMAIL, line, 42, 1, line, "sip:*98@127.0.0.1"}));
        } else {
            QTest::qWait(500); // the event would be queued before the answer went
            QCOMPARE(voicemail().size(), 0);
        }
        QCOMPARE(ABI(torvi_account_remove(line)), TORVI_RESULT_OK);
    }

    // A colleague's line watched through our line's server (sipp): ringing,
    // on a call, idle again; a body that is no dialog-info changes nothing;
    // unwatching ends the subscription.
    void colleaguesLineStatus() {
        const int port = nextPeerPort();
        // Three calls here, one more than for the voicemail server, because watching a colleague
        // adds a subscription of its own.
        Sipp server(
            "uas_dialog_server.xml", port,
            {{"GAP_MS", "300"}, {"CALLER", "sip:5555@127.0.0.1"}, {"UNSUBSCRIBE_WAIT_MS", "15000"}},
            {"-m", "3"});
        const QByteArray domain = "127.0.0.1:" + QByteArray::number(port);
        const int line = ABI(torvi_account_add(domain, "2001", "x", "", "udp", 0));
        QVERIFY(line >= 0);
        // The two refusals have their own codes, so a caller can tell an empty target from an
        // account that is not known.
        QCOMPARE(ABI(torvi_watch_line(line, "")), TORVI_RESULT_BAD_TARGET);
        QCOMPARE(ABI(torvi_watch_line(line + 100, "2002")), TORVI_RESULT_UNKNOWN_ACCOUNT);
        const int watch = ABI(torvi_watch_line(line, "2002"));
        QVERIFY(watch >= 0);
        // The events are looked up by the id of the watch, not by that of the line. The line's id
        // comes along in the account field, as the comparisons below show.
        const auto states = [&] {
            return driver.all(TORVI_EVENT_LINE_STATUS, watch);
        };
        QTRY_COMPARE_WITH_TIMEOUT(states().size(), 3, 10000);
        QCOMPARE(states()[0], (Event{TORVI_EVENT_LINE_STATUS, watch, TORVI_LINE_RINGING, 0, line,
                                     "sip:5555@127.0.0.1"}));
        QCOMPARE(states()[1],
                 (Event{TORVI_EVENT_LINE_STATUS, watch, TORVI_LINE_BUSY, 0, line, ""}));
        QCOMPARE(states()[2],
                 (Event{TORVI_EVENT_LINE_STATUS, watch, TORVI_LINE_IDLE, 0, line, ""}));
        QTest::qWait(800); // the fourth NOTIFY is no dialog-info
        QCOMPARE(states().size(), 3);
        QStringList subscribes;
        // The line also subscribes to its own message summary, as voicemailWaiting() shows, so the
        // requests are sorted by their Event header before they are counted.
        for (const QString &request : server.received("SUBSCRIBE"))
            if (header(request, "Event") == "dialog")
                subscribes << request;
        QCOMPARE(subscribes.size(), 1);
        QVERIFY2(subscribes[0].contains("SUBSCRIBE sip:2002@127.0.0.1"), qPrintable(subscribes[0]));
        QCOMPARE(header(subscribes[0], "Accept"), QString("application/dialog-info+xml"));

        QCOMPARE(ABI(torvi_unwatch_line(watch)), TORVI_RESULT_OK);
        // The id is forgotten with the first call, and a second one is answered with an error.
        QCOMPARE(ABI(torvi_unwatch_line(watch)), TORVI_RESULT_UNKNOWN_WATCH);
        QVERIFY2(server.finished(), qPrintable(server.errors()));
        // The last SUBSCRIBE the server received has to be the one that ends the watch.
        QCOMPARE(header(server.received("SUBSCRIBE").last(), "Expires"), QString("0"));
        QCOMPARE(ABI(torvi_account_remove(line)), TORVI_RESULT_OK);
    }

    // The ring tone loops on the ring device until stopped.
    // The call's streams, both ways, and the ring tone's tell the sound server
    // that they are a phone's, so that a desktop set up to quiet or pause
    // other sound during calls does so.
    void streamsCarryThePhoneRole() {
        QVERIFY(account >= 0);
        QCOMPARE(rolesOfOwnStreams(), QStringList{});
        const int port = nextPeerPort();
        Sipp peer("uas_answer.xml", port);
        driver.seen.clear();
        const int call = ABI(torvi_make_call(account, callee(port).toUtf8().constData()));
        QVERIFY(call >= 0);
        QVERIFY(driver.waitCallState(call, TORVI_CALL_STATE_CONFIRMED));
        QTRY_VERIFY_WITH_TIMEOUT(rolesOfOwnStreams().size() >= 2, 5000);
        const QStringList inCall = rolesOfOwnStreams();
        QCOMPARE(inCall, QStringList(inCall.size(), "phone"));
        QCOMPARE(ABI(torvi_hangup(call)), TORVI_RESULT_OK);
        QVERIFY(driver.waitCallState(call, TORVI_CALL_STATE_DISCONNECTED));
        QTRY_COMPARE_WITH_TIMEOUT(rolesOfOwnStreams(), QStringList{}, 5000);

        QCOMPARE(ABI(torvi_ring_start(SOUNDS_DIR "/ringtone.wav")), TORVI_RESULT_OK);
        QTRY_COMPARE_WITH_TIMEOUT(rolesOfOwnStreams(), QStringList{"phone"}, 5000);
        ABI(torvi_ring_stop());
        QTRY_COMPARE_WITH_TIMEOUT(rolesOfOwnStreams(), QStringList{}, 5000);
    }

    // The ring tone loops on the ring device until stopped.
    void ringTone() {
        TorviAudioDevice list[32]{};
        const int count = ABI(torvi_enum_ring_devices(list, 32));
        int ring = -1;
        for (int i = 0; i < count; ++i)
            if (QString::fromUtf8(list[i].name) == "Torvi-Ring")
                ring = list[i].index;
        QVERIFY(ring >= 0);
        QCOMPARE(ABI(torvi_set_ring_device(ring)), TORVI_RESULT_OK);
        // Nothing may be playing on this sink yet, otherwise the stream counted below could be
        // somebody else's.
        QCOMPARE(streamsOn("torvi_ring"), 0);
        QCOMPARE(ABI(torvi_ring_start(SOUNDS_DIR "/ringtone.wav")), TORVI_RESULT_OK);
        QTRY_COMPARE_WITH_TIMEOUT(streamsOn("torvi_ring"), 1, 5000);
        // The ring must be on the ring device alone, even though the system default would also be
        // able to play it.
        QCOMPARE(streamsOn("torvi_speaker"), 0);
        QTest::qWait(4500); // longer than the 3-second file: it loops
        QCOMPARE(streamsOn("torvi_ring"), 1);
        ABI(torvi_ring_stop());
        QTRY_COMPARE_WITH_TIMEOUT(streamsOn("torvi_ring"), 0, 5000);
        // A file that cannot be opened is reported by the call itself and not later through an
        // event.
        QVERIFY(ABI(torvi_ring_start("/nonexistent/ring.wav")) != 0);

        // A ring device pulled out while it rings: the ring goes on from the
        // system default.
        const int module = loadModule({"module-null-sink", "sink_name=torvi_usb_ring",
                                       "sink_properties=device.description=Torvi-USB-Ring"});
        QVERIFY(module >= 0);
        // The new sink's index is looked up only after this event, since the engine's list has to
        // include it by then.
        QVERIFY(driver.waitFor([](const Event &e) { return e.type == TORVI_EVENT_DEVICES; }, 5000));
        const int usbRing = devicesByIdentity().value("pulse:torvi_usb_ring").first;
        QCOMPARE(ABI(torvi_set_ring_device(usbRing)), TORVI_RESULT_OK);
        QCOMPARE(ABI(torvi_ring_start(SOUNDS_DIR "/ringtone.wav")), TORVI_RESULT_OK);
        QTRY_COMPARE_WITH_TIMEOUT(streamsOn("torvi_usb_ring"), 1, 5000);
        driver.seen.clear();
        unloadModule(module);
        const auto gone =
            driver.waitFor([](const Event &e) { return e.type == TORVI_EVENT_DEVICES; }, 5000);
        QVERIFY(gone);
        // Only the ring flag may be set: capture and playback are on the system defaults and have
        // lost nothing.
        QCOMPARE(gone->state, TORVI_DEVICES_RING_GONE);
        // torvi_ring_start() is not called again, so a stream on the default sink shows that the
        // engine moved the ring by itself. The stop below then has to end the moved stream.
        QTRY_COMPARE_WITH_TIMEOUT(streamsOn("torvi_speaker"), 1, 5000);
        ABI(torvi_ring_stop());
        QTRY_COMPARE_WITH_TIMEOUT(streamsOn("torvi_speaker"), 0, 5000);
        QCOMPARE(ABI(torvi_set_ring_device(-1)), TORVI_RESULT_OK);
    }

    // The ring tone on the second of two speakers of the same name plays there.
    void ringToneOnATwin() {
        const int twin = devicesByIdentity().value("pulse:torvi_twin_b", {-1, {}}).first;
        QVERIFY(twin >= 0);
        QCOMPARE(ABI(torvi_set_ring_device(twin)), TORVI_RESULT_OK);
        QCOMPARE(ABI(torvi_ring_start(SOUNDS_DIR "/ringtone.wav")), TORVI_RESULT_OK);
        QTRY_COMPARE_WITH_TIMEOUT(sinksOfStreams(), QStringList{"torvi_twin_b"}, 5000);
        ABI(torvi_ring_stop());
        QTRY_COMPARE_WITH_TIMEOUT(sinksOfStreams(), QStringList{}, 5000);
        QCOMPARE(ABI(torvi_set_ring_device(-1)), TORVI_RESULT_OK);
    }

    // Both MP3 sounds play once on the playback device and end by themselves.
    // The sounds are short, so the stream is followed through PulseAudio's
    // events rather than found by polling.
    void playSound_data() {
        QTest::addColumn<QString>("file");
        QTest::newRow("call start") << "call_start.mp3";
        QTest::newRow("call end") << "call_end.mp3";
    }
    void playSound() {
        QFETCH(QString, file);
        const QByteArray path = QStringLiteral(SOUNDS_DIR "/%1").arg(file).toUtf8();
        // The listener has to be running before the sound starts, or the "new" event of a short
        // sound could be missed. The pause after the start gives pactl time to connect to the
        // server.
        QProcess events;
        events.start("pactl", {"subscribe"});
        QVERIFY(events.waitForStarted());
        QTest::qWait(300);
        QCOMPARE(ABI(torvi_play_sound(path.constData())), TORVI_RESULT_OK);

        // Kept outside the lambda because one read can bring several events. A "remove" that
        // arrives together with "new" is then still there when the second wait looks for it.
        QString seen;
        // Returns the number of the first stream with that kind of event, such as 42 from "Event
        // 'new' on sink-input #42", or an empty string after 5 seconds. It reads in steps of up to
        // 50 ms and searches all the text collected so far, since a line can arrive in pieces.
        const auto waitEvent = [&](const QString &kind) -> QString {
            const QRegularExpression line("Event '" + kind + "' on sink-input #(\\d+)");
            QElapsedTimer timer;
            timer.start();
            while (timer.elapsed() < 5000) {
                events.waitForReadyRead(50);
                seen += QString::fromUtf8(events.readAllStandardOutput());
                const auto match = line.match(seen);
                if (match.hasMatch())
                    return match.captured(1);
            }
            return {};
        };
        const QString stream = waitEvent("new");
        QVERIFY2(!stream.isEmpty(), qPrintable(seen));
        // This has to follow at once: once the sound has ended, its stream is no longer listed and
        // the sink cannot be found out.
        QCOMPARE(sinkOfStream(stream), QString("torvi_speaker"));
        // The number has to be the same as before, which ties the ending to the very stream that
        // was started. No stop has been called up to this point.
        QCOMPARE(waitEvent("remove"), stream); // it ended by itself
        // "pactl subscribe" runs until it is told to end, so it is killed here and then waited
        // for.
        events.kill();
        events.waitForFinished();
        ABI(torvi_play_sound_stop());
        QVERIFY(ABI(torvi_play_sound("/nonexistent/sound.mp3")) != 0);
    }

    // Calls that are gone: transfers and recording are refused, the
    // conference answers that the calls are not active.
    void endedCallsAreRefused() {
        QVERIFY(ABI(torvi_transfer(0, "1002")) != 0);
        QVERIFY(ABI(torvi_transfer_replace(0, 1)) != 0);
        // The conference and the recording each have a code of their own for this case, while for
        // the two transfers any error will do.
        QCOMPARE(ABI(torvi_conference(0, 1)), TORVI_RESULT_CALL_NOT_ACTIVE);
        QCOMPARE(ABI(torvi_record_start(0, "/tmp/x.wav")), TORVI_RESULT_CALL_NOT_CONNECTED);
        QCOMPARE(ABI(torvi_is_recording()), 0);
        // Called with no recording running; the engine has to put up with that.
        ABI(torvi_record_stop());
    }

    // A real second phone: baresip receives the DTMF digits as RFC 4733
    // events and the audio from our microphone (a tone played into the
    // null sink that feeds it).
    void dtmfAndAudioReachARealPhone() {
        const int port = nextPeerPort();
        Baresip phone(port, 440);
        QVERIFY(phone.process.state() == QProcess::Running);
        const int call = ABI(torvi_make_call(account, callee(port, "peer").toUtf8().constData()));
        QVERIFY(call >= 0);
        QVERIFY(driver.waitCallState(call, TORVI_CALL_STATE_CONFIRMED));
        QProcess tone;
        tone.start("paplay", {"--device=torvi_mic_feed", SOUNDS_DIR "/ringtone.wav"});
        QTest::qWait(1000);
        QCOMPARE(ABI(torvi_send_dtmf(call, "1")), TORVI_RESULT_OK);
        QTest::qWait(600);
        QCOMPARE(ABI(torvi_send_dtmf(call, "2")), TORVI_RESULT_OK);
        // Sent straight after "2" without a pause, so the digits of two calls have to line up one
        // behind the other.
        QCOMPARE(ABI(torvi_send_dtmf(call, "9#")), TORVI_RESULT_OK); // queued behind the first
        // Hanging up at once would cut off digits that are still waiting. The pause lets the queue
        // run empty first.
        QTest::qWait(2500);
        QCOMPARE(ABI(torvi_hangup(call)), TORVI_RESULT_OK);
        QVERIFY(driver.waitCallState(call, TORVI_CALL_STATE_DISCONNECTED));
        tone.waitForFinished(5000);
        QTest::qWait(300);
        phone.stop();
        const QString log = phone.log();
        QStringList digits;
        // A telephone event is sent in several packets while the key is down. Only reports with
        // the end mark set are counted, so that each key press gives one digit.
        static const QRegularExpression received("received event: '(.)' \\(end=1\\)");
        for (auto it = received.globalMatch(log); it.hasNext();)
            digits << it.next().captured(1);
        // The list checks the order as well as the number of digits, across three separate calls
        // to the engine.
        QCOMPARE(digits, (QStringList{"1", "2", "9", "#"}));
        const QString audio = phone.receivedAudio().value(0);
        QVERIFY2(!audio.isEmpty(), qPrintable(log.right(2000)));
        QVERIFY2(wavPeak(audio) > 1000, qPrintable(QString::number(wavPeak(audio))));
    }

    // Shutting down with a call up ends the call (the peer gets its BYE),
    // and the log holds SIP messages but no password; nothing of
    // liblinphone's lands in the home folder.
    void shutdownWithCallUp() {
        const int port = nextPeerPort();
        Sipp peer("uas_answer.xml", port);
        const int call = ABI(torvi_make_call(account, callee(port).toUtf8().constData()));
        QVERIFY(call >= 0);
        QVERIFY(driver.waitCallState(call, TORVI_CALL_STATE_CONFIRMED));
        QElapsedTimer timer;
        timer.start();
        torvi_shutdown();
        qInfo("torvi_shutdown with a call up took %lld ms", timer.elapsed());
        QVERIFY(peer.finished());
        // Only this call's BYE counts: the port may have served an earlier
        // test's peer, whose call the shutdown ends as well.
        const QString callId = header(peer.received("INVITE").value(0), "Call-ID");
        QVERIFY(!callId.isEmpty());
        int byes = 0;
        for (const QString &bye : peer.received("BYE"))
            byes += header(bye, "Call-ID") == callId ? 1 : 0;
        QCOMPARE(byes, 1);

        QFile log(logPath);
        QVERIFY(log.open(QIODevice::ReadOnly));
        const QByteArray text = log.readAll();
        QVERIFY(text.contains("REGISTER sip:"));
        QVERIFY(text.contains("INVITE sip:"));
        QVERIFY(!text.contains(env("TORVI_TEST_PASSWORD").toUtf8()));
        QVERIFY(!text.contains("yanlis-parola"));
        // The digest answers went out (and were logged) without their digest.
        QVERIFY(text.contains("response=\"(removed)\""));
        QVERIFY2(!QRegularExpression("response=\"?[0-9a-f]{32}").match(text).hasMatch(),
                 "a digest answer that a reader could guess the password from");

        QStringList stray;
        const QString home = QDir::homePath();
        QProcess find;
        find.start("find", {home, "-iname", "*linphone*"});
        find.waitForFinished();
        QCOMPARE(QString::fromUtf8(find.readAllStandardOutput()).trimmed(), QString());

        // Calls after shutdown are refused, not crashes.
        QVERIFY(torvi_make_call(account, "1002") < 0);
        TorviEvent event{};
        while (torvi_poll_event(&event)) {
        }
    }

    void cleanupTestCase() {
        // After a full run this is the second shutdown in a row, and it has to do no harm. When
        // only some tests were chosen, it is the one that stops the engine.
        torvi_shutdown();
        qInfo("slowest export: %.2f ms (%s)", slowestExportMs, slowestExport.constData());
        const QString out = env("TORVI_EXPORT_LATENCY_FILE");
        if (!out.isEmpty()) {
            QFile file(out);
            // Opening with WriteOnly empties the file first, so it holds the result of the latest
            // run alone: the time with two decimals, a space and the call's text.
            if (file.open(QIODevice::WriteOnly))
                file.write(QByteArray::number(slowestExportMs, 'f', 2) + " " + slowestExport +
                           "\n");
        }
    }
};

// The guiless main creates a QCoreApplication, which provides what timers and processes need
// without a display. The .moc file is included because the class with Q_OBJECT is defined in this
// source file and not in a header.
QTEST_GUILESS_MAIN(TestEnginePeers)
#include "tst_engine_peers.moc"
