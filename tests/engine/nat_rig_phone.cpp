// The phone of the NAT rig (tests/engine/nat-rig/nat-rig.sh): the real engine
// behind the home router, driven through its C interface for one case of the
// rig, with the far-end phone started in the far end's namespace: baresip
// (no ICE), or for the ICE cases this program again as a second engine
// ("far-engine", registered as 2001).
// What reaches each end is counted on the wire by nftables counters in the
// home and far namespaces (UDP packets over 100 bytes outside the SIP port:
// the audio, whether sent directly or through the TURN relay). Prints one
// "[rig] <case>: PASS|FAIL ..." line per case; exit status 0 only when all
// of them passed.
//
// The rig tells it where things are through the environment:
//   TORVI_RIG_NS_HOME, TORVI_RIG_NS_ROUTER, TORVI_RIG_NS_FAR  the namespaces
//   TORVI_RIG_DIR        the case's folder; the phone writes only under phone/
//   TORVI_RIG_KAMAILIO_LOG  the registrar's log (saved registrations)
//   TORVI_RIG_PASSWORD, TORVI_RIG_TURN_USER, TORVI_RIG_TURN_PASSWORD
#include "engine_peers.h"

#include <QCoreApplication>
#include <QDirIterator>
#include <QTextStream>

#include <dlfcn.h>

#include <cstdio>

