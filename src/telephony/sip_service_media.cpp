// Audio devices and the codec order.
#include "sip_service.h"

#include "engine_codes.h"
#include "failure_texts.h"
#include "service_text.h"

#include <algorithm>
#include <iterator>

namespace {
const QString codecOrderKey = QStringLiteral("codecOrder");

struct DefaultCodec {
    const char *id;
    int priority;
};
// The built-in preference, used while nothing is stored.
constexpr DefaultCodec defaultCodecs[] = {
    {"opus/48000/2", 250}, {"G722/16000/1", 240}, {"PCMA/8000/1", 230}, {"PCMU/8000/1", 220}};
} // namespace

namespace {
// The index of the device with that identity in the list; nullopt when it is
// not there.
std::optional<int> indexOf(const QList<AudioDevice> &devices, const QString &identity,
                           bool wantInput) {
    for (const AudioDevice &d : devices) {
        if (d.index >= 0 && d.identity == identity &&
            (wantInput ? d.inputCount > 0 : d.outputCount > 0))
            return d.index;
    }
    return std::nullopt;
}

QString identityOf(const QList<AudioDevice> &devices, int index) {
    for (const AudioDevice &d : devices) {
        if (index >= 0 && d.index == index)
            return d.identity;
    }
    return {};
}
} // namespace

QCoro::Task<> SipService::refreshAudioDevices() {
    // Awaited into a local: GCC 12 leaks a task awaited inside a condition.
    const bool running = co_await ensureEngine();
    if (!running)
        co_return;
    st.audioDevices = ffi->enumAudioDevices();
    st.ringDevices = ffi->enumRingDevices();
    if (followChosenDevices())
        saveOptions();
    emit changed();
}

bool SipService::followChosenDevices() {
    const auto follow = [](const QList<AudioDevice> &devices, const QString &identity,
                           bool wantInput, int &index) {
        if (identity.isEmpty())
            return false;
        const int found = indexOf(devices, identity, wantInput).value_or(-1);
        if (found == index)
            return false;
        index = found;
        return true;
    };
    const bool capture = follow(st.audioDevices, st.captureIdentity, true, st.captureDevice);
    const bool playback = follow(st.audioDevices, st.playbackIdentity, false, st.playbackDevice);
    const bool ring = follow(st.ringDevices, st.ringIdentity, false, st.ringDevice);
    if (capture || playback)
        ffi->setAudioDevices(st.captureDevice, st.playbackDevice);
    if (ring)
        ffi->setRingDevice(st.ringDevice);
    return capture || playback || ring;
}

// A device was plugged in or out. The lists are read again; a chosen device
// that came back is used again at once, also by a running call. One that
// went is already replaced by the system default in the engine, and the user
// learns it when a call was using it.
bool SipService::applyDevices(const SipEvent &event) {
    if (!ffi)
        return false;
    st.audioDevices = ffi->enumAudioDevices();
    st.ringDevices = ffi->enumRingDevices();
    const bool cameBack = followChosenDevices();
    const int gone = event.devicesGone() & (DevicesGone::captureGone | DevicesGone::playbackGone);
    if (gone && !st.calls.isEmpty()) {
        const TextKey text = gone == DevicesGone::captureGone    ? TextKey::micGoneInCall
                             : gone == DevicesGone::playbackGone ? TextKey::speakerGoneInCall
                                                                 : TextKey::headsetGoneInCall;
        st.lastError = ServiceText::of(text).aboutUnpluggedDevice();
    } else if (cameBack && st.lastError.isAboutUnpluggedDevice()) {
        st.lastError.clear();
    }
    return true;
}

QCoro::Task<> SipService::setAudioDevices(std::optional<int> capture, std::optional<int> playback,
                                          std::optional<int> ring) {
    // Awaited into a local: GCC 12 leaks a task awaited inside a condition.
    const bool running = co_await ensureEngine();
    if (!running)
        co_return;
    const State before = st;
    if (capture) {
        st.captureDevice = *capture;
        st.captureIdentity = identityOf(st.audioDevices, *capture);
    }
    if (playback) {
        st.playbackDevice = *playback;
        st.playbackIdentity = identityOf(st.audioDevices, *playback);
    }
    if (ring) {
        st.ringDevice = *ring;
        st.ringIdentity = identityOf(st.ringDevices, *ring);
    }
    // A choice that the store refuses is not taken: the devices stay as
    // stored, here and in the engine.
    if (!storeOptions()) {
        st.captureDevice = before.captureDevice;
        st.captureIdentity = before.captureIdentity;
        st.playbackDevice = before.playbackDevice;
        st.playbackIdentity = before.playbackIdentity;
        st.ringDevice = before.ringDevice;
        st.ringIdentity = before.ringIdentity;
        emit changed();
        co_return;
    }
    if (capture || playback) {
        const int r = ffi->setAudioDevices(st.captureDevice, st.playbackDevice);
        if (r != EngineResult::ok)
            st.lastError = refusal(EngineRequest::audioDevices, r);
        else
            st.lastError.clear();
    }
    if (ring)
        ffi->setRingDevice(st.ringDevice);
    // Stored even when the engine refused it: it is tried again at the next start.
    emit changed();
}

QList<AudioDevice> SipService::microphones() const {
    QList<AudioDevice> out;
    for (const AudioDevice &d : st.audioDevices) {
        if (d.inputCount > 0)
            out.append(d);
    }
    return out;
}

