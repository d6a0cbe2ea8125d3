/*
 * Loads the native engine at run time and wraps its C functions in methods that take and return Qt
 * types. instance() opens the library, fills the Exports table and only then creates the single
 * object, so methods call the required slots unchecked and test the later additions for null
 * first. Text goes out as NUL-terminated UTF-8 and is copied into Qt strings on the way back, so
 * results hold no pointers into engine memory. Integer results pass through as they are, while
 * failed list reads become empty lists and failed call queries become nullopt.
 */
#include "sip_ffi.h"

#include "torvi_sip.h"

#include <QByteArray>
#include <QStringDecoder>

#include <cstring>
#include <vector>

#if defined(_WIN32)
#include <windows.h>
#else
#include <dlfcn.h>
#endif

// Function-pointer table, in the order in which the exports are resolved.
struct SipFfi::Exports {
    // The slots from here to playSoundStop are required: one that cannot be found makes instance()
    // throw before an object exists. Taking each type from the header's declaration means that a
    // changed signature there shows up as a compile error at the calls below.
    decltype(&torvi_init) init;
    decltype(&torvi_shutdown) shutdown;
    decltype(&torvi_version) version;
    decltype(&torvi_account_add) accountAdd;
    decltype(&torvi_account_remove) accountRemove;
    decltype(&torvi_make_call) makeCall;
    decltype(&torvi_answer) answer;
    decltype(&torvi_hangup) hangup;
    decltype(&torvi_hangup_all) hangupAll;
    decltype(&torvi_set_mute) setMute;
    decltype(&torvi_set_hold) setHold;
    decltype(&torvi_send_dtmf) sendDtmf;
    decltype(&torvi_poll_event) pollEvent;
    decltype(&torvi_ring_start) ringStart;
    decltype(&torvi_ring_stop) ringStop;
    decltype(&torvi_enum_audio_devices) enumAudioDevices;
    decltype(&torvi_enum_ring_devices) enumRingDevices;
    decltype(&torvi_set_audio_devices) setAudioDevices;
    decltype(&torvi_set_ring_device) setRingDevice;
    decltype(&torvi_get_audio_devices) getAudioDevices;
    decltype(&torvi_has_tls) hasTls;
    decltype(&torvi_enum_codecs) enumCodecs;
    decltype(&torvi_set_codec_priority) setCodecPriority;
    decltype(&torvi_transfer) transfer;
    decltype(&torvi_transfer_replace) transferReplace;
    decltype(&torvi_conference) conference;
    decltype(&torvi_record_start) recordStart;
    decltype(&torvi_record_stop) recordStop;
    decltype(&torvi_is_recording) isRecording;
    decltype(&torvi_play_sound) playSound;
    decltype(&torvi_play_sound_stop) playSoundStop;
    // Later additions: null when the engine is older than they are.
    decltype(&torvi_audio_device_identity) audioDeviceIdentity = nullptr;
    decltype(&torvi_watch_line) watchLine = nullptr;
    decltype(&torvi_unwatch_line) unwatchLine = nullptr;
    decltype(&torvi_account_set_option) accountSetOption = nullptr;
    decltype(&torvi_call_remote) callRemote = nullptr;
    decltype(&torvi_set_event_notify) setEventNotify = nullptr;
    decltype(&torvi_network_changed) networkChanged = nullptr;
    decltype(&torvi_call_quality) callQuality = nullptr;
    decltype(&torvi_reject_busy) rejectBusy = nullptr;
    decltype(&torvi_redirect) redirect = nullptr;
};