namespace {

constexpr const char *kProvider = "198.51.100.10";
constexpr const char *kStun = "198.51.100.20:3478";
constexpr const char *kFarNumber = "sip:2000@198.51.100.10";
constexpr const char *kOurAddress = "sip:1001@198.51.100.10";
// The far end's own engine (with ICE), registered as 2001.
constexpr const char *kFarEngineNumber = "sip:2001@198.51.100.10";
// Audio at 20 ms a packet is 250 packets in 5 s; a working direction shows
// most of them, a broken one next to none.
constexpr int kRtpWindowSeconds = 5;
constexpr int kRtpEnough = 150;

using SetOption = int32_t (*)(int32_t, const char *, const char *);
using NetworkChanged = int32_t (*)();

// The additions for networks behind NAT, when this engine has them.
SetOption setOption() {
    return reinterpret_cast<SetOption>(dlsym(RTLD_DEFAULT, "torvi_account_set_option"));
}
NetworkChanged networkChanged() {
    return reinterpret_cast<NetworkChanged>(dlsym(RTLD_DEFAULT, "torvi_network_changed"));
}

QString env(const char *name) {
    return qEnvironmentVariable(name);
}

void say(const QString &line) {
    std::fprintf(stdout, "%s\n", line.toUtf8().constData());
    std::fflush(stdout);
}

void note(const QString &line) {
    std::fprintf(stderr, "[Torvi] rig: %s\n", line.toUtf8().constData());
}

// Runs a command inside a namespace; its standard output.
QString inNamespace(const QString &ns, const QStringList &command, int ms = 5000) {
    QProcess process;
    process.start("ip", QStringList{"netns", "exec", ns} + command);
    if (!process.waitForFinished(ms)) {
        process.kill();
        process.waitForFinished(1000);
        return {};
    }
    return QString::fromUtf8(process.readAllStandardOutput());
}

// An nftables counter's packets in a namespace's "rig" table; -1 when it
// cannot be read.
int counter(const QString &ns, const QString &family, const QString &name) {
    const QString text = inNamespace(ns, {"nft", "list", "counter", family, "rig", name});
    const auto match = QRegularExpression("packets (\\d+)").match(text);
    return match.hasMatch() ? match.captured(1).toInt() : -1;
}

struct Rtp {
    int toFar = 0, toHome = 0;
    bool twoWay() const { return toFar >= kRtpEnough && toHome >= kRtpEnough; }
    QString text() const { return QStringLiteral("rtp a->b %1 b->a %2").arg(toFar).arg(toHome); }
};

// The audio packets that reach each end over the window.
Rtp measure() {
    const QString far = env("TORVI_RIG_NS_FAR"), home = env("TORVI_RIG_NS_HOME");
    const int far0 = counter(far, "inet", "rtp_in"), home0 = counter(home, "inet", "rtp_in");
    QTest::qWait(kRtpWindowSeconds * 1000);
    return {counter(far, "inet", "rtp_in") - far0, counter(home, "inet", "rtp_in") - home0};
}

// baresip in the far end's namespace on 198.51.100.30:5060: answers at once,
// sends a tone. ice: it takes part in ICE (host candidates only). dial: an
// address it calls as soon as it has started.
class FarPhone {
public:
    FarPhone(const QString &folder, bool ice, const QString &dial = {}) : dir(folder) {
        QDir().mkpath(dir);
        write("accounts",
              QStringLiteral("<sip:peer@198.51.100.30:5060>;regint=0;answermode=auto%1\n")
                  .arg(ice ? ";medianat=ice" : ""));
        QString config = "poll_method\t\tepoll\n"
                         "sip_listen\t\t198.51.100.30:5060\n"
                         "audio_player\t\taubridge,rig\n"
                         "audio_source\t\tausine,440\n"
                         "audio_alert\t\taubridge,rig\n"
                         "ausrc_srate\t\t48000\n"
                         "ausrc_channels\t\t2\n"
                         "rtp_ports\t\t10000-10099\n"
                         "module_path\t\t/usr/lib/baresip/modules\n"
                         "module\t\t\tg711.so\n"
                         "module\t\t\tausine.so\n"
                         "module\t\t\taubridge.so\n"
                         "module_app\t\taccount.so\n"
                         "module_app\t\tmenu.so\n";
        if (ice)
            config += "module\t\t\tice.so\n";
        write("config", config);
        process.setProcessChannelMode(QProcess::MergedChannels);
        process.setStandardOutputFile(dir + "/baresip.log");
        QStringList args{"netns", "exec", env("TORVI_RIG_NS_FAR"), "baresip", "-f", dir, "-v"};
        if (!dial.isEmpty())
            args << "-e"
                 << "/dial " + dial;
        process.start("ip", args);
        process.waitForStarted();
    }
    ~FarPhone() {
        if (process.state() != QProcess::NotRunning) {
            process.terminate();
            if (!process.waitForFinished(3000)) {
                process.kill();
                process.waitForFinished(2000);
            }
        }
    }

private:
    void write(const QString &name, const QString &text) {
        QFile file(dir + "/" + name);
        if (file.open(QIODevice::WriteOnly))
            file.write(text.toUtf8());
    }
    QString dir;
    QProcess process;
};

// The registrar's word on each saved registration, in order: the contact
// as saved and the address it came from.
struct Registration {
    QString user, contact, source;
};
QList<Registration> registrations() {
    QFile file(env("TORVI_RIG_KAMAILIO_LOG"));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QList<Registration> out;
    static const QRegularExpression line(
        "rig: REGISTER saved for (\\S+) contact (.*) from (\\S+)\\r?$",
        QRegularExpression::MultilineOption);
    for (auto it = line.globalMatch(QString::fromUtf8(file.readAll())); it.hasNext();) {
        const auto match = it.next();
        out.append({match.captured(1), match.captured(2), match.captured(3)});
    }
    return out;
}

// A second engine in the far end's namespace, registered as 2001 with ICE
// (and the STUN server) on: a far phone that takes part in ICE properly. It
// answers every call; the rig's phone program in its "far-engine" role.
class FarEngine {
public:
    explicit FarEngine(const QString &folder) {
        QDir().mkpath(folder + "/tmp");
        process.setProcessChannelMode(QProcess::MergedChannels);
        process.setStandardOutputFile(folder + "/far-engine.out");
        process.start("ip", {"netns", "exec", env("TORVI_RIG_NS_FAR"), "env",
                             "TMPDIR=" + folder + "/tmp", "TORVI_RIG_FAR_DIR=" + folder,
                             QCoreApplication::applicationFilePath(), "far-engine"});
        process.waitForStarted();
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < 15000 && !ready()) {
            if (process.state() == QProcess::NotRunning)
                break;
            QTest::qWait(100);
        }
    }
    ~FarEngine() {
        if (process.state() != QProcess::NotRunning) {
            process.terminate();
            if (!process.waitForFinished(5000)) {
                process.kill();
                process.waitForFinished(2000);
            }
        }
    }
    bool ready() const {
        for (const Registration &saved : registrations())
            if (saved.user == "2001")
                return true;
        return false;
    }

private:
    QProcess process;
};

