// Audio devices and the codec order.
#include "sip_service_media.h"
#include "sip_service.h"

#include "engine_codes.h"
#include "failure_texts.h"
#include "service_text.h"
#include "sip_ffi.h"

#include <algorithm>
#include <iterator>

std::optional<int> deviceIndexOf(const QList<AudioDevice> &devices, const QString &identity,
                                 bool wantInput) {
    for (const AudioDevice &d : devices) {
        if (d.index >= 0 && d.identity == identity &&
            (wantInput ? d.inputCount > 0 : d.outputCount > 0))
            return d.index;
    }
    return std::nullopt;
}

QString deviceIdentityOf(const QList<AudioDevice> &devices, int index) {
    for (const AudioDevice &d : devices) {
        if (index >= 0 && d.index == index)
            return d.identity;
    }
    return {};
}

QCoro::Task<> SipService::refreshAudioDevices() {
    // Awaited into a local: GCC 12 leaks a task awaited inside a condition.
    const bool running = co_await ensureEngine();
    if (!running)
        co_return;
    mediaState.audioDevices = ffi->enumAudioDevices();
    mediaState.ringDevices = ffi->enumRingDevices();
    if (followChosenDevices())
        saveOptions();
    emit changed();
}

bool SipService::followChosenDevices() {
    const auto follow = [](const QList<AudioDevice> &devices, const QString &identity,
                           bool wantInput, int &index) {
        if (identity.isEmpty())
            return false;
        const int found = deviceIndexOf(devices, identity, wantInput).value_or(-1);
        if (found == index)
            return false;
        index = found;
        return true;
    };
    const bool capture =
        follow(mediaState.audioDevices, mediaState.captureIdentity, true, mediaState.captureDevice);
    const bool playback = follow(mediaState.audioDevices, mediaState.playbackIdentity, false,
                                 mediaState.playbackDevice);
    const bool ring =
        follow(mediaState.ringDevices, mediaState.ringIdentity, false, mediaState.ringDevice);
    if (capture || playback)
        ffi->setAudioDevices(mediaState.captureDevice, mediaState.playbackDevice);
    if (ring)
        ffi->setRingDevice(mediaState.ringDevice);
    return capture || playback || ring;
}

// A device was plugged in or out. The lists are read again; a chosen device
// that came back is used again at once, also by a running call. One that
// went is already replaced by the system default in the engine, and the user
// learns it when a call was using it.
bool SipService::applyDevices(const SipEvent &event) {
    if (!ffi)
        return false;
    mediaState.audioDevices = ffi->enumAudioDevices();
    mediaState.ringDevices = ffi->enumRingDevices();
    const bool cameBack = followChosenDevices();
    const int gone = event.devicesGone() & (DevicesGone::captureGone | DevicesGone::playbackGone);
    if (gone && !callState.calls.isEmpty()) {
        const TextKey text = gone == DevicesGone::captureGone    ? TextKey::micGoneInCall
                             : gone == DevicesGone::playbackGone ? TextKey::speakerGoneInCall
                                                                 : TextKey::headsetGoneInCall;
        noticeState.lastError = ServiceText::of(text).aboutUnpluggedDevice();
    } else if (cameBack && noticeState.lastError.isAboutUnpluggedDevice()) {
        noticeState.lastError.clear();
    }
    return true;
}

QCoro::Task<> SipService::setAudioDevices(std::optional<int> capture, std::optional<int> playback,
                                          std::optional<int> ring) {
    // Awaited into a local: GCC 12 leaks a task awaited inside a condition.
    const bool running = co_await ensureEngine();
    if (!running)
        co_return;
    const ServiceMedia before = mediaState;
    if (capture) {
        mediaState.captureDevice = *capture;
        mediaState.captureIdentity = deviceIdentityOf(mediaState.audioDevices, *capture);
    }
    if (playback) {
        mediaState.playbackDevice = *playback;
        mediaState.playbackIdentity = deviceIdentityOf(mediaState.audioDevices, *playback);
    }
    if (ring) {
        mediaState.ringDevice = *ring;
        mediaState.ringIdentity = deviceIdentityOf(mediaState.ringDevices, *ring);
    }
    // A choice that the store refuses is not taken: the devices stay as
    // stored, here and in the engine.
    if (!storeOptions()) {
        mediaState.captureDevice = before.captureDevice;
        mediaState.captureIdentity = before.captureIdentity;
        mediaState.playbackDevice = before.playbackDevice;
        mediaState.playbackIdentity = before.playbackIdentity;
        mediaState.ringDevice = before.ringDevice;
        mediaState.ringIdentity = before.ringIdentity;
        emit changed();
        co_return;
    }
    if (capture || playback) {
        const int r = ffi->setAudioDevices(mediaState.captureDevice, mediaState.playbackDevice);
        if (r != EngineResult::ok)
            noticeState.lastError = refusal(EngineRequest::audioDevices, r);
        else
            noticeState.lastError.clear();
    }
    if (ring)
        ffi->setRingDevice(mediaState.ringDevice);
    // Stored even when the engine refused it: it is tried again at the next start.
    emit changed();
}

