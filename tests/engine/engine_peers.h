// What the engine tests that talk to real peers share: the engine driven
// through its C interface (events, waits), sipp and baresip runs, packet
// captures of the media, and WAV analysis. The peers and the sound server are started by
// with-peers.sh.
#pragma once

#include "torvi_sip.h"

#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <cmath>
#include <functional>
#include <optional>

namespace peers {

inline QString env(const char *name) {
    return qEnvironmentVariable(name);
}

// The first of the 88 ports a run has for its own peers.
inline int portBase() {
    return env("TORVI_TEST_PORT_BASE").toInt();
}

// Ports of their own for every peer of a run, 4 apart: a late
// retransmission meant for an earlier peer must not reach the next one, and
// two peers running side by side must not share the ports next to their SIP
// port (sipp's media at +1000..+1003, baresip's TLS at +1 and RTP at
// +2000..+2003). span: how many of the run's 88 ports the peers may take
// (the rest being used by other servers of the run); a run that needs more
// peers than fit reuses the first ports again.
inline int nextPeerPort(int span = 88) {
    static int used = 0;
    return portBase() + 4 * (used++ % (span / 4));
}

struct Event {
    int type, id, state, code, accountId;
    QString text;
    bool operator==(const Event &) const = default;
};

// The engine's event queue as a list, with waits on it.
class Driver {
public:
    QList<Event> seen;
    // How the queue is read; a test may wrap torvi_poll_event to time it.
    std::function<int32_t(TorviEvent *)> poll = torvi_poll_event;