struct Options {
    QList<std::pair<QByteArray, QByteArray>> values;
};

class Phone {
public:
    peers::Driver driver;
    int account = -1;
    bool optionsMissing = false;

    // Adds and registers the line with these NAT settings; false when it did
    // not register within 15 s.
    bool registerLine(const Options &options, const char *user = "1001") {
        account = torvi_account_add(kProvider, user, env("TORVI_RIG_PASSWORD").toUtf8().constData(),
                                    "Rig", "udp", 0);
        if (account < 0)
            return false;
        if (const SetOption set = setOption()) {
            for (const auto &[key, value] : options.values)
                if (set(account, key.constData(), value.constData()) != 0)
                    note("option " + QString::fromUtf8(key) + " refused");
        } else if (!options.values.isEmpty()) {
            optionsMissing = true;
            note("this engine has no torvi_account_set_option; the line runs without its NAT "
                 "settings");
        }
        return registered(15000);
    }
    bool registered(int ms) {
        const auto event = driver.waitFor(
            [&](const peers::Event &e) {
                return e.type == TORVI_EVENT_REGISTRATION && e.id == account &&
                       e.state == TORVI_REGISTRATION_REGISTERED;
            },
            ms);
        return event.has_value();
    }
    // Calls the far end and waits until the call is up; the call id, or -1.
    int callFarEnd(const char *target = kFarNumber) {
        const int call = torvi_make_call(account, target);
        if (call < 0 || !driver.waitCallState(call, TORVI_CALL_STATE_CONFIRMED, 15000))
            return -1;
        QTest::qWait(1500); // connectivity checks and the first packets
        return call;
    }
    // Waits for an incoming call and answers it; the call id, or -1.
    int answerIncoming(int ms) {
        const auto incoming = driver.waitFor(
            [](const peers::Event &e) { return e.type == TORVI_EVENT_INCOMING_CALL; }, ms);
        if (!incoming)
            return -1;
        torvi_answer(incoming->id);
        if (!driver.waitCallState(incoming->id, TORVI_CALL_STATE_CONFIRMED, 10000))
            return -1;
        QTest::qWait(1500);
        return incoming->id;
    }
};

Options stunOnly() {
    return {{{"stun_server", kStun}, {"ice", "0"}}};
}
Options iceWithStun() {
    return {{{"stun_server", kStun}, {"ice", "1"}}};
}
Options turnRelay() {
    return {{{"stun_server", kStun},
             {"ice", "1"},
             {"turn", "1"},
             {"turn_user", env("TORVI_RIG_TURN_USER").toUtf8()},
             {"turn_password", env("TORVI_RIG_TURN_PASSWORD").toUtf8()}}};
}

QString verdict(const QString &name, bool pass, const QString &detail) {
    return QStringLiteral("[rig] %1: %2 %3").arg(name, pass ? "PASS" : "FAIL", detail);
}

QString farDir(const QString &name) {
    return env("TORVI_RIG_DIR") + "/far-" + name;
}

QString engineLog() {
    QFile file(env("TORVI_RIG_DIR") + "/phone/engine.log");
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll());
}