namespace {

// Thin portable layer over the platform's dynamic loader. The library is
// opened by its bare name so that the platform's standard search applies
// (on Linux: LD_LIBRARY_PATH, then the calling executable's RUNPATH, then
// the system folders).
#if defined(_WIN32)
constexpr const char *libraryFileName = "torvi_sip.dll";

// GetLastError holds a per-thread code that later system calls may overwrite, so this has to run
// straight after the failed load or lookup. A missing export, for example, reads "Windows error
// 127".
QString lastLoaderError() {
    return QStringLiteral("Windows error %1").arg(GetLastError());
}

void *openLibrary() {
    return reinterpret_cast<void *>(LoadLibraryA(libraryFileName));
}

void *findSymbol(void *library, const char *name) {
    return reinterpret_cast<void *>(GetProcAddress(static_cast<HMODULE>(library), name));
}

void closeLibrary(void *library) {
    FreeLibrary(static_cast<HMODULE>(library));
}
#else
constexpr const char *libraryFileName = "libtorvi_sip.so";

// dlerror hands out the pending text and clears it, so a second call in a row finds null and would
// give the fallback text.
QString lastLoaderError() {
    const char *text = dlerror();
    return text ? QString::fromLocal8Bit(text) : QStringLiteral("unknown loader error");
}

void *openLibrary() {
    // RTLD_NOW binds the undefined functions at load time, so an engine with an unmet dependency
    // fails here and not in the middle of a call. RTLD_LOCAL keeps its symbols from satisfying
    // lookups of libraries loaded later.
    return dlopen(libraryFileName, RTLD_NOW | RTLD_LOCAL);
}

void *findSymbol(void *library, const char *name) {
    // Drops any error left by an earlier loader call, so that text read after a null result
    // belongs to this lookup.
    dlerror();
    return dlsym(library, name);
}

void closeLibrary(void *library) {
    dlclose(library);
}
#endif

// Fills one required slot, with its function type deduced from the slot itself. The message starts
// with the export's name, as in "torvi_answer: Windows error 127", because the loader's text alone
// may not say which one was missing.
template <typename Fn> void resolve(void *library, Fn &slot, const char *name) {
    void *symbol = findSymbol(library, name);
    if (!symbol) {
        // Taken before the message is built, while the loader's error is still the one from this
        // lookup.
        const QString error = lastLoaderError();
        throw SipFfiError(
            QStringLiteral("%1: %2").arg(QString::fromLatin1(name), error).toStdString());
    }
    slot = reinterpret_cast<Fn>(symbol);
}

// Holds an empty pointer until instance() succeeds, and that emptiness is what makes a later call
// try again. Its destruction at exit frees the function table but does not close the library.
std::unique_ptr<SipFfi> &singleInstance() {
    static std::unique_ptr<SipFfi> binding;
    return binding;
}

// Reads a fixed-size text field: up to the first NUL byte or the end of the
// field, malformed UTF-8 replaced instead of failing.
QString fieldText(const char *field, size_t size) {
    const void *nul = std::memchr(field, 0, size);
    // A 256-byte field starting "abc" and a NUL gives length 3; one with no NUL gives 256, so the
    // read never leaves the field.
    const qsizetype length =
        nul ? static_cast<const char *>(nul) - field : static_cast<qsizetype>(size);
    return QString::fromUtf8(field, length);
}

// Serves both the audio and the ring device lists, which works because the two enumeration exports
// share one signature. identify may be null on an older engine, and the devices then come back
// without an identity.
QList<AudioDevice> readDevices(decltype(&torvi_enum_audio_devices) enumerate,
                               decltype(&torvi_audio_device_identity) identify) {
    std::vector<TorviAudioDevice> records(SipFfi::maxDevices); // zero-filled
    // The capacity passed with this buffer counts records, not bytes.
    const int written = enumerate(records.data(), SipFfi::maxDevices);
    QList<AudioDevice> devices;
    // Zero and negative results both end as an empty list, so callers cannot tell an engine error
    // from a machine without devices.
    if (written < 1)
        return devices;
    // Guards the loop should the engine report more than the buffer holds: a result of 40 is read
    // as 32.
    const int count = std::min(written, SipFfi::maxDevices);
    devices.reserve(count);
    for (int i = 0; i < count; ++i) {
        const TorviAudioDevice &r = records[i];
        AudioDevice device{
            r.index, fieldText(r.name, sizeof r.name).trimmed(), r.inputCount, r.outputCount, {}};
        // Cleared anew for each device, so one device's identity cannot carry over to the next.
        char identity[256]{};
        // The identity stays empty when the engine lacks the export, the index is negative, or the
        // lookup returns zero or less.
        if (identify && r.index >= 0 && identify(r.index, identity, sizeof identity) > 0)
            device.identity = fieldText(identity, sizeof identity);
        devices.append(device);
    }
    return devices;
}

} // namespace