    void drain() {
        TorviEvent event{};
        while (poll(&event)) {
            const QString text = QString::fromUtf8(event.text, int(qstrnlen(event.text, 256)));
            seen.append({event.type, event.id, event.state, event.code, event.accountId, text});
        }
    }
    // Every event of that type about that id so far, in order.
    QList<Event> all(int type, int id) {
        drain();
        QList<Event> out;
        for (const Event &e : seen)
            if (e.type == type && e.id == id)
                out << e;
        return out;
    }
    std::optional<Event> waitFor(const std::function<bool(const Event &)> &match, int ms) {
        QElapsedTimer timer;
        timer.start();
        for (;;) {
            drain();
            for (const Event &e : seen)
                if (match(e))
                    return e;
            if (timer.elapsed() > ms)
                return std::nullopt;
            QTest::qWait(20);
        }
    }
    std::optional<Event> waitCallState(int callId, int state, int ms = 15000) {
        return waitFor(
            [&](const Event &e) {
                return e.type == TORVI_EVENT_CALL_STATE && e.id == callId && e.state == state;
            },
            ms);
    }
    // The engine's word that a recording of the call is complete (or
    // failed), taken off the list so that the next recording's can follow.
    std::optional<Event> takeRecordingDone(int callId, int ms = 5000) {
        const auto match = [callId](const Event &e) {
            return e.type == TORVI_EVENT_RECORDING && e.id == callId;
        };
        const auto event = waitFor(match, ms);
        if (event)
            seen.removeOne(*event);
        return event;
    }
    // The states reported for a call, in order.
    QList<int> statesOf(int callId) const {
        QList<int> states;
        for (const Event &e : seen)
            if (e.type == TORVI_EVENT_CALL_STATE && e.id == callId)
                states << e.state;
        return states;
    }
    bool ended(int callId) {
        drain();
        for (const Event &e : seen)
            if (e.type == TORVI_EVENT_CALL_STATE && e.id == callId &&
                e.state == TORVI_CALL_STATE_DISCONNECTED)
                return true;
        return false;
    }
    // Registers the test account over UDP; its engine id, or -1.
    int registerAccount() {
        const int id =
            torvi_account_add(env("TORVI_TEST_REGISTRAR").toUtf8().constData(),
                              env("TORVI_TEST_USER").toUtf8().constData(),
                              env("TORVI_TEST_PASSWORD").toUtf8().constData(), "Test", "udp", 0);
        if (id < 0)
            return -1;
        const auto event = waitFor(
            [&](const Event &e) { return e.type == TORVI_EVENT_REGISTRATION && e.id == id; },
            15000);
        return event && event->state == TORVI_REGISTRATION_REGISTERED ? id : -1;
    }
};

inline QString callee(int port, const char *user = "svc") {
    return QStringLiteral("sip:%1@127.0.0.1:%2").arg(user).arg(port);
}

// One sipp run of a scenario from tests/engine/sipp, with @NAME@ placeholders
// filled in; its message trace and exit status.
class Sipp {
public:
    Sipp(const QString &scenario, int port, const QMap<QByteArray, QByteArray> &fill = {},
         const QStringList &extra = {}) {
        QFile in(QStringLiteral(SIPP_DIR "/") + scenario);
        in.open(QIODevice::ReadOnly);
        QByteArray text = in.readAll();
        for (auto it = fill.begin(); it != fill.end(); ++it)
            text.replace("@" + it.key() + "@", it.value());
        // What a test may leave as it is: how long a callee stays after the
        // call's BYE to see a second one, how long a referrer talks before
        // its REFER.
        text.replace("@LATE_BYE_WAIT_MS@", "200").replace("@REFER_AFTER_MS@", "800");
        const QString file = dir.filePath(scenario);
        QFile out(file);
        out.open(QIODevice::WriteOnly);
        out.write(text);
        out.close();
        trace = dir.filePath("messages.log");
        const QStringList args{"-sf",
                               file,
                               "-i",
                               "127.0.0.1",
                               "-p",
                               QString::number(port),
                               "-mi",
                               "127.0.0.1",
                               "-mp",
                               QString::number(port + 1000),
                               "-m",
                               "1",
                               "-timeout",
                               "40s",
                               "-timeout_error",
                               "-nostdin",
                               "-trace_msg",
                               "-message_file",
                               trace,
                               "-trace_err",
                               "-error_file",
                               dir.filePath("errors.log")};
        process.setProcessChannelMode(QProcess::MergedChannels);
        process.setStandardOutputFile(dir.filePath("screen.log"));
        process.start("sipp", args + extra);
        if (!env("TORVI_TEST_KEEP_LOG").isEmpty())
            dir.setAutoRemove(false);
        process.waitForStarted();
        QTest::qWait(300); // the socket is bound
    }
    ~Sipp() {
        if (process.state() != QProcess::NotRunning) {
            process.kill();
            process.waitForFinished(2000);
        }
    }
    // true when sipp ended its one call successfully within ms.
    bool finished(int ms = 20000) {
        // waitForFinished() is false for a process that has already ended.
        if (process.state() != QProcess::NotRunning && !process.waitForFinished(ms))
            return false;
        return process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
    }
    QString file(const QString &name) const {
        QFile f(dir.filePath(name));
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    }
    QString messages() const { return file("messages.log"); }
    QString errors() const { return file("errors.log"); }
    // Every SIP request of the given method that sipp received, in order.
    QStringList received(const QString &method) const {
        QStringList out;
        const QStringList blocks =
            messages().split(QRegularExpression("-{10,} [^\n]*\n"), Qt::SkipEmptyParts);
        const QRegularExpression start("^" + method + " sip:", QRegularExpression::MultilineOption);
        for (const QString &block : blocks)
            if (block.contains("message received") && start.match(block).hasMatch())
                out << block;
        return out;
    }