// The audio address of the first SDP body in text: what it told the far end
// to send to, the audio line's own c= where it has one.
QString audioAddress(const QString &text) {
    static const QRegularExpression session("\nc=IN IP4 ([0-9.]+)");
    const auto first = session.match(text);
    if (!first.hasMatch())
        return {};
    const qsizetype audio = text.indexOf("\nm=audio ", first.capturedEnd());
    const auto media = session.match(text, audio < 0 ? first.capturedEnd() : audio);
    const bool inAudio = audio >= 0 && media.hasMatch() &&
                         !text.mid(audio, media.capturedStart() - audio).contains("\nv=0");
    return inAudio ? media.captured(1) : first.captured(1);
}

// For an outgoing call: the engine's offer, the first SDP body in its log.
QString offeredAddress() {
    return audioAddress(engineLog());
}

// The audio address of the first message the engine sent whose start line
// matches start and that has an SDP body (up to the log's next line).
QString sentAddress(const QString &start) {
    const QString text = engineLog();
    const QRegularExpression sent("message sent to [^\n]*\n" + start + "[^\r\n]*\r?\n");
    static const QRegularExpression nextLine("\n\\d{4}-\\d\\d-\\d\\d ");
    for (auto it = sent.globalMatch(text); it.hasNext();) {
        const auto found = it.next();
        const auto end = nextLine.match(text, found.capturedEnd());
        const QString message =
            text.mid(found.capturedStart(),
                     (end.hasMatch() ? end.capturedStart() : text.size()) - found.capturedStart());
        if (message.contains("\nm=audio "))
            return audioAddress(message);
    }
    return {};
}

// An outgoing call with two-way audio, with the line's NAT settings.
QString outgoingAudio(const QString &name, const Options &options, bool farIce) {
    FarPhone far(farDir(name), farIce);
    Phone phone;
    if (!phone.registerLine(options))
        return verdict(name, false, "the line did not register");
    const int call = phone.callFarEnd();
    if (call < 0)
        return verdict(name, false, "the call was not answered");
    const Rtp rtp = measure();
    torvi_hangup(call);
    phone.driver.waitCallState(call, TORVI_CALL_STATE_DISCONNECTED, 5000);
    return verdict(name, rtp.twoWay(),
                   rtp.text() + ", offered " + offeredAddress() +
                       (phone.optionsMissing ? " (engine without NAT settings)" : ""));
}

// An answered call with two-way audio, with the line's NAT settings; the far
// end (no ICE) sends to the address of our answer.
QString incomingAudio(const QString &name, const Options &options) {
    Phone phone;
    if (!phone.registerLine(options))
        return verdict(name, false, "the line did not register");
    FarPhone far(farDir(name), false, kOurAddress);
    const int call = phone.answerIncoming(15000);
    if (call < 0)
        return verdict(name, false, "no call came in, or it was not answered");
    const Rtp rtp = measure();
    torvi_hangup(call);
    phone.driver.waitCallState(call, TORVI_CALL_STATE_DISCONNECTED, 5000);
    return verdict(name, rtp.twoWay(),
                   rtp.text() + ", answered with " + sentAddress("SIP/2\\.0 200 ") +
                       ", offered again " + sentAddress("INVITE ") +
                       (phone.optionsMissing ? " (engine without NAT settings)" : ""));
}

// An outgoing call with two-way audio to the far end's engine (ICE on both
// sides), with the line's NAT settings.
QString outgoingToIcePeer(const QString &name, const Options &options) {
    FarEngine far(farDir(name));
    if (!far.ready())
        return verdict(name, false, "the far-end engine did not register");
    Phone phone;
    if (!phone.registerLine(options))
        return verdict(name, false, "the line did not register");
    const int call = phone.callFarEnd(kFarEngineNumber);
    if (call < 0)
        return verdict(name, false, "the call was not answered");
    const Rtp rtp = measure();
    torvi_hangup(call);
    phone.driver.waitCallState(call, TORVI_CALL_STATE_DISCONNECTED, 5000);
    return verdict(name, rtp.twoWay(),
                   rtp.text() + ", offered " + offeredAddress() + " (far end with ICE)" +
                       (phone.optionsMissing ? " (engine without NAT settings)" : ""));
}