SipFfi &SipFfi::instance() {
    std::unique_ptr<SipFfi> &binding = singleInstance();
    if (binding)
        return *binding;

    void *library = openLibrary();
    // Nothing has been opened at this point, so there is nothing to unload before throwing.
    if (!library)
        throw SipFfiError(lastLoaderError().toStdString());

    auto fn = std::make_unique<Exports>();
    try {
        // The first missing name ends the sequence, so the error reports the earliest gap in this
        // order even if several exports are absent.
        resolve(library, fn->init, "torvi_init");
        resolve(library, fn->shutdown, "torvi_shutdown");
        resolve(library, fn->version, "torvi_version");
        resolve(library, fn->accountAdd, "torvi_account_add");
        resolve(library, fn->accountRemove, "torvi_account_remove");
        resolve(library, fn->makeCall, "torvi_make_call");
        resolve(library, fn->answer, "torvi_answer");
        resolve(library, fn->hangup, "torvi_hangup");
        resolve(library, fn->hangupAll, "torvi_hangup_all");
        resolve(library, fn->setMute, "torvi_set_mute");
        resolve(library, fn->setHold, "torvi_set_hold");
        resolve(library, fn->sendDtmf, "torvi_send_dtmf");
        resolve(library, fn->pollEvent, "torvi_poll_event");
        resolve(library, fn->ringStart, "torvi_ring_start");
        resolve(library, fn->ringStop, "torvi_ring_stop");
        resolve(library, fn->enumAudioDevices, "torvi_enum_audio_devices");
        resolve(library, fn->enumRingDevices, "torvi_enum_ring_devices");
        resolve(library, fn->setAudioDevices, "torvi_set_audio_devices");
        resolve(library, fn->setRingDevice, "torvi_set_ring_device");
        resolve(library, fn->getAudioDevices, "torvi_get_audio_devices");
        resolve(library, fn->hasTls, "torvi_has_tls");
        resolve(library, fn->enumCodecs, "torvi_enum_codecs");
        resolve(library, fn->setCodecPriority, "torvi_set_codec_priority");
        resolve(library, fn->transfer, "torvi_transfer");
        resolve(library, fn->transferReplace, "torvi_transfer_replace");
        resolve(library, fn->conference, "torvi_conference");
        resolve(library, fn->recordStart, "torvi_record_start");
        resolve(library, fn->recordStop, "torvi_record_stop");
        resolve(library, fn->isRecording, "torvi_is_recording");
        resolve(library, fn->playSound, "torvi_play_sound");
        resolve(library, fn->playSoundStop, "torvi_play_sound_stop");
        // From here on the lookups bypass resolve(): a null result is stored as it is and marks a
        // feature this engine does not have. A new optional export needs the same treatment, plus
        // a null test in its method.
        fn->audioDeviceIdentity = reinterpret_cast<decltype(&torvi_audio_device_identity)>(
            findSymbol(library, "torvi_audio_device_identity"));
        fn->watchLine =
            reinterpret_cast<decltype(&torvi_watch_line)>(findSymbol(library, "torvi_watch_line"));
        fn->unwatchLine = reinterpret_cast<decltype(&torvi_unwatch_line)>(
            findSymbol(library, "torvi_unwatch_line"));
        fn->accountSetOption = reinterpret_cast<decltype(&torvi_account_set_option)>(
            findSymbol(library, "torvi_account_set_option"));
        fn->callRemote = reinterpret_cast<decltype(&torvi_call_remote)>(
            findSymbol(library, "torvi_call_remote"));
        fn->setEventNotify = reinterpret_cast<decltype(&torvi_set_event_notify)>(
            findSymbol(library, "torvi_set_event_notify"));
        fn->networkChanged = reinterpret_cast<decltype(&torvi_network_changed)>(
            findSymbol(library, "torvi_network_changed"));
        fn->callQuality = reinterpret_cast<decltype(&torvi_call_quality)>(
            findSymbol(library, "torvi_call_quality"));
        fn->rejectBusy = reinterpret_cast<decltype(&torvi_reject_busy)>(
            findSymbol(library, "torvi_reject_busy"));
        fn->redirect =
            reinterpret_cast<decltype(&torvi_redirect)>(findSymbol(library, "torvi_redirect"));
    } catch (...) {
        // Unload so that the next attempt opens the file afresh.
        closeLibrary(library);
        // Rethrows the original exception, so the caller still sees which export was missing.
        throw;
    }
    // Uses new because the constructor is private and out of make_unique's reach. Storing the
    // object comes last, so a half-filled table is never visible through instance().
    binding.reset(new SipFfi(library, std::move(fn)));
    return *binding;
}