QList<AudioDevice> SipService::speakers() const {
    QList<AudioDevice> out;
    for (const AudioDevice &d : st.audioDevices) {
        if (d.outputCount > 0)
            out.append(d);
    }
    return out;
}

// The stored choices are found by their names; the stored indexes count only
// for a profile from before devices had names, and that profile gets the
// names of the devices its indexes stand for now.
void SipService::applyStoredAudioDevices() {
    if (!ffi)
        return;
    const bool named = !st.captureIdentity.isEmpty() || !st.playbackIdentity.isEmpty() ||
                       !st.ringIdentity.isEmpty();
    const bool indexed = st.captureDevice >= 0 || st.playbackDevice >= 0 || st.ringDevice >= 0;
    if (named || indexed) {
        st.audioDevices = ffi->enumAudioDevices();
        st.ringDevices = ffi->enumRingDevices();
    }
    if (named) {
        // Devices without a stored name are the system default; a named one
        // that is not plugged in is too, until it comes back.
        st.captureDevice = st.captureIdentity.isEmpty()
                               ? -1
                               : indexOf(st.audioDevices, st.captureIdentity, true).value_or(-1);
        st.playbackDevice = st.playbackIdentity.isEmpty()
                                ? -1
                                : indexOf(st.audioDevices, st.playbackIdentity, false).value_or(-1);
        st.ringDevice = st.ringIdentity.isEmpty()
                            ? -1
                            : indexOf(st.ringDevices, st.ringIdentity, false).value_or(-1);
    } else if (indexed) {
        st.captureIdentity = identityOf(st.audioDevices, st.captureDevice);
        st.playbackIdentity = identityOf(st.audioDevices, st.playbackDevice);
        st.ringIdentity = identityOf(st.ringDevices, st.ringDevice);
    }
    if (st.captureDevice >= 0 || st.playbackDevice >= 0)
        ffi->setAudioDevices(st.captureDevice, st.playbackDevice);
    ffi->setRingDevice(st.ringDevice);
    if (named || indexed)
        saveOptions();
}

QCoro::Task<> SipService::refreshCodecs() {
    // Awaited into a local: GCC 12 leaks a task awaited inside a condition.
    const bool running = co_await ensureEngine();
    if (!running)
        co_return;
    st.codecs = ffi->enumCodecs();
    emit changed();
}

QList<int> SipService::prioritiesFor(const QList<bool> &enabled) {
    QList<int> priorities;
    priorities.reserve(enabled.size());
    int counter = 250;
    for (bool on : enabled) {
        if (!on) {
            priorities.append(0);
            continue;
        }
        priorities.append(counter);
        counter = std::max(1, counter - 1);
    }
    return priorities;
}

void SipService::applyStoredCodecs() {
    if (!ffi)
        return;
    const QStringList stored = preferences.textList(codecOrderKey).value_or(QStringList());
    if (stored.isEmpty()) {
        const QList<Codec> before = ffi->enumCodecs();
        for (const DefaultCodec &c : defaultCodecs)
            ffi->setCodecPriority(QString::fromLatin1(c.id), c.priority);
        // Every other codec the engine has on comes after the four, in the
        // engine's order: none may be offered before them.
        int next = defaultCodecs[std::size(defaultCodecs) - 1].priority - 1;
        for (const Codec &codec : before) {
            const bool isDefault =
                std::any_of(std::begin(defaultCodecs), std::end(defaultCodecs),
                            [&](const DefaultCodec &c) { return codec.id == QLatin1String(c.id); });
            if (isDefault || codec.priority <= 0)
                continue;
            ffi->setCodecPriority(codec.id, next);
            next = std::max(next - 1, 1);
        }
    } else {
        QStringList ids;
        QList<bool> enabled;
        for (const QString &entry : stored) {
            const QStringList parts = entry.split(QLatin1Char('|'));
            if (parts.size() != 2)
                continue; // malformed: no priority, and the counter does not move
            ids.append(parts[0]);
            enabled.append(parts[1] == QLatin1String("1"));
        }
        const QList<int> priorities = prioritiesFor(enabled);
        for (qsizetype i = 0; i < ids.size(); ++i)
            ffi->setCodecPriority(ids[i], priorities[i]);
    }
    st.codecs = ffi->enumCodecs();
    emit changed();
}

QCoro::Task<> SipService::applyCodecOrder(QList<Codec> order) {
    // Awaited into a local: GCC 12 leaks a task awaited inside a condition.
    const bool running = co_await ensureEngine();
    if (!running)
        co_return;
    QList<bool> enabled;
    for (const Codec &c : order)
        enabled.append(c.enabled());
    const QList<int> priorities = prioritiesFor(enabled);
    for (qsizetype i = 0; i < order.size(); ++i)
        ffi->setCodecPriority(order[i].id, priorities[i]);
    saveCodecPreferences(order);
    co_await refreshCodecs();
}

void SipService::saveCodecPreferences(const QList<Codec> &order) {
    QStringList entries;
    for (const Codec &c : order)
        entries.append(c.id + (c.priority > 0 ? QStringLiteral("|1") : QStringLiteral("|0")));
    preferences.setTextList(codecOrderKey, entries);
}

QCoro::Task<> SipService::toggleCodec(Codec codec, bool enabled) {
    QList<Codec> order = st.codecs;
    for (Codec &c : order) {
        if (c.id == codec.id)
            c = Codec{codec.id, enabled ? 200 : 0};
    }
    co_await applyCodecOrder(order);
}

QCoro::Task<> SipService::resetCodecs() {
    preferences.remove(codecOrderKey);
    applyStoredCodecs();
    co_return;
}
