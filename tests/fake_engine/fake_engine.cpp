// A scriptable stand-in for the engine library, with the same bare name and
// the same exports. It records every call, returns scripted results,
// serves scripted events and lists, and does nothing else.
#include "fake_engine.h"

#include "account_option.h"

#include <algorithm>
#include <cstring>
#include <deque>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <vector>

namespace {

// All that the exports share, in one instance guarded by its mutex. The mutex is not recursive: a
// function that holds it must not call record() or another export, which would lock it again.
struct State {
    std::mutex mutex;
    std::vector<std::string> log;
    // Results by export name. A queued one is used up by a single call and goes before the sticky
    // one, which stays until it is replaced or reset.
    std::map<std::string, int32_t> sticky;
    std::map<std::string, std::deque<int32_t>> queued;
    // Overrides only the return value of an enumeration; the entries are still copied out.
    std::map<std::string, int32_t> enumReturn;
    std::deque<TorviEvent> events;
    // Index 0 holds the audio devices, index 1 the ring devices.
    std::vector<TorviAudioDevice> devices[2];
    std::map<int32_t, std::string> identities;
    std::map<int32_t, std::pair<std::string, std::string>> remotes; // address, display name
    // Grows only when torvi_watch_line is answered by default; a scripted result uses up no id.
    int32_t nextWatch = 0;
    std::set<int32_t> accounts; // the ids torvi_account_add gave and not removed since
    std::map<int32_t, TorviCallQuality> qualities;
    std::vector<TorviCodec> codecs;
    std::string version = "fake-engine 1.0";
    // torvi_set_event_notify's; kept across fake_reset like the program's.
    void (*notify)(void *) = nullptr;
    void *notifyContext = nullptr;
};

// Created on first use, so an export can be called at any time after loading. It takes no lock;
// the callers do that before they touch the members.
State &state() {
    static State s;
    return s;
}

// Queues an event (lock held) and, like the engine, tells the program when
// it is the first in an empty queue.
void queueEvent(State &s, const TorviEvent &event) {
    // The event goes in before the size is tested, so 1 means the queue was empty until now. Three
    // events without a poll in between give one notification; once the queue is drained, the next
    // event notifies again.
    s.events.push_back(event);
    if (s.events.size() == 1 && s.notify)
        s.notify(s.notifyContext);
}

// A null pointer is logged as a bare null and an empty text as "", so a test can tell them apart.
// The text itself is not escaped.
std::string quoted(const char *text) {
    return text ? "\"" + std::string(text) + "\"" : "null";
}

// A comma is added once there is text before it, which works because quoted() and num() never give
// an empty string. For example 4, "pw" and 0 become 4,"pw",0.
std::string joined(std::initializer_list<std::string> args) {
    std::string out;
    for (const std::string &a : args) {
        if (!out.empty())
            out += ",";
        out += a;
    }
    return out;
}

// Logs the call, then picks its result: the oldest queued one, else the sticky one, else the
// default. It takes the lock itself, so callers lock only after it has returned. The name must be
// spelled as tests pass it to fake_set_result and fake_queue_result, since it is the lookup key.
int32_t record(const char *name, std::initializer_list<std::string> args) {
    State &s = state();
    std::lock_guard lock(s.mutex);
    s.log.push_back(std::string(name) + "(" + joined(args) + ")");
    auto q = s.queued.find(name);
    // A used-up queue stays in the map as an empty one, so finding the name is not enough.
    if (q != s.queued.end() && !q->second.empty()) {
        const int32_t value = q->second.front();
        q->second.pop_front();
        return value;
    }
    auto it = s.sticky.find(name);
    if (it != s.sticky.end())
        return it->second;
    // Without a script the ids run 0, 1, 2 and so on, and start at 0 again after fake_reset.
    if (std::strcmp(name, "torvi_watch_line") == 0)
        return s.nextWatch++; // a new watch id each time
    return std::strcmp(name, "torvi_has_tls") == 0 ? 1 : TORVI_RESULT_OK;
}

std::string num(int32_t v) {
    return std::to_string(v);
}

// Serves a list to an enumeration: copies as many entries as fit and returns that number. With
// three entries and a max of 2 it copies two and returns 2; with a max of 0 or less it leaves out
// untouched. The copy is bytewise, so Record must be a plain C struct.
template <typename Record>
int32_t fill(const char *name, const std::vector<Record> &source, Record *out, int32_t max) {
    // Called before the lock is taken, because it locks too. Its result is dropped, so
    // fake_set_result does not change what an enumeration returns; fake_set_enum_return does.
    record(name, {num(max)});
    State &s = state();
    std::lock_guard lock(s.mutex);
    const int32_t n = std::min<int32_t>(max, int32_t(source.size()));
    if (n > 0)
        std::memcpy(out, source.data(), sizeof(Record) * size_t(n));
    // An override of -1000 counts as none. Any other value is returned in place of n, even though
    // n entries were copied: with three entries and an override of -1 the caller gets -1 and a
    // filled buffer.
    auto it = s.enumReturn.find(name);
    return it != s.enumReturn.end() && it->second != -1000 ? it->second : n;
}

} // namespace