// Every file under root that holds needle.
QStringList filesHolding(const QString &root, const QByteArray &needle) {
    QStringList out;
    QDirIterator it(root, QDir::Files | QDir::Hidden | QDir::System | QDir::NoSymLinks,
                    QDirIterator::Subdirectories);
    int searched = 0;
    while (it.hasNext() && searched < 100000) {
        const QString path = it.next();
        ++searched;
        QFile file(path);
        if (file.open(QIODevice::ReadOnly) && file.readAll().contains(needle))
            out << path;
    }
    return out;
}

// The TURN password never lands in what the program writes: its log, its
// private folder (while it runs and after), its per-user folders.
QString turnPasswordHidden(const QString &name) {
    const QString root = env("TORVI_RIG_DIR") + "/phone";
    const QByteArray secret = env("TORVI_RIG_TURN_PASSWORD").toUtf8();
    FarEngine far(farDir(name));
    Phone phone;
    const bool up = far.ready() && phone.registerLine(turnRelay());
    int call = up ? phone.callFarEnd(kFarEngineNumber) : -1;
    QStringList found = filesHolding(root, secret);
    if (call >= 0)
        torvi_hangup(call);
    torvi_shutdown();
    found += filesHolding(root, secret);
    found.removeDuplicates();
    const int files = int(filesHolding(root, "").size());
    if (!up || call < 0 || phone.optionsMissing)
        return verdict(name, false,
                       QStringLiteral("the TURN call did not happen (%1), nothing to search")
                           .arg(phone.optionsMissing ? "engine without NAT settings" : "no call"));
    return verdict(name, found.isEmpty(),
                   found.isEmpty() ? QStringLiteral("%1 files searched").arg(files)
                                   : "found in " + found.join(' '));
}

// After 90 s without traffic of its own behind a router that forgets UDP
// mappings after 20/30 s, an incoming call reaches the phone within 2 s of
// reaching the router: the keep-alive (default period) held the mapping.
QString idleIncoming(const QString &name) {
    Phone phone;
    if (!phone.registerLine({}))
        return verdict(name, false, "the line did not register");
    // TORVI_RIG_IDLE_SECONDS shortens the wait when trying the rig out.
    const int idle =
        env("TORVI_RIG_IDLE_SECONDS").isEmpty() ? 90 : env("TORVI_RIG_IDLE_SECONDS").toInt();
    // After the idle time the call comes at the worst moment: once nothing
    // went from the phone to the provider for 21 s (the router has forgotten
    // the mapping by then), or 31 s later at the most (a phone that keeps it
    // alive is never quiet that long).
    const QString home = env("TORVI_RIG_NS_HOME");
    QElapsedTimer total, quiet;
    total.start();
    quiet.start();
    int sent = counter(home, "inet", "sip_out");
    qint64 longest = 0;
    while (total.elapsed() < (idle + 31) * 1000 &&
           (total.elapsed() < idle * 1000 || quiet.elapsed() < 21000)) {
        QTest::qWait(200);
        const int now = counter(home, "inet", "sip_out");
        if (now != sent) {
            sent = now;
            longest = std::max(longest, quiet.elapsed());
            quiet.restart();
        }
    }
    longest = std::max(longest, quiet.elapsed());
    const QString router = env("TORVI_RIG_NS_ROUTER");
    const int before = counter(router, "ip", "invite_in");
    FarPhone far(farDir(name), false, kOurAddress);
    // The INVITE reached the router after the last look that did not see it:
    // the time from then to the phone's event is the most it took.
    QElapsedTimer clock;
    clock.start();
    qint64 notYet = 0;
    bool atRouter = false;
    std::optional<peers::Event> incoming;
    while (clock.elapsed() < 15000 && !incoming) {
        const qint64 looked = clock.elapsed();
        if (!atRouter) {
            if (counter(router, "ip", "invite_in") > before)
                atRouter = true;
            else
                notYet = looked;
        }
        incoming = phone.driver.waitFor(
            [](const peers::Event &e) { return e.type == TORVI_EVENT_INCOMING_CALL; }, 0);
        if (!incoming)
            QTest::qWait(50);
    }
    const qint64 late = clock.elapsed() - notYet;
    if (!atRouter && counter(router, "ip", "invite_in") > before)
        atRouter = true;
    if (!atRouter)
        return verdict(name, false, "no INVITE reached the router");
    if (!incoming)
        return verdict(name, false,
                       QStringLiteral("the INVITE reached the router but not the phone within "
                                      "15 s (longest silence toward the provider %1 s)")
                           .arg(longest / 1000));
    torvi_answer(incoming->id);
    Rtp rtp;
    if (phone.driver.waitCallState(incoming->id, TORVI_CALL_STATE_CONFIRMED, 10000)) {
        QTest::qWait(1500);
        rtp = measure();
    }
    torvi_hangup(incoming->id);
    return verdict(name, late <= 2000 && rtp.twoWay(),
                   QStringLiteral("after %1 s idle (longest silence toward the provider %2 s) "
                                  "the INVITE reached the phone within %3 ms of the router, ")
                           .arg(total.elapsed() / 1000)
                           .arg(longest / 1000)
                           .arg(late) +
                       rtp.text());
}