    QTemporaryDir dir;
    QString trace;
    QProcess process;
};

// A header's value in one SIP message text.
inline QString header(const QString &message, const QString &name) {
    const QRegularExpression line("^" + QRegularExpression::escape(name) + ":\\s*(.*?)\\s*$",
                                  QRegularExpression::MultilineOption |
                                      QRegularExpression::CaseInsensitiveOption);
    return line.match(message).captured(1);
}

inline QString tagOf(const QString &fromOrTo) {
    return QRegularExpression(";\\s*tag=([^;>\\s]+)").match(fromOrTo).captured(1);
}

// The audio line of a message's SDP body in short: its transport protocol,
// followed by " crypto" when the body carries SRTP keys (a=crypto). Empty
// without SDP.
inline QString audioMedia(const QString &message) {
    static const QRegularExpression line("^m=audio \\d+ (\\S+)",
                                         QRegularExpression::MultilineOption);
    const auto match = line.match(message);
    if (!match.hasMatch())
        return {};
    return match.captured(1) + (message.contains("\na=crypto:") ? " crypto" : "");
}

// How a Baresip phone protects its media and answers calls. mediaenc: ""
// (no SRTP at all), "srtp" (SRTP when offered, RTP/AVP with crypto attributes
// in its own offers) or "srtp-mand" (RTP/SAVP only). answers: whether it
// picks up a call by itself. rtpPorts: how many RTP ports it may take from
// port + 2000 on.
struct BaresipOptions {
    QString mediaenc;
    bool answers = true;
    int rtpPorts = 4;
};

// baresip on port: answers every call at once (unless its options say
// otherwise), sends a sine tone of the given frequency and writes what it
// receives to dump-*-dec.wav files.
class Baresip {
public:
    // A SIP message as the phone's trace (-s) prints it.
    struct Message {
        bool received = false; // by the phone
        QString firstLine;
        QString text;
    };

    // outboundPort: send every request through the phone on that port (so
    // that an address without a port reaches it). dial: a SIP address that
    // the phone calls as soon as it has started.
    Baresip(int port, int toneHz, int outboundPort = 0, const QByteArray &user = "peer",
            const QString &dial = {}, const BaresipOptions &options = {})
        : port(port), rtpPorts(options.rtpPorts) {
        for (const char *name : {"config", "accounts"}) {
            QFile in(QStringLiteral(BARESIP_DIR "/%1.in").arg(name));
            in.open(QIODevice::ReadOnly);
            QByteArray text = in.readAll();
            text.replace("@PORT@", QByteArray::number(port))
                .replace("@DIR@", dir.path().toUtf8())
                .replace("@RTP_FIRST@", QByteArray::number(rtpFirst()))
                .replace("@RTP_LAST@", QByteArray::number(rtpLast()))
                .replace("ausine,440", "ausine," + QByteArray::number(toneHz))
                .replace("sip:peer@", "sip:" + user + "@");
            const bool accounts = qstrcmp(name, "accounts") == 0;
            if (accounts && !options.answers)
                text.replace("answermode=auto", "answermode=manual");
            if (!options.mediaenc.isEmpty())
                text = accounts ? text.trimmed() + ";mediaenc=" + options.mediaenc.toUtf8() + "\n"
                                : text + "module\t\t\tsrtp.so\n";
            if (outboundPort > 0 && accounts)
                text = text.trimmed() +
                       ";outbound=\"sip:127.0.0.1:" + QByteArray::number(outboundPort) + "\"\n";
            QFile out(dir.filePath(name));
            out.open(QIODevice::WriteOnly);
            out.write(text);
        }
        process.setProcessChannelMode(QProcess::MergedChannels);
        process.setStandardOutputFile(dir.filePath("baresip.log"));
        // -s: the SIP messages go to the log too.
        QStringList args{"-f", dir.path(), "-v", "-s"};
        if (!dial.isEmpty())
            args << "-e"
                 << "/dial " + dial;
        process.start("baresip", args);
        if (!env("TORVI_TEST_KEEP_LOG").isEmpty())
            dir.setAutoRemove(false);
        process.waitForStarted();
        QTest::qWait(800);
    }
    ~Baresip() { stop(); }
    void stop() {
        if (process.state() != QProcess::NotRunning) {
            process.terminate();
            if (!process.waitForFinished(3000)) {
                process.kill();
                process.waitForFinished(2000);
            }
        }
    }
    QString log() const {
        QFile file(dir.filePath("baresip.log"));
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }
    // The SIP messages of the trace, in order.
    QList<Message> messages() const {
        QList<Message> out;
        const QString text = log();
        static const QRegularExpression header("^(?:UDP|TCP) \\S+:(\\d+) -> \\S+:(\\d+)\\r?$",
                                               QRegularExpression::MultilineOption);
        for (auto it = header.globalMatch(text); it.hasNext();) {
            const auto match = it.next();
            const int from = match.capturedEnd() + 1;
            int to = int(text.indexOf(QChar(0x1b), from));
            if (to < 0)
                to = int(text.size());
            Message message;
            message.received = match.captured(2).toInt() == port;
            message.text = text.mid(from, to - from);
            message.text.remove('\r');
            message.firstLine = message.text.section('\n', 0, 0);
            out << message;
        }
        return out;
    }
    // Its RTP port range. baresip may take the even port just below an odd
    // first port, so a capture should look a little wider.
    int rtpFirst() const { return port + 2000; }
    int rtpLast() const { return port + 2000 + rtpPorts - 1; }
    // What baresip received and decoded, one file per call it had.
    QStringList receivedAudio() const {
        QStringList out;
        for (const QString &name :
             QDir(dir.path())
                 .entryList({"dump-*-dec.wav"}, QDir::Files, QDir::Time | QDir::Reversed))
            out << dir.filePath(name);
        return out;
    }
    // baresip names a call's recording by the second its audio started
    // (dump-2026-12-16-01-10-05-dec.wav), so two calls that start within one
    // second write into one file. Waits until the second of the newest
    // recording is over, so that the next call gets a file of its own.
    void waitPastNewestRecording() const {
        const QStringList files = receivedAudio();
        if (files.isEmpty())
            return;
        const QString stamp = QFileInfo(files.last()).fileName().mid(5, 19);
        const QDateTime started = QDateTime::fromString(stamp, "yyyy-MM-dd-hh-mm-ss");
        while (started.isValid() && QDateTime::currentDateTime() < started.addSecs(1))
            QTest::qWait(20);
    }