extern "C" {

TORVI_API int32_t torvi_init(int32_t logLevel, const char *logPath) {
    return record("torvi_init", {num(logLevel), quoted(logPath)});
}

TORVI_API void torvi_shutdown(void) {
    record("torvi_shutdown", {});
}

TORVI_API const char *torvi_version(void) {
    record("torvi_version", {});
    // The pointer leads into the shared state, so it holds only until fake_set_version or
    // fake_reset changes the text.
    return state().version.c_str();
}

TORVI_API int32_t torvi_account_add(const char *domain, const char *user, const char *password,
                                    const char *displayName, const char *transport, int32_t srtp) {
    // The id is whatever record() gives. By default that is 0 each time, so a test that needs
    // several accounts has to script their ids.
    const int32_t id =
        record("torvi_account_add", {quoted(domain), quoted(user), quoted(password),
                                     quoted(displayName), quoted(transport), num(srtp)});
    // A negative result is an error code and must not become a known account, or
    // torvi_account_set_option would accept it as an id.
    if (id >= 0) {
        State &s = state();
        std::lock_guard lock(s.mutex);
        s.accounts.insert(id);
    }
    return id;
}

TORVI_API int32_t torvi_account_remove(int32_t accountId) {
    const int32_t result = record("torvi_account_remove", {num(accountId)});
    // A removal scripted to fail leaves the account known. An id that was never added is not
    // refused here; it also gets the scripted result.
    if (result == TORVI_RESULT_OK) {
        State &s = state();
        std::lock_guard lock(s.mutex);
        s.accounts.erase(accountId);
    }
    return result;
}

TORVI_API int32_t torvi_make_call(int32_t accountId, const char *target) {
    return record("torvi_make_call", {num(accountId), quoted(target)});
}

TORVI_API int32_t torvi_answer(int32_t callId) {
    return record("torvi_answer", {num(callId)});
}

TORVI_API int32_t torvi_hangup(int32_t callId) {
    return record("torvi_hangup", {num(callId)});
}

TORVI_API int32_t torvi_hangup_all(void) {
    return record("torvi_hangup_all", {});
}

TORVI_API int32_t torvi_set_mute(int32_t callId, int32_t on) {
    return record("torvi_set_mute", {num(callId), num(on)});
}

TORVI_API int32_t torvi_set_hold(int32_t callId, int32_t on) {
    const int32_t result = record("torvi_set_hold", {num(callId), num(on)});
    // Like the engine: a hold or resume that was taken is reported done.
    if (result == TORVI_RESULT_OK) {
        // Starts from zeros, so the code and the account id are 0 and the text is empty.
        TorviEvent event{};
        event.type = TORVI_EVENT_HOLD;
        event.id = callId;
        // The event carries 1 or 0 whatever non-zero value came in: an on of 5 is reported as 1.
        event.state = on != 0 ? 1 : 0;
        State &s = state();
        std::lock_guard lock(s.mutex);
        queueEvent(s, event);
    }
    return result;
}

TORVI_API int32_t torvi_send_dtmf(int32_t callId, const char *digits) {
    return record("torvi_send_dtmf", {num(callId), quoted(digits)});
}

// Not recorded: the poll runs every 80 ms and would drown the log.
TORVI_API int32_t torvi_poll_event(TorviEvent *event) {
    State &s = state();
    std::lock_guard lock(s.mutex);
    // With nothing queued the caller's record is left as it was. Otherwise the oldest event is
    // handed over and removed, so a caller drains the queue by polling until it gets 0.
    if (s.events.empty())
        return 0;
    *event = s.events.front();
    s.events.pop_front();
    return 1;
}

TORVI_API void torvi_set_event_notify(void (*notify)(void *context), void *context) {
    State &s = state();
    std::lock_guard lock(s.mutex);
    s.notify = notify;
    // Clearing the callback drops its context too. Events already queued are not announced to a
    // new callback; the next notification comes with the first event after the queue has been
    // emptied.
    s.notifyContext = notify ? context : nullptr;
}

TORVI_API int32_t torvi_ring_start(const char *wavPath) {
    return record("torvi_ring_start", {quoted(wavPath)});
}

TORVI_API void torvi_ring_stop(void) {
    record("torvi_ring_stop", {});
}

TORVI_API int32_t torvi_enum_audio_devices(TorviAudioDevice *devices, int32_t max) {
    return fill("torvi_enum_audio_devices", state().devices[0], devices, max);
}

TORVI_API int32_t torvi_enum_ring_devices(TorviAudioDevice *devices, int32_t max) {
    return fill("torvi_enum_ring_devices", state().devices[1], devices, max);
}

TORVI_API int32_t torvi_set_audio_devices(int32_t capture, int32_t playback) {
    return record("torvi_set_audio_devices", {num(capture), num(playback)});
}

TORVI_API int32_t torvi_set_ring_device(int32_t ring) {
    return record("torvi_set_ring_device", {num(ring)});
}

TORVI_API int32_t torvi_get_audio_devices(int32_t *capture, int32_t *playback) {
    // Both outputs are -1 whatever the scripted result is, and either pointer may be null. The log
    // line shows no arguments.
    if (capture)
        *capture = -1;
    if (playback)
        *playback = -1;
    return record("torvi_get_audio_devices", {});
}

TORVI_API int32_t torvi_has_tls(void) {
    return record("torvi_has_tls", {});
}

TORVI_API int32_t torvi_enum_codecs(TorviCodec *codecs, int32_t max) {
    return fill("torvi_enum_codecs", state().codecs, codecs, max);
}

TORVI_API int32_t torvi_set_codec_priority(const char *codecId, int32_t priority) {
    return record("torvi_set_codec_priority", {quoted(codecId), num(priority)});
}

TORVI_API int32_t torvi_transfer(int32_t callId, const char *target) {
    return record("torvi_transfer", {num(callId), quoted(target)});
}

TORVI_API int32_t torvi_transfer_replace(int32_t callId, int32_t otherCallId) {
    return record("torvi_transfer_replace", {num(callId), num(otherCallId)});
}

TORVI_API int32_t torvi_conference(int32_t callId, int32_t otherCallId) {
    const int32_t result = record("torvi_conference", {num(callId), num(otherCallId)});
    // Like the engine: both calls talk in the conference, a held one is
    // reported resumed.
    if (result == TORVI_RESULT_OK) {
        State &s = state();
        std::lock_guard lock(s.mutex);
        // Two events are queued, for callId first. The state stays 0 from the zeroed record, the
        // value torvi_set_hold uses for a resume. If the queue was empty, only the first of the
        // two notifies.
        for (int32_t id : {callId, otherCallId}) {
            TorviEvent event{};
            event.type = TORVI_EVENT_HOLD;
            event.id = id;
            queueEvent(s, event);
        }
    }
    return result;
}

TORVI_API int32_t torvi_record_start(int32_t callId, const char *wavPath) {
    return record("torvi_record_start", {num(callId), quoted(wavPath)});
}

TORVI_API int32_t torvi_record_stop(void) {
    return record("torvi_record_stop", {});
}

TORVI_API int32_t torvi_is_recording(void) {
    return record("torvi_is_recording", {});
}

TORVI_API int32_t torvi_play_sound(const char *path) {
    return record("torvi_play_sound", {quoted(path)});
}

// The variant built without this export serves the load-failure tests.
#ifndef FAKE_ENGINE_OMIT_PLAY_SOUND_STOP
TORVI_API void torvi_play_sound_stop(void) {
    record("torvi_play_sound_stop", {});
}
#endif

TORVI_API int32_t torvi_watch_line(int32_t accountId, const char *target) {
    return record("torvi_watch_line", {num(accountId), quoted(target)});
}

TORVI_API int32_t torvi_unwatch_line(int32_t watchId) {
    return record("torvi_unwatch_line", {num(watchId)});
}

TORVI_API int32_t torvi_reject_busy(int32_t callId) {
    return record("torvi_reject_busy", {num(callId)});
}

TORVI_API int32_t torvi_redirect(int32_t callId, const char *target) {
    return record("torvi_redirect", {num(callId), quoted(target)});
}

// A lookup asked for every listed device: not written to the call log.
TORVI_API int32_t torvi_audio_device_identity(int32_t index, char *identity, int32_t size) {
    State &s = state();
    std::lock_guard lock(s.mutex);
    const auto found = s.identities.find(index);
    // An unusable buffer and an index without an identity give the same code, and nothing is
    // written.
    if (!identity || size <= 0 || found == s.identities.end())
        return TORVI_RESULT_UNKNOWN_DEVICE;
    // The size is at least 1 here, so the subtraction cannot wrap. One byte is kept for the NUL.
    const std::size_t kept = std::min(found->second.size(), static_cast<std::size_t>(size) - 1);
    std::memcpy(identity, found->second.data(), kept);
    identity[kept] = '\0';
    // Returns the full length, not the copied one, so a caller can see a cut: "abcdef" with a size
    // of 4 writes "abc" and returns 6.
    return static_cast<int32_t>(found->second.size());
}

// Like the engine: each text cut after its last whole UTF-8 character.
bool copyCut(char *field, int32_t size, const std::string &value) {
    // Needs a size of at least 1, which torvi_call_remote checks first; 0 would wrap to a huge
    // count.
    std::size_t n = std::min(value.size(), static_cast<std::size_t>(size) - 1);
    const bool cut = n < value.size();
    if (cut)
        while (n > 0 && (static_cast<unsigned char>(value[n]) & 0xC0) == 0x80)
            --n;
    std::memcpy(field, value.data(), n);
    field[n] = '\0';
    return cut;
}

// A lookup that comes with every incoming call: not written to the call log.
TORVI_API int32_t torvi_call_remote(int32_t callId, char *address, int32_t addressSize,
                                    char *displayName, int32_t nameSize) {
    State &s = state();
    std::lock_guard lock(s.mutex);
    // Both buffers are checked before the call is looked up, so a missing buffer is reported even
    // for an unknown call.
    if (!address || addressSize <= 0 || !displayName || nameSize <= 0)
        return TORVI_RESULT_NO_BUFFER;
    const auto found = s.remotes.find(callId);
    if (found == s.remotes.end())
        return TORVI_RESULT_UNKNOWN_CALL;
    // A single | rather than ||: the name must be copied even when the address was already cut.
    const bool cut = copyCut(address, addressSize, found->second.first) |
                     copyCut(displayName, nameSize, found->second.second);
    return cut ? TORVI_RESULT_CUT : TORVI_RESULT_OK;
}

// Refuses what the engine refuses, in the same order: an account that
// torvi_account_add did not give (or that was removed), then the key, then
// the value; a call that passes returns the scripted result.
TORVI_API int32_t torvi_account_set_option(int32_t accountId, const char *key, const char *value) {
    // Recorded before any check, so refused calls are in the log as well. A refused call therefore
    // also uses up a queued result.
    const int32_t scripted =
        record("torvi_account_set_option", {num(accountId), quoted(key), quoted(value)});
    {
        // The lock covers just the account lookup and is released before the option is parsed.
        State &s = state();
        std::lock_guard lock(s.mutex);
        if (s.accounts.count(accountId) == 0)
            return TORVI_RESULT_UNKNOWN_ACCOUNT;
    }
    const int32_t verdict = torvi::parseAccountOption(key, value, nullptr);
    // A refusal of the key or the value goes before the scripted result, so a script cannot make a
    // bad option pass.
    return verdict != TORVI_RESULT_OK ? verdict : scripted;
}

TORVI_API int32_t torvi_network_changed(void) {
    return record("torvi_network_changed", {});
}

// A lookup the program makes every few seconds during a call: not written to
// the call log.
TORVI_API int32_t torvi_call_quality(int32_t callId, TorviCallQuality *out) {
    // Tested before the call is looked up, so a null pointer gives -1 for known and unknown calls
    // alike.
    if (!out)
        return -1;
    State &s = state();
    std::lock_guard lock(s.mutex);
    const auto found = s.qualities.find(callId);
    if (found == s.qualities.end())
        return TORVI_RESULT_UNKNOWN_CALL;
    *out = found->second;
    return TORVI_RESULT_OK;
}

TORVI_API void fake_set_call_quality(int32_t callId, const TorviCallQuality *quality) {
    State &s = state();
    std::lock_guard lock(s.mutex);
    if (quality)
        s.qualities[callId] = *quality;
    else
        s.qualities.erase(callId);
}

TORVI_API void fake_set_call_remote(int32_t callId, const char *address, const char *displayName) {
    State &s = state();
    std::lock_guard lock(s.mutex);
    // Null texts are stored as empty ones. The call is then known, and torvi_call_remote gives two
    // empty texts instead of an unknown call.
    s.remotes[callId] = {address ? address : "", displayName ? displayName : ""};
}

TORVI_API void fake_reset(void) {
    State &s = state();
    std::lock_guard lock(s.mutex);
    // Everything goes except the notify callback and its context. Known accounts are forgotten
    // too, so a test has to add its account again before it sets options. With the queue empty,
    // the next event notifies.
    s.log.clear();
    s.sticky.clear();
    s.queued.clear();
    s.enumReturn.clear();
    s.events.clear();
    s.devices[0].clear();
    s.devices[1].clear();
    s.identities.clear();
    s.remotes.clear();
    s.nextWatch = 0;
    s.accounts.clear();
    s.qualities.clear();
    s.codecs.clear();
    s.version = "fake-engine 1.0";
}

TORVI_API void fake_set_result(const char *exportName, int32_t value) {
    State &s = state();
    std::lock_guard lock(s.mutex);
    // Replaces an earlier sticky result of the same export. Results still queued for it are served
    // first.
    s.sticky[exportName] = value;
}

TORVI_API void fake_queue_result(const char *exportName, int32_t value) {
    State &s = state();
    std::lock_guard lock(s.mutex);
    s.queued[exportName].push_back(value);
}

TORVI_API void fake_push_event(int32_t type, int32_t id, int32_t state_, int32_t code,
                               int32_t accountId, const char *text, int32_t textLength) {
    TorviEvent event;
    // Garbage rather than zeros beyond the text: the engine writes the whole
    // record, and a reader must stop at the NUL or the end of the field.
    std::memset(&event, 0x5a, sizeof event);
    event.type = type;
    event.id = id;
    event.state = state_;
    event.code = code;
    event.accountId = accountId;
    // Bounds the length to the field: -5 becomes 0 and 300 becomes the size of the field.
    const int32_t n = std::clamp<int32_t>(textLength, 0, TORVI_EVENT_TEXT_SIZE);
    if (text && n > 0)
        std::memcpy(event.text, text, size_t(n));
    // A text that fills the whole field gets no NUL, which lets tests check readers against an
    // unterminated text.
    if (n < TORVI_EVENT_TEXT_SIZE)
        event.text[n] = '\0';
    State &s = state();
    std::lock_guard lock(s.mutex);
    queueEvent(s, event);
}

TORVI_API int32_t fake_queued_events(void) {
    State &s = state();
    std::lock_guard lock(s.mutex);
    return int32_t(s.events.size());
}

TORVI_API void fake_set_devices(int32_t kind, const TorviAudioDevice *devices, int32_t count) {
    State &s = state();
    std::lock_guard lock(s.mutex);
    // A kind other than 1 selects the audio devices. A count of 0 or less empties the list. The
    // entries are copied, so the caller's array may go away afterwards.
    s.devices[kind == 1 ? 1 : 0].assign(devices, devices + std::max<int32_t>(count, 0));
}

TORVI_API void fake_set_device_identity(int32_t index, const char *identity) {
    State &s = state();
    std::lock_guard lock(s.mutex);
    // A null identity is stored as an empty one: the lookup then succeeds with length 0 rather
    // than reporting an unknown device.
    s.identities[index] = identity ? identity : "";
}

TORVI_API void fake_set_codecs(const TorviCodec *codecs, int32_t count) {
    State &s = state();
    std::lock_guard lock(s.mutex);
    // Copies the entries and replaces the former list; a count of 0 or less leaves it empty.
    s.codecs.assign(codecs, codecs + std::max<int32_t>(count, 0));
}

TORVI_API void fake_set_enum_return(const char *exportName, int32_t value) {
    State &s = state();
    std::lock_guard lock(s.mutex);
    s.enumReturn[exportName] = value;
}

TORVI_API void fake_set_version(const char *version) {
    State &s = state();
    std::lock_guard lock(s.mutex);
    // The text must not be null, because it is assigned to a std::string. Pointers that
    // torvi_version gave earlier no longer hold.
    s.version = version;
}

TORVI_API int32_t fake_call_log(char *buffer, int32_t size) {
    State &s = state();
    std::lock_guard lock(s.mutex);
    std::string all;
    for (const std::string &line : s.log)
        all += line + "\n";
    if (buffer && size > 0) {
        // Cuts the text to leave room for the NUL: a log of 20 bytes with a size of 8 writes 7
        // bytes and the NUL. The return value is still 20, so a call with a null buffer serves to
        // ask for the size.
        const size_t n = std::min(all.size(), size_t(size - 1));
        std::memcpy(buffer, all.data(), n);
        buffer[n] = '\0';
    }
    return int32_t(all.size());
}

} // extern "C"
