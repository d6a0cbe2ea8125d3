// The exports. Each one hands its work to the engine thread: those that
// return what the work produced (ids, lists, a refusal) wait for it, those
// whose result is known beforehand (answer, hang up, hold, DTMF, tones)
// check the call's published state and return without waiting.
// torvi_poll_event and torvi_version touch only their own state.
#include "engine.h"
#include "log_sink.h"

#include "torvi_sip.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <linphone/core.h>
#include <memory>
#include <shared_mutex>
#include <string>

using torvi::Engine;

namespace {

// Held shared by every export while it uses the engine, exclusively by init
// and shutdown while they create or destroy it.
std::shared_mutex lifecycle;
// Null until torvi_init succeeds and again after torvi_shutdown; its users test it while holding
// lifecycle.
std::unique_ptr<Engine> engine;

// Makes a copy and turns null into an empty string, so work that runs after an export has returned
// does not read the caller's memory.
std::string text(const char *value) {
    return value ? std::string(value) : std::string();
}

// Runs f on the engine thread and returns its result, or fallback when there is no engine. The
// fallback's type is computed from f rather than deduced, so a plain constant converts to whatever
// f returns. f is captured by reference, which holds only because run comes back after the work is
// done; the shared lock is kept until then, so shutdown cannot destroy the engine underneath it.
template <class F>
auto withEngine(decltype(std::declval<F>()(std::declval<Engine &>())) fallback, F f)
    -> decltype(f(std::declval<Engine &>())) {
    std::shared_lock lock(lifecycle);
    if (!engine)
        return fallback;
    Engine &e = *engine;
    return e.run([&e, &f] { return f(e); });
}

// For the exports whose work may take longer than the caller should wait
// (opening sound devices, building an offer): checks what can be checked
// at once, hands the work to the engine thread and returns. check gets the
// engine and returns 0 to go ahead or the failure code.
template <class Check, class Work> int32_t startLater(Check check, Work work) {
    std::shared_lock lock(lifecycle);
    if (!engine)
        return TORVI_RESULT_NOT_RUNNING;
    Engine *e = engine.get();
    // The check runs on the calling thread, so it may use only what the engine publishes for other
    // threads, such as callState.
    const int32_t verdict = check(*e);
    if (verdict != TORVI_RESULT_OK)
        return verdict;
    // The lock is released once the work is queued, so the closure must own all it needs. The call
    // may have changed or ended since the check, and the caller already has its OK by then: a
    // later failure can only be logged.
    e->runLater([e, work = std::move(work)]() mutable { work(*e); });
    return TORVI_RESULT_OK;
}

// Copies text into a field of size bytes with its NUL; a text too long is
// cut after its last whole UTF-8 character that fits. true: it was cut.
bool copyWhole(char *field, int32_t size, const std::string &value) {
    // size must be at least 1, because size - 1 would wrap around for 0; torvi_call_remote refuses
    // smaller sizes before it gets here.
    std::size_t n = std::min(value.size(), static_cast<std::size_t>(size) - 1);
    const bool cut = n < value.size();
    // With size 5 and "abcé" (five bytes), n is 4 and points at the second byte of é; it steps
    // back to 3 and the field receives "abc" and the NUL.
    if (cut)
        while (n > 0 && (static_cast<unsigned char>(value[n]) & 0xC0) == 0x80)
            --n;
    std::memcpy(field, value.data(), n);
    field[n] = '\0';
    return cut;
}

// true when value (null counts as empty) is at most limit bytes long; reads
// no more than limit + 1 bytes of it.
bool fits(const char *value, std::size_t limit) {
    // The extra byte tells a text at the limit from one over it: with limit 16, a text of 16 bytes
    // gives 16 and passes, while any longer one gives 17 and fails.
    return !value || strnlen(value, limit + 1) <= limit;
}

// An export's refusal of input over its limit, given at once without the
// engine thread; -1 still when the engine is not running.
int32_t refuseTooLong(int32_t code, const char *what) {
    std::shared_lock lock(lifecycle);
    if (!engine)
        return TORVI_RESULT_NOT_RUNNING;
    // Only the export's name is logged: the refused text may be the password given to
    // torvi_account_add.
    torvi::LogSink::get().warning(std::string(what) + ": refused, a text is over its limit");
    return code;
}

// Shows only that the file can be opened, not that it holds playable sound, so the callers' queued
// work still has to handle a failure. A null path arrives here as an empty string.
bool readable(const std::string &path) {
    std::FILE *file = std::fopen(path.c_str(), "rb");
    if (!file)
        return false;
    std::fclose(file);
    return true;
}

// One character outside the set refuses the whole string: "12x" sends nothing rather than "12".
bool validDigits(const std::string &digits) {
    if (digits.empty())
        return false;
    for (char c : digits)
        if (std::string("0123456789*#ABCDabcd").find(c) == std::string::npos)
            return false;
    return true;
}

bool isOneOf(LinphoneCallState state, std::initializer_list<LinphoneCallState> states) {
    return std::find(states.begin(), states.end(), state) != states.end();
}

} // namespace