    const int port;
    const int rtpPorts;
    QTemporaryDir dir;
    QProcess process;
};

struct Wav {
    int rate = 0;
    int channels = 0;
    int bits = 0;
    QVector<double> samples; // first channel, -1..1
};

// G.711 to linear samples, -1..1.
inline double fromALaw(quint8 byte) {
    byte ^= 0x55;
    const int exponent = (byte >> 4) & 7;
    int magnitude = ((byte & 0x0f) << 4) + 8;
    if (exponent > 0)
        magnitude = (magnitude + 0x100) << (exponent - 1);
    return ((byte & 0x80) ? magnitude : -magnitude) / 32768.0;
}
inline double fromMuLaw(quint8 byte) {
    byte = ~byte;
    const int exponent = (byte >> 4) & 7;
    const int magnitude = ((((byte & 0x0f) << 3) + 0x84) << exponent) - 0x84;
    return ((byte & 0x80) ? -magnitude : magnitude) / 32768.0;
}

// A live packet capture (dumpcap, classic pcap format on its standard
// output) of the UDP traffic on the loopback interface to and from a range of
// ports, kept as the UDP payload sizes of the RTP packets (even ports; RTCP
// and the engine's small opening packets left out), and the RTP packets sent
// to the range with their time, payload type and payload: what a peer on
// those ports was sent, whatever it makes of it. Needs the right to capture
// (root, or dumpcap's capabilities).
class Capture {
public:
    Capture(int first, int last) : first(first), last(last) {
        process.setStandardErrorFile(dir.filePath("dumpcap.log"));
        if (!env("TORVI_TEST_KEEP_LOG").isEmpty())
            dir.setAutoRemove(false);
        process.start("dumpcap",
                      {"-i", "lo", "-P", "-q", "-f",
                       QStringLiteral("udp portrange %1-%2").arg(first).arg(last), "-w", "-"});
        process.waitForStarted();
        QElapsedTimer timer;
        timer.start();
        while (timer.elapsed() < 5000 && !logText().contains("Capturing on"))
            QTest::qWait(20);
    }
    ~Capture() { stop(); }
    void stop() {
        if (process.state() != QProcess::NotRunning) {
            QTest::qWait(200);
            process.terminate();
            if (!process.waitForFinished(15000))
                qWarning("dumpcap did not end");
        }
        read();
    }
    QString logText() const {
        QFile log(dir.filePath("dumpcap.log"));
        return log.open(QIODevice::ReadOnly) ? QString::fromUtf8(log.readAll()) : QString();
    }
    // Waits until at least count RTP packets went each way, or ms passed.
    void waitForRtp(int count, int ms) {
        QElapsedTimer timer;
        timer.start();
        while (timer.elapsed() < ms) {
            read();
            if (toRange.size() >= count && fromRange.size() >= count)
                return;
            QTest::qWait(50);
        }
    }