// Expects a table whose required slots are all filled, since the methods do not check them.
SipFfi::SipFfi(void *library, std::unique_ptr<Exports> exports)
    : library(library), fn(std::move(exports)) {}

// The binding lives until the process ends; the library stays mapped because
// engine threads may still be winding down at exit.
SipFfi::~SipFfi() = default;

// A null QString converts to an empty byte array whose constData() points at a terminating NUL, so
// the engine receives "" and not a null pointer.
int SipFfi::init(const QString &logPath) {
    const QByteArray path = logPath.toUtf8();
    return fn->init(4, path.constData());
}

void SipFfi::shutdown() {
    fn->shutdown();
}

QString SipFfi::stackVersion() const {
    const char *text = fn->version();
    if (!text)
        return {};
    // Strict, unlike fieldText(). Stateless makes a sequence cut off at the end count as an error
    // instead of being held back for a next chunk.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    // decode() returns a lazy object, and the conversion to QString does the work. With auto here,
    // hasError() below would be asked before any byte was decoded.
    QString version = decoder.decode(QByteArrayView(text, qstrlen(text)));
    if (decoder.hasError())
        throw SipFfiError("engine version text is not valid UTF-8");
    return version;
}

int SipFfi::accountAdd(const QString &domain, const QString &user, const QString &password,
                       const QString &displayName, const QString &transport, int srtp) {
    // These named arrays own the bytes behind the pointers and outlive the engine call.
    const QByteArray d = domain.toUtf8();
    const QByteArray u = user.toUtf8();
    const QByteArray p = password.toUtf8();
    const QByteArray n = displayName.toUtf8();
    const QByteArray t = transport.toUtf8();
    return fn->accountAdd(d.constData(), u.constData(), p.constData(), n.constData(), t.constData(),
                          srtp);
}

int SipFfi::accountRemove(int accountId) {
    return fn->accountRemove(accountId);
}

int SipFfi::watchLine(int accountId, const QString &target) {
    // An engine without the export answers with the same code as a stopped one, so callers need
    // only one refusal path.
    if (!fn->watchLine)
        return EngineResult::notRunning;
    const QByteArray t = target.toUtf8();
    return fn->watchLine(accountId, t.constData());
}

int SipFfi::accountSetOption(int accountId, const QString &key, const QString &value) {
    if (!fn->accountSetOption)
        return EngineResult::notRunning;
    const QByteArray k = key.toUtf8();
    const QByteArray v = value.toUtf8();
    return fn->accountSetOption(accountId, k.constData(), v.constData());
}

int SipFfi::unwatchLine(int watchId) {
    return fn->unwatchLine ? fn->unwatchLine(watchId) : EngineResult::notRunning;
}

int SipFfi::rejectBusy(int callId) {
    return fn->rejectBusy ? fn->rejectBusy(callId) : EngineResult::notRunning;
}

int SipFfi::redirect(int callId, const QString &target) {
    if (!fn->redirect)
        return EngineResult::notRunning;
    const QByteArray t = target.toUtf8();
    return fn->redirect(callId, t.constData());
}

std::optional<SipFfi::CallRemote> SipFfi::callRemote(int callId) {
    if (!fn->callRemote)
        return std::nullopt;
    // Room for any address and name the engine lets through; longer ones
    // arrive cut after a whole character.
    std::vector<char> address(2048), name(8192);
    const int result =
        fn->callRemote(callId, address.data(), int(address.size()), name.data(), int(name.size()));
    // Only negative results are failures. A caller without a display name still yields a
    // CallRemote, with that field empty.
    if (result < 0)
        return std::nullopt;
    return CallRemote{fieldText(address.data(), address.size()),
                      fieldText(name.data(), name.size())};
}

// The binding keeps neither argument, so whatever context points to must stay alive until notify
// has been replaced or cleared with null.
bool SipFfi::setEventNotify(void (*notify)(void *context), void *context) {
    if (!fn->setEventNotify)
        return false;
    fn->setEventNotify(notify, context);
    return true;
}

int SipFfi::networkChanged() {
    return fn->networkChanged ? fn->networkChanged() : EngineResult::notRunning;
}