// Moves the home network's phone to another address, as a new DHCP lease
// does, and tells the engine where it can.
void moveHome() {
    const QString home = env("TORVI_RIG_NS_HOME");
    inNamespace(home, {"ip", "addr", "del", "192.0.2.10/24", "dev", "eth0"});
    inNamespace(home, {"ip", "addr", "add", "192.0.2.11/24", "dev", "eth0"});
    inNamespace(home, {"ip", "route", "replace", "default", "via", "192.0.2.1"});
    if (const NetworkChanged changed = networkChanged())
        changed();
    else
        note("this engine has no torvi_network_changed; left to the SIP stack's own detection");
}

// The line re-registers from its new address within 5 s of the change, and
// a call to it then reaches it with two-way audio.
QString addressChange(const QString &name) {
    Phone phone;
    if (!phone.registerLine({}))
        return verdict(name, false, "the line did not register");
    // The REGISTER that counts comes from the new address (through the
    // router's new mapping, so from another source than before) and names a
    // contact there: the new address itself or the mapping the registrar saw.
    const QList<Registration> earlier = registrations();
    const QString oldSource = earlier.isEmpty() ? QString() : earlier.last().source;
    moveHome();
    QElapsedTimer clock;
    clock.start();
    QString contact;
    while (clock.elapsed() < 5000 && contact.isEmpty()) {
        const QList<Registration> now = registrations();
        for (qsizetype i = earlier.size(); i < now.size(); ++i)
            if (now[i].source != oldSource &&
                (now[i].contact.contains("192.0.2.11") || now[i].contact.contains(now[i].source)))
                contact = now[i].contact;
        if (contact.isEmpty())
            QTest::qWait(50);
    }
    if (contact.isEmpty())
        return verdict(name, false,
                       "no registration from the new address within 5 s (was from " + oldSource +
                           ")");
    const qint64 took = clock.elapsed();
    FarPhone far(farDir(name), false, kOurAddress);
    const int call = phone.answerIncoming(10000);
    if (call < 0)
        return verdict(name, false,
                       QStringLiteral("re-registered in %1 ms, but no call reached it").arg(took));
    const Rtp rtp = measure();
    torvi_hangup(call);
    return verdict(name, rtp.twoWay(),
                   QStringLiteral("re-registered in %1 ms (%2), incoming ")
                           .arg(took)
                           .arg(contact.section('<', 1).section(';', 0, 0)) +
                       rtp.text());
}