    bool listening() const { return logText().contains("Capturing on"); }

    // The G.711 audio sent to the range in the `seconds` before `until` (ms
    // since the epoch), decoded at 8 kHz; other payload types are left out.
    Wav audioTo(qint64 until, int seconds) {
        stop();
        Wav wav;
        wav.rate = 8000;
        wav.channels = 1;
        wav.bits = 16;
        for (const Packet &packet : sent) {
            if (packet.atMs > until || packet.atMs < until - seconds * 1000 ||
                (packet.payloadType != 0 && packet.payloadType != 8))
                continue;
            for (char c : packet.payload)
                wav.samples << (packet.payloadType == 8 ? fromALaw(quint8(c))
                                                        : fromMuLaw(quint8(c)));
        }
        return wav;
    }

    QList<int> toRange, fromRange;

private:
    struct Packet {
        qint64 atMs;
        int payloadType;
        QByteArray payload;
    };
    QList<Packet> sent;

    // Takes in what dumpcap wrote so far.
    void read() {
        data += process.readAllStandardOutput();
        auto u32 = [&](qsizetype at) {
            return quint32(quint8(data[at])) | quint32(quint8(data[at + 1])) << 8 |
                   quint32(quint8(data[at + 2])) << 16 | quint32(quint8(data[at + 3])) << 24;
        };
        auto u16be = [&](qsizetype at) {
            return int(quint8(data[at])) << 8 | quint8(data[at + 1]);
        };
        // Little-endian pcap of an Ethernet-framed interface (the loopback).
        if (data.size() < 24 || u32(0) != 0xa1b2c3d4 || u32(20) != 1)
            return;
        if (parsed < 24)
            parsed = 24;
        while (parsed + 16 <= data.size()) {
            const qsizetype length = u32(parsed + 8);
            if (parsed + 16 + length > data.size())
                break; // not all there yet
            const qint64 atMs = qint64(u32(parsed)) * 1000 + u32(parsed + 4) / 1000;
            const qsizetype ip = parsed + 16 + 14;
            const qsizetype end = parsed + 16 + length;
            parsed = end;
            if (length < 14 + 28 || quint8(data[ip]) >> 4 != 4 || quint8(data[ip + 9]) != 17)
                continue;
            const qsizetype udp = ip + (quint8(data[ip]) & 0x0f) * 4;
            const int source = u16be(udp), destination = u16be(udp + 2);
            const int size = u16be(udp + 4) - 8;
            if (size <= 100)
                continue;
            if (destination >= first && destination <= last && destination % 2 == 0) {
                toRange << size;
                // RTP version 2: the payload after the fixed header, the
                // sources it names and an extension.
                const qsizetype rtp = udp + 8;
                if (quint8(data[rtp]) >> 6 == 2) {
                    qsizetype body = rtp + 12 + (quint8(data[rtp]) & 0x0f) * 4;
                    if ((quint8(data[rtp]) & 0x10) && body + 4 <= end)
                        body += 4 + u16be(body + 2) * 4;
                    if (body <= end)
                        sent.append(
                            {atMs, quint8(data[rtp + 1]) & 0x7f, data.mid(body, end - body)});
                }
            } else if (source >= first && source <= last && source % 2 == 0)
                fromRange << size;
        }
    }