extern "C" {

// A second call while the engine runs returns 0 and ignores both arguments; changing them takes a
// torvi_shutdown first. The exclusive lock waits until the exports now using the engine are done.
TORVI_API int32_t torvi_init(int32_t logLevel, const char *logPath) {
    std::unique_lock lock(lifecycle);
    if (engine)
        return 0;
    // The queue outlives the engine, so events left from an earlier run are discarded before the
    // new engine can add its own.
    torvi::events().clear();
    torvi::events().setDropReporter(
        [](const std::string &what) { torvi::LogSink::get().warning(what); });
    int status = 0;
    // The constructor reports failure through status. The new engine becomes the global one only
    // when that is 0; otherwise it is destroyed on return and the global stays null, so init can
    // be tried again.
    auto created = std::make_unique<Engine>(logLevel, text(logPath), &status);
    if (status != 0)
        return status;
    engine = std::move(created);
    return 0;
}

// Does nothing when no engine runs. The event queue is not cleared here, so events still in it can
// be polled until the next torvi_init.
TORVI_API void torvi_shutdown(void) {
    std::unique_lock lock(lifecycle);
    engine.reset();
}

TORVI_API const char *torvi_version(void) {
    // Built once, on the first call, and kept until the process ends: the returned pointer stays
    // valid and must not be freed by the caller.
    static const std::string version = "liblinphone " + std::string(linphone_core_get_version());
    return version.c_str();
}

TORVI_API int32_t torvi_account_add(const char *domain, const char *user, const char *password,
                                    const char *displayName, const char *transport, int32_t srtp) {
    // Measured before text() copies anything, so an overlong argument costs neither a full copy
    // nor a trip to the engine thread. The five texts share one failure code, and the log does not
    // say which was too long. Null passes as empty and is left to accountAdd.
    if (!fits(domain, TORVI_MAX_DOMAIN_LENGTH) || !fits(user, TORVI_MAX_USER_LENGTH) ||
        !fits(password, TORVI_MAX_PASSWORD_LENGTH) ||
        !fits(displayName, TORVI_MAX_DISPLAY_NAME_LENGTH) || !fits(transport, 16))
        return refuseTooLong(TORVI_RESULT_BAD_ACCOUNT, "account_add");
    return withEngine(TORVI_RESULT_NOT_RUNNING,
                      [d = text(domain), u = text(user), p = text(password), n = text(displayName),
                       t = text(transport),
                       srtp](Engine &e) { return e.accountAdd(d, u, p, n, t, srtp); });
}

TORVI_API int32_t torvi_account_remove(int32_t accountId) {
    return withEngine(TORVI_RESULT_NOT_RUNNING,
                      [accountId](Engine &e) { return e.accountRemove(accountId); });
}

TORVI_API int32_t torvi_make_call(int32_t accountId, const char *target) {
    // Only the length is judged here; whether the target makes sense is for Engine::makeCall to
    // say.
    if (!fits(target, TORVI_MAX_TARGET_LENGTH))
        return refuseTooLong(TORVI_RESULT_BAD_TARGET, "make_call");
    return withEngine(TORVI_RESULT_NOT_RUNNING, [accountId, t = text(target)](Engine &e) {
        return e.makeCall(accountId, t);
    });
}

// Only a call that is still coming in can be answered. OK means that answering was queued, not
// that the call is connected.
TORVI_API int32_t torvi_answer(int32_t callId) {
    return startLater(
        [callId](Engine &e) {
            const auto state = e.callState(callId);
            if (!state)
                return TORVI_RESULT_UNKNOWN_CALL;
            return isOneOf(*state,
                           {LinphoneCallStateIncomingReceived, LinphoneCallStateIncomingEarlyMedia})
                       ? TORVI_RESULT_OK
                       : TORVI_RESULT_WRONG_CALL_STATE;
        },
        [callId](Engine &e) { e.answer(callId); });
}

// The state itself does not matter, only that the id is known, so a ringing or held call can be
// ended just like a running one.
TORVI_API int32_t torvi_hangup(int32_t callId) {
    return startLater(
        [callId](Engine &e) {
            return e.callState(callId) ? TORVI_RESULT_OK : TORVI_RESULT_UNKNOWN_CALL;
        },
        [callId](Engine &e) { e.hangup(callId); });
}

// Succeeds with no calls at all; the one failure is that no engine runs.
TORVI_API int32_t torvi_hangup_all(void) {
    return startLater([](Engine &) { return TORVI_RESULT_OK; }, [](Engine &e) { e.hangupAll(); });
}

TORVI_API int32_t torvi_set_mute(int32_t callId, int32_t on) {
    return withEngine(TORVI_RESULT_NOT_RUNNING,
                      [callId, on](Engine &e) { return e.setMute(callId, on != 0); });
}

// Holding and resuming are started here and finish with the re-INVITE; the
// call's state says at once whether they can be done.
TORVI_API int32_t torvi_set_hold(int32_t callId, int32_t on) {
    return startLater(
        [callId, on](Engine &e) {
            const auto state = e.callState(callId);
            if (!state)
                return TORVI_RESULT_UNKNOWN_CALL;
            // Both directions accept the same seven states, so holding a held call or resuming a
            // running one passes, as does asking while an earlier change is still under way. A
            // call that is still ringing is refused.
            const bool possible =
                on ? isOneOf(*state, {LinphoneCallStateStreamsRunning, LinphoneCallStatePaused,
                                      LinphoneCallStatePausing, LinphoneCallStatePausedByRemote,
                                      LinphoneCallStateUpdatedByRemote, LinphoneCallStateUpdating,
                                      LinphoneCallStateResuming})
                   : isOneOf(*state, {LinphoneCallStatePaused, LinphoneCallStatePausing,
                                      LinphoneCallStateStreamsRunning, LinphoneCallStateResuming,
                                      LinphoneCallStateUpdating, LinphoneCallStateUpdatedByRemote,
                                      LinphoneCallStatePausedByRemote});
            return possible ? TORVI_RESULT_OK : TORVI_RESULT_WRONG_CALL_STATE;
        },
        [callId, on](Engine &e) {
            // The caller was told OK long before this runs, so the log is the only place left for
            // a failure.
            if (e.setHold(callId, on != 0) != TORVI_RESULT_OK)
                torvi::LogSink::get().warning("set_hold: call " + std::to_string(callId) +
                                              " could not be " + (on ? "held" : "resumed"));
        });
}

TORVI_API int32_t torvi_send_dtmf(int32_t callId, const char *digits) {
    // Each of the two functions owns a copy of the digits, since the check runs now and the
    // sending later.
    return startLater(
        [callId, d = text(digits)](Engine &e) {
            // Digits are judged before the call, so a bad string gives TORVI_RESULT_BAD_DIGITS
            // even when the call is unknown too.
            if (!validDigits(d))
                return TORVI_RESULT_BAD_DIGITS;
            return e.callState(callId) ? TORVI_RESULT_OK : TORVI_RESULT_UNKNOWN_CALL;
        },
        [callId, d = text(digits)](Engine &e) { e.sendDtmf(callId, d); });
}

// Takes no lifecycle lock, so polling does not wait for an init or shutdown in progress and works
// without an engine. A return of 0 leaves the record untouched.
TORVI_API int32_t torvi_poll_event(TorviEvent *event) {
    if (!event)
        return 0;
    return torvi::events().pop(*event) ? 1 : 0;
}

// notify runs on whichever thread adds the event, with the queue's mutex held, so it must not call
// torvi_poll_event itself. Events already waiting when it is set are not announced, and neither
// are later ones until the queue has been emptied once.
TORVI_API void torvi_set_event_notify(void (*notify)(void *context), void *context) {
    torvi::events().setNotifier(notify, notify ? context : nullptr);
}

// The file is tried on the calling thread, so a missing one is refused at once. One that opens but
// cannot be played still returns OK and shows only in the log.
TORVI_API int32_t torvi_ring_start(const char *wavPath) {
    return startLater(
        [p = text(wavPath)](Engine &) {
            return readable(p) ? TORVI_RESULT_OK : TORVI_RESULT_UNREADABLE_FILE;
        },
        [p = text(wavPath)](Engine &e) {
            if (e.ringStart(p) != TORVI_RESULT_OK)
                torvi::LogSink::get().warning("ring_start: cannot play " + p);
        });
}

// The result of startLater is dropped: without an engine nothing happens and the caller is not
// told.
TORVI_API void torvi_ring_stop(void) {
    startLater([](Engine &) { return TORVI_RESULT_OK; }, [](Engine &e) { e.ringStop(); });
}

namespace {
// Returns the number of records written, not the number of devices found: with five devices and
// max 3 it copies the first three and returns 3. Without an engine the list is empty and the
// result is 0.
int32_t writeDevices(TorviAudioDevice *devices, int32_t max, bool ringOnly) {
    if (!devices || max <= 0)
        return 0;
    auto list = withEngine(std::vector<TorviAudioDevice>{},
                           [ringOnly](Engine &e) { return e.audioDevices(ringOnly); });
    const auto count = std::min<std::size_t>(list.size(), static_cast<std::size_t>(max));
    // Copied as raw bytes, so TorviAudioDevice must stay a plain record without members that own
    // memory.
    std::memcpy(devices, list.data(), count * sizeof(TorviAudioDevice));
    return static_cast<int32_t>(count);
}
} // namespace

TORVI_API int32_t torvi_enum_audio_devices(TorviAudioDevice *devices, int32_t max) {
    return writeDevices(devices, max, false);
}

TORVI_API int32_t torvi_enum_ring_devices(TorviAudioDevice *devices, int32_t max) {
    return writeDevices(devices, max, true);
}

TORVI_API int32_t torvi_set_audio_devices(int32_t capture, int32_t playback) {
    return withEngine(TORVI_RESULT_NOT_RUNNING, [capture, playback](Engine &e) {
        return e.setAudioDevices(capture, playback);
    });
}

TORVI_API int32_t torvi_set_ring_device(int32_t ring) {
    return withEngine(TORVI_RESULT_NOT_RUNNING,
                      [ring](Engine &e) { return e.setRingDevice(ring); });
}

TORVI_API int32_t torvi_get_audio_devices(int32_t *capture, int32_t *playback) {
    // The caller's pointers are used on the engine thread; they stay valid because withEngine
    // waits for the work.
    return withEngine(TORVI_RESULT_NOT_RUNNING, [capture, playback](Engine &e) {
        e.currentAudioDevices(capture, playback);
        return TORVI_RESULT_OK;
    });
}

// Answers before torvi_init as well (the account editor asks for the first
// line), without creating the engine.
TORVI_API int32_t torvi_has_tls(void) {
    std::shared_lock lock(lifecycle);
    // Without an engine the static tlsBuiltIn answers; once one runs, its own hasTls does, on the
    // engine thread.
    if (!engine)
        return Engine::tlsBuiltIn();
    Engine &e = *engine;
    return e.run([&e] { return e.hasTls(); });
}

TORVI_API int32_t torvi_enum_codecs(TorviCodec *codecs, int32_t max) {
    if (!codecs || max <= 0)
        return 0;
    auto list = withEngine(std::vector<torvi::CodecEntry>{}, [](Engine &e) { return e.codecs(); });
    int32_t count = 0;
    for (const auto &entry : list) {
        if (count >= max)
            break;
        TorviCodec &record = codecs[count++];
        // copyText leaves no NUL when the id fills the field, so a reader must not go beyond
        // sizeof record.id.
        torvi::copyText(record.id, sizeof record.id, entry.id);
        record.priority = entry.priority;
    }
    return count;
}

TORVI_API int32_t torvi_set_codec_priority(const char *codecId, int32_t priority) {
    return withEngine(TORVI_RESULT_NOT_RUNNING, [id = text(codecId), priority](Engine &e) {
        return e.setCodecPriority(id, priority);
    });
}

// Transfers and the conference send their requests and return; their
// outcome shows in the calls' states.
TORVI_API int32_t torvi_transfer(int32_t callId, const char *target) {
    // The call must be confirmed. Engine::transfer trims the target and puts a bare number on the
    // domain of the call's account, so "200" goes to user 200 there, while a sip: or sips: URI is
    // used as given.
    return withEngine(TORVI_RESULT_NOT_RUNNING,
                      [callId, t = text(target)](Engine &e) { return e.transfer(callId, t); });
}
// The order of the ids matters: the REFER goes out on callId and sends its party to that of
// otherCallId. Both calls must be confirmed, and the same id twice counts as an unknown call. Once
// the transfer is reported done, both are hung up.
TORVI_API int32_t torvi_transfer_replace(int32_t callId, int32_t otherCallId) {
    return withEngine(TORVI_RESULT_NOT_RUNNING, [callId, otherCallId](Engine &e) {
        return e.transferReplace(callId, otherCallId);
    });
}
TORVI_API int32_t torvi_conference(int32_t callId, int32_t otherCallId) {
    return withEngine(TORVI_RESULT_NOT_RUNNING, [callId, otherCallId](Engine &e) {
        return e.conference(callId, otherCallId);
    });
}
TORVI_API int32_t torvi_record_start(int32_t callId, const char *wavPath) {
    return withEngine(TORVI_RESULT_NOT_RUNNING,
                      [callId, p = text(wavPath)](Engine &e) { return e.recordStart(callId, p); });
}
// Without an engine there is nothing to stop, so this reports success where most exports report
// that nothing is running.
TORVI_API int32_t torvi_record_stop(void) {
    return withEngine(TORVI_RESULT_OK, [](Engine &e) { return e.recordStop(); });
}
TORVI_API int32_t torvi_is_recording(void) {
    return withEngine(0, [](Engine &e) { return e.isRecording(); });
}

// Split like torvi_ring_start: the file is opened once as a test on the calling thread, and the
// playing itself is queued.
TORVI_API int32_t torvi_play_sound(const char *path) {
    return startLater(
        [p = text(path)](Engine &) {
            return readable(p) ? TORVI_RESULT_OK : TORVI_RESULT_UNREADABLE_FILE;
        },
        [p = text(path)](Engine &e) {
            if (e.playSound(p) != TORVI_RESULT_OK)
                torvi::LogSink::get().warning("play_sound: cannot play " + p);
        });
}

TORVI_API void torvi_play_sound_stop(void) {
    startLater([](Engine &) { return TORVI_RESULT_OK; }, [](Engine &e) { e.playSoundStop(); });
}

// Returns the full length of the identity, not the bytes copied, so a result of size or more means
// it was cut. A 40-byte identity in a 32-byte buffer leaves 31 bytes and a NUL and returns 40; a
// buffer of 41 would hold it all.
TORVI_API int32_t torvi_audio_device_identity(int32_t index, char *identity, int32_t size) {
    if (!identity || size <= 0)
        return TORVI_RESULT_UNKNOWN_DEVICE;
    return withEngine(TORVI_RESULT_NOT_RUNNING, [index, identity, size](Engine &e) {
        const std::string found = e.identityAt(index);
        if (found.empty())
            return TORVI_RESULT_UNKNOWN_DEVICE;
        const std::size_t kept = std::min(found.size(), static_cast<std::size_t>(size) - 1);
        std::memcpy(identity, found.data(), kept);
        identity[kept] = '\0';
        return static_cast<int32_t>(found.size());
    });
}

TORVI_API int32_t torvi_call_remote(int32_t callId, char *address, int32_t addressSize,
                                    char *displayName, int32_t nameSize) {
    if (!address || addressSize <= 0 || !displayName || nameSize <= 0)
        return TORVI_RESULT_NO_BUFFER;
    return withEngine(TORVI_RESULT_NOT_RUNNING, [=](Engine &e) {
        // Filled first and copied out only on success, so an unknown call leaves both of the
        // caller's buffers as they were.
        std::string a, n;
        if (!e.callRemote(callId, a, n))
            return TORVI_RESULT_UNKNOWN_CALL;
        // The single | is deliberate: || would skip the display name whenever the address was cut,
        // leaving that buffer unwritten.
        const bool cut = copyWhole(address, addressSize, a) | copyWhole(displayName, nameSize, n);
        return cut ? TORVI_RESULT_CUT : TORVI_RESULT_OK;
    });
}

TORVI_API int32_t torvi_watch_line(int32_t accountId, const char *target) {
    if (!fits(target, TORVI_MAX_TARGET_LENGTH))
        return refuseTooLong(TORVI_RESULT_BAD_TARGET, "watch_line");
    return withEngine(TORVI_RESULT_NOT_RUNNING, [accountId, t = text(target)](Engine &e) {
        return e.watchLine(accountId, t);
    });
}

TORVI_API int32_t torvi_unwatch_line(int32_t watchId) {
    return withEngine(TORVI_RESULT_NOT_RUNNING,
                      [watchId](Engine &e) { return e.unwatchLine(watchId); });
}

TORVI_API int32_t torvi_account_set_option(int32_t accountId, const char *key, const char *value) {
    // Checked here, without the engine thread; answered in the header's order.
    torvi::AccountOption option;
    const int32_t verdict = torvi::parseAccountOption(key, value, &option);
    // The verdict is carried along instead of returned at once, to fix which failure wins: no
    // engine first, then an unknown account, then a bad key or value.
    return withEngine(TORVI_RESULT_NOT_RUNNING,
                      [accountId, verdict, option = std::move(option)](Engine &e) {
                          if (!e.knowsAccount(accountId))
                              return TORVI_RESULT_UNKNOWN_ACCOUNT;
                          if (verdict != TORVI_RESULT_OK)
                              return verdict;
                          return e.setAccountOption(accountId, option);
                      });
}

TORVI_API int32_t torvi_network_changed(void) {
    return withEngine(TORVI_RESULT_NOT_RUNNING, [](Engine &e) { return e.networkChanged(); });
}

// out is filled on the engine thread while the caller waits, so it may be a local variable of the
// caller.
TORVI_API int32_t torvi_call_quality(int32_t callId, TorviCallQuality *out) {
    if (!out)
        return TORVI_RESULT_NOT_RUNNING;
    return withEngine(TORVI_RESULT_NOT_RUNNING,
                      [callId, out](Engine &e) { return e.callQuality(callId, out); });
}

TORVI_API int32_t torvi_reject_busy(int32_t callId) {
    // Waits for the engine, unlike torvi_hangup, so the result of rejectBusy itself reaches the
    // caller.
    return withEngine(TORVI_RESULT_NOT_RUNNING,
                      [callId](Engine &e) { return e.rejectBusy(callId); });
}

TORVI_API int32_t torvi_redirect(int32_t callId, const char *target) {
    // An overlong target is refused before the call is looked at, so this code can come back for
    // an unknown call as well.
    if (!fits(target, TORVI_MAX_TARGET_LENGTH))
        return refuseTooLong(TORVI_RESULT_BAD_REDIRECT_TARGET, "redirect");
    return withEngine(TORVI_RESULT_NOT_RUNNING,
                      [callId, t = text(target)](Engine &e) { return e.redirect(callId, t); });
}

} // extern "C"