QList<AudioDevice> SipService::microphones() const {
    QList<AudioDevice> out;
    for (const AudioDevice &d : mediaState.audioDevices) {
        if (d.inputCount > 0)
            out.append(d);
    }
    return out;
}

QList<AudioDevice> SipService::speakers() const {
    QList<AudioDevice> out;
    for (const AudioDevice &d : mediaState.audioDevices) {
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
    const bool named = !mediaState.captureIdentity.isEmpty() ||
                       !mediaState.playbackIdentity.isEmpty() || !mediaState.ringIdentity.isEmpty();
    const bool indexed = mediaState.captureDevice >= 0 || mediaState.playbackDevice >= 0 ||
                         mediaState.ringDevice >= 0;
    if (named || indexed) {
        mediaState.audioDevices = ffi->enumAudioDevices();
        mediaState.ringDevices = ffi->enumRingDevices();
    }
    if (named) {
        // Devices without a stored name are the system default; a named one
        // that is not plugged in is too, until it comes back.
        mediaState.captureDevice =
            mediaState.captureIdentity.isEmpty()
                ? -1
                : deviceIndexOf(mediaState.audioDevices, mediaState.captureIdentity, true)
                      .value_or(-1);
        mediaState.playbackDevice =
            mediaState.playbackIdentity.isEmpty()
                ? -1
                : deviceIndexOf(mediaState.audioDevices, mediaState.playbackIdentity, false)
                      .value_or(-1);
        mediaState.ringDevice =
            mediaState.ringIdentity.isEmpty()
                ? -1
                : deviceIndexOf(mediaState.ringDevices, mediaState.ringIdentity, false)
                      .value_or(-1);
    } else if (indexed) {
        mediaState.captureIdentity =
            deviceIdentityOf(mediaState.audioDevices, mediaState.captureDevice);
        mediaState.playbackIdentity =
            deviceIdentityOf(mediaState.audioDevices, mediaState.playbackDevice);
        mediaState.ringIdentity = deviceIdentityOf(mediaState.ringDevices, mediaState.ringDevice);
    }
    if (mediaState.captureDevice >= 0 || mediaState.playbackDevice >= 0)
        ffi->setAudioDevices(mediaState.captureDevice, mediaState.playbackDevice);
    ffi->setRingDevice(mediaState.ringDevice);
    if (named || indexed)
        saveOptions();
}

QCoro::Task<> SipService::refreshCodecs() {
    // Awaited into a local: GCC 12 leaks a task awaited inside a condition.
    const bool running = co_await ensureEngine();
    if (!running)
        co_return;
    mediaState.codecs = ffi->enumCodecs();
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
    const QStringList stored = preferences.textList(stored_key::codecOrder).value_or(QStringList());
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
    mediaState.codecs = ffi->enumCodecs();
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
    preferences.setTextList(stored_key::codecOrder, entries);
}

QCoro::Task<> SipService::toggleCodec(Codec codec, bool enabled) {
    QList<Codec> order = mediaState.codecs;
    for (Codec &c : order) {
        if (c.id == codec.id)
            c = Codec{codec.id, enabled ? 200 : 0};
    }
    co_await applyCodecOrder(order);
}

QCoro::Task<> SipService::resetCodecs() {
    preferences.remove(stored_key::codecOrder);
    applyStoredCodecs();
    co_return;
}