    int first, last;
    QTemporaryDir dir;
    QProcess process;
    QByteArray data;
    qsizetype parsed = 0;
};

// A PCM WAV file read chunk by chunk; rate 0 when it is not one.
inline Wav readWav(const QString &path) {
    Wav wav;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return wav;
    const QByteArray bytes = file.readAll();
    auto u32 = [&](qsizetype at) {
        return quint32(quint8(bytes[at])) | quint32(quint8(bytes[at + 1])) << 8 |
               quint32(quint8(bytes[at + 2])) << 16 | quint32(quint8(bytes[at + 3])) << 24;
    };
    auto u16 = [&](qsizetype at) {
        return quint16(quint8(bytes[at]) | quint8(bytes[at + 1]) << 8);
    };
    if (bytes.size() < 44 || !bytes.startsWith("RIFF") || bytes.mid(8, 4) != "WAVE")
        return wav;
    qsizetype at = 12;
    Wav found;
    while (at + 8 <= bytes.size()) {
        const QByteArray id = bytes.mid(at, 4);
        const quint32 size = u32(at + 4);
        if (id == "fmt ") {
            if (u16(at + 8) != 1)
                return wav;
            found.channels = u16(at + 10);
            found.rate = int(u32(at + 12));
            found.bits = u16(at + 22);
        } else if (id == "data") {
            if (found.bits != 16 || found.channels < 1)
                return wav;
            const qsizetype end = std::min<qsizetype>(bytes.size(), at + 8 + qsizetype(size));
            const int frame = 2 * found.channels;
            for (qsizetype i = at + 8; i + frame <= end; i += frame)
                found.samples << qint16(u16(i)) / 32768.0;
            return found;
        }
        at += 8 + qsizetype(size) + (size & 1);
    }
    return wav;
}

// The strength of one frequency in a stretch of samples (Goertzel), as an
// amplitude comparable across frequencies: a full-scale sine gives about 0.5.
inline double toneLevel(const QVector<double> &samples, int rate, double hz, qsizetype from = 0,
                        qsizetype count = -1) {
    if (count < 0 || from + count > samples.size())
        count = samples.size() - from;
    if (count <= 0 || rate <= 0)
        return 0;
    const double w = 2 * M_PI * hz / rate;
    const double c = 2 * std::cos(w);
    double s1 = 0, s2 = 0;
    for (qsizetype i = from; i < from + count; ++i) {
        const double s0 = samples[i] + c * s1 - s2;
        s2 = s1;
        s1 = s0;
    }
    const double power = s1 * s1 + s2 * s2 - c * s1 * s2;
    return std::sqrt(std::max(0.0, power)) / double(count);
}

// Whether the tone is present: clearly above a frequency well away from it.
inline bool hasTone(const Wav &wav, double hz) {
    const double at = toneLevel(wav.samples, wav.rate, hz);
    const double off = toneLevel(wav.samples, wav.rate, hz * 1.37 + 50);
    return at > 0.002 && at > 5 * off;
}

// A sine tone file made with sox; empty text on failure.
inline QString makeTone(const QString &dir, int hz, double seconds) {
    const QString path = QDir(dir).filePath(QStringLiteral("tone-%1.wav").arg(hz));
    QProcess sox;
    sox.start("sox", {"-n", "-r", "16000", "-c", "1", "-b", "16", path, "synth",
                      QString::number(seconds), "sine", QString::number(hz), "vol", "0.5"});
    sox.waitForFinished(10000);
    return sox.exitCode() == 0 ? path : QString();
}

// Plays a file into the null sink that feeds the engine's microphone.
inline void playIntoMicrophone(QProcess &player, const QString &file) {
    player.start("paplay", {"--device=torvi_mic_feed", file});
    player.waitForStarted();
}

} // namespace peers