// A call up while the address changes keeps its audio (ICE on).
QString addressChangeInCall(const QString &name) {
    FarEngine far(farDir(name));
    if (!far.ready())
        return verdict(name, false, "the far-end engine did not register");
    Phone phone;
    if (!phone.registerLine(iceWithStun()))
        return verdict(name, false, "the line did not register");
    const int call = phone.callFarEnd(kFarEngineNumber);
    if (call < 0)
        return verdict(name, false, "the call was not answered");
    const Rtp first = measure();
    moveHome();
    QTest::qWait(5000);
    const Rtp after = measure();
    const bool up = !phone.driver.ended(call);
    torvi_hangup(call);
    return verdict(name, first.twoWay() && after.twoWay() && up,
                   "before " + first.text() + ", after " + after.text() +
                       (up ? "" : " (the call ended)") +
                       (phone.optionsMissing ? " (engine without NAT settings)" : ""));
}

// The far-end engine's role: registers 2001 with ICE and answers every call,
// until it is ended (at most 170 s).
int farEngine() {
    const QString folder = env("TORVI_RIG_FAR_DIR");
    if (torvi_init(3, (folder + "/engine.log").toUtf8().constData()) != 0)
        return 1;
    // G.711 only, as the far baresip: its packets are of one size, silence
    // or not, and so counted whatever the microphone hears.
    TorviCodec codecs[64] = {};
    const int count = torvi_enum_codecs(codecs, 64);
    for (int i = 0; i < count; ++i)
        if (qstrcmp(codecs[i].id, "PCMU/8000/1") != 0)
            torvi_set_codec_priority(codecs[i].id, 0);
    Phone far;
    if (!far.registerLine(iceWithStun(), "2001")) {
        note("the far-end engine did not register");
        torvi_shutdown();
        return 1;
    }
    QElapsedTimer clock;
    clock.start();
    qsizetype answered = 0;
    while (clock.elapsed() < 170000) {
        far.driver.drain();
        for (qsizetype i = answered; i < far.driver.seen.size(); ++i)
            if (far.driver.seen[i].type == TORVI_EVENT_INCOMING_CALL)
                torvi_answer(far.driver.seen[i].id);
        answered = far.driver.seen.size();
        QTest::qWait(50);
    }
    torvi_shutdown();
    return 0;
}

} // namespace

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s CASE\n", argv[0]);
        return 2;
    }
    const QString name = QString::fromUtf8(argv[1]);
    if (name == "far-engine")
        return farEngine();
    const QString phoneDir = env("TORVI_RIG_DIR") + "/phone";
    QDir().mkpath(phoneDir);
    if (torvi_init(5, (phoneDir + "/engine.log").toUtf8().constData()) != 0) {
        say(verdict(name, false, "the engine did not start"));
        return 1;
    }
    QString line;
    if (name == "stun-port-preserving")
        line = outgoingAudio(name, stunOnly(), false);
    else if (name == "stun-answered")
        line = incomingAudio(name, stunOnly());
    else if (name == "turn-port-randomising")
        line = outgoingToIcePeer(name, turnRelay());
    else if (name == "relay-no-stun" || name == "relay-no-stun-randomising")
        line = outgoingAudio(name, {}, false);
    else if (name == "turn-password-hidden")
        line = turnPasswordHidden(name);
    else if (name == "idle-incoming")
        line = idleIncoming(name);
    else if (name == "address-change")
        line = addressChange(name);
    else if (name == "address-change-in-call")
        line = addressChangeInCall(name);
    else
        line = verdict(name, false, "no such case");
    if (name != "turn-password-hidden")
        torvi_shutdown();
    say(line);
    return line.contains(": PASS") ? 0 : 1;
}
