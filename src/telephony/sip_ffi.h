#pragma once

#include <QList>
#include <QString>

#include <memory>
#include <stdexcept>

// One engine event, copied out of the engine's record.
struct SipEvent {
    int type = 0; // 1 registration, 2 call state, 3 incoming call
    int id = 0;
    int state = 0;
    int code = 0;
    int accountId = 0;
    QString text;

    QString toString() const;
};

struct AudioDevice {
    int index = -1;
    QString name;
    int inputCount = 0;
    int outputCount = 0;

    bool operator==(const AudioDevice &) const = default;
};

struct Codec {
    QString id;
    int priority = 0;

    // Shown on the codec screen, all read from "name/clock rate/channels".
    QString shortName() const;
    // "48 kHz", "16 kHz", "22.1 kHz"; empty when the rate is missing or not a number.
    QString sampleRate() const;
    // 1 when missing or not a number.
    int channels() const;
    // The rate, with " · stereo" for two or more channels.
    QString detail() const;
    bool enabled() const { return priority >= 1; }

    bool operator==(const Codec &) const = default;
};

// Loading the engine library or resolving one of its exports failed; what()
// carries the platform's error text.
class SipFfiError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The one binding to the native engine library. It is created on first use,
// only once every export resolved, and lives until the process ends. Results
// are passed up unchanged; the binding interprets none of them.
class SipFfi {
public:
    // The single binding. Throws SipFfiError when the library cannot be opened
    // or an export is missing; nothing is kept then, so the next call tries
    // again from the start.
    static SipFfi &instance();

    SipFfi(const SipFfi &) = delete;
    SipFfi &operator=(const SipFfi &) = delete;
    ~SipFfi();

    // Always asks for log level 4. A null or empty path gives the engine no log file.
    int init(const QString &logPath);
    void shutdown();
    // The engine's version text, naming its stack. Throws SipFfiError when the
    // text is not valid UTF-8.
    QString stackVersion() const;

    int accountAdd(const QString &domain, const QString &user, const QString &password,
                   const QString &displayName, const QString &transport, int srtp);
    int accountRemove(int accountId);
    int makeCall(int accountId, const QString &target);
    int answer(int callId);
    int hangup(int callId);
    int hangupAll();
    int setMute(int callId, bool on);
    int setHold(int callId, bool on);
    int sendDtmf(int callId, const QString &digits);
    // Takes at most 64 queued events, oldest first.
    QList<SipEvent> drainEvents();
    int ringStart(const QString &wavPath);
    void ringStop();
    QList<AudioDevice> enumAudioDevices();
    QList<AudioDevice> enumRingDevices();
    int setAudioDevices(int capture, int playback);
    int setRingDevice(int ring);
    bool hasTls();
    QList<Codec> enumCodecs();
    int setCodecPriority(const QString &codecId, int priority);
    int transfer(int callId, const QString &target);
    int transferReplace(int callId, int otherCallId);
    int conference(int callId, int otherCallId);
    int recordStart(int callId, const QString &wavPath);
    int recordStop();
    int playSound(const QString &path);

    static constexpr int maxEventsPerDrain = 64;
    static constexpr int maxDevices = 32;
    static constexpr int maxCodecs = 64;

    struct Exports;

private:
    SipFfi(void *library, std::unique_ptr<Exports> exports);

    void *library;
    std::unique_ptr<Exports> fn;
};
