#pragma once

#include "audio_device.h"
#include "call_quality.h"
#include "codec.h"
#include "sip_event.h"
#include "sip_ffi_error.h"

#include <QList>
#include <QString>

#include <memory>
#include <optional>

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
    // Later additions; an older engine without them refuses (notRunning).
    int watchLine(int accountId, const QString &target);
    int unwatchLine(int watchId);
    // One network setting of a line (torvi_account_set_option's keys).
    int accountSetOption(int accountId, const QString &key, const QString &value);
    // An incoming call not answered yet: answered busy, or sent on to target
    // (a 302 whose Contact is target).
    int rejectBusy(int callId);
    int redirect(int callId, const QString &target);
    // The other party of a call, address and display name apart and whole
    // (the event's name-address may carry a shortened name). nullopt when
    // the engine lacks this or no longer knows the call.
    struct CallRemote {
        QString address;
        QString displayName;
    };
    std::optional<CallRemote> callRemote(int callId);
    // Has notify(context) called, on an engine thread, when an event arrives
    // in an empty queue (null: no more calls once this returns). false when
    // the engine cannot tell, and must be polled.
    bool setEventNotify(void (*notify)(void *context), void *context);
    // The network changed: the engine registers its lines again and offers
    // the calls again on the new address.
    int networkChanged();
    // A call's latest figures; nullopt when the engine lacks this or no
    // longer knows the call.
    std::optional<CallQuality> callQuality(int callId);

    static constexpr int maxEventsPerDrain = 64;
    static constexpr int maxDevices = 32;
    static constexpr int maxCodecs = 64;

    struct Exports;

private:
    SipFfi(void *library, std::unique_ptr<Exports> exports);

    void *library;
    std::unique_ptr<Exports> fn;
};