std::optional<CallQuality> SipFfi::callQuality(int callId) {
    if (!fn->callQuality)
        return std::nullopt;
    TorviCallQuality record{};
    // Here anything but 0 is a failure, unlike callRemote(), where positive results count as
    // success.
    if (fn->callQuality(callId, &record) != 0)
        return std::nullopt;
    return CallQuality{record.loss_percent, record.jitter_ms, record.round_trip_ms,
                       fieldText(record.codec, sizeof record.codec)};
}

int SipFfi::makeCall(int accountId, const QString &target) {
    const QByteArray t = target.toUtf8();
    return fn->makeCall(accountId, t.constData());
}

int SipFfi::answer(int callId) {
    return fn->answer(callId);
}

int SipFfi::hangup(int callId) {
    return fn->hangup(callId);
}

int SipFfi::hangupAll() {
    return fn->hangupAll();
}

int SipFfi::setMute(int callId, bool on) {
    return fn->setMute(callId, on ? 1 : 0);
}

int SipFfi::setHold(int callId, bool on) {
    return fn->setHold(callId, on ? 1 : 0);
}

int SipFfi::sendDtmf(int callId, const QString &digits) {
    const QByteArray d = digits.toUtf8();
    return fn->sendDtmf(callId, d.constData());
}

QList<SipEvent> SipFfi::drainEvents() {
    // One record, reused for every event: the engine writes all of it each time.
    TorviEvent record{};
    QList<SipEvent> events;
    // The cap bounds the work of one call. With 70 events queued, the first call returns 64 and
    // the next 6, so a full batch means more may be waiting; as notify fires only for an empty
    // queue, the caller should drain again then.
    for (int i = 0; i < maxEventsPerDrain; ++i) {
        if (fn->pollEvent(&record) == 0)
            break;
        // The values are positional and must follow SipEvent's member order: id, state, code and
        // accountId are all int, so a swap would compile unnoticed.
        events.append({EventType(record.type), record.id, record.state, record.code,
                       record.accountId, fieldText(record.text, sizeof record.text)});
    }
    return events;
}

int SipFfi::ringStart(const QString &wavPath) {
    const QByteArray p = wavPath.toUtf8();
    return fn->ringStart(p.constData());
}

void SipFfi::ringStop() {
    fn->ringStop();
}

QList<AudioDevice> SipFfi::enumAudioDevices() {
    return readDevices(fn->enumAudioDevices, fn->audioDeviceIdentity);
}

QList<AudioDevice> SipFfi::enumRingDevices() {
    return readDevices(fn->enumRingDevices, fn->audioDeviceIdentity);
}

int SipFfi::setAudioDevices(int capture, int playback) {
    return fn->setAudioDevices(capture, playback);
}

int SipFfi::setRingDevice(int ring) {
    return fn->setRingDevice(ring);
}

bool SipFfi::hasTls() {
    // Only exactly 1 counts as yes, so a negative error code reads as no TLS and not as true.
    return fn->hasTls() == 1;
}

// Follows readDevices(): zero or an error gives an empty list, and a count above maxCodecs is cut
// to the buffer's size.
QList<Codec> SipFfi::enumCodecs() {
    std::vector<TorviCodec> records(maxCodecs); // zero-filled
    const int written = fn->enumCodecs(records.data(), maxCodecs);
    QList<Codec> codecs;
    if (written < 1)
        return codecs;
    const int count = std::min(written, maxCodecs);
    codecs.reserve(count);
    for (int i = 0; i < count; ++i)
        codecs.append({fieldText(records[i].id, sizeof records[i].id), records[i].priority});
    return codecs;
}

int SipFfi::setCodecPriority(const QString &codecId, int priority) {
    const QByteArray id = codecId.toUtf8();
    return fn->setCodecPriority(id.constData(), priority);
}

int SipFfi::transfer(int callId, const QString &target) {
    const QByteArray t = target.toUtf8();
    return fn->transfer(callId, t.constData());
}

int SipFfi::transferReplace(int callId, int otherCallId) {
    return fn->transferReplace(callId, otherCallId);
}

int SipFfi::conference(int callId, int otherCallId) {
    return fn->conference(callId, otherCallId);
}

int SipFfi::recordStart(int callId, const QString &wavPath) {
    const QByteArray p = wavPath.toUtf8();
    return fn->recordStart(callId, p.constData());
}

int SipFfi::recordStop() {
    return fn->recordStop();
}

int SipFfi::playSound(const QString &path) {
    const QByteArray p = path.toUtf8();
    return fn->playSound(p.constData());
}
