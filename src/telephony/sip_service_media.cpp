// Audio devices and the codec order.
#include "sip_service.h"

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

QCoro::Task<> SipService::refreshAudioDevices() {
    // Awaited into a local: GCC 12 leaks a task awaited inside a condition.
    const bool running = co_await ensureEngine();
    if (!running)
        co_return;
    st.audioDevices = ffi->enumAudioDevices();
    st.ringDevices = ffi->enumRingDevices();
    emit changed();
}

QCoro::Task<> SipService::setAudioDevices(std::optional<int> capture, std::optional<int> playback,
                                          std::optional<int> ring) {
    // Awaited into a local: GCC 12 leaks a task awaited inside a condition.
    const bool running = co_await ensureEngine();
    if (!running)
        co_return;
    if (capture)
        st.captureDevice = *capture;
    if (playback)
        st.playbackDevice = *playback;
    if (ring)
        st.ringDevice = *ring;
    if (capture || playback) {
        const int r = ffi->setAudioDevices(st.captureDevice, st.playbackDevice);
        if (r != EngineResult::ok)
            st.lastError = refusal(EngineRequest::audioDevices, r);
        else
            st.lastError.clear();
    }
    if (ring)
        ffi->setRingDevice(st.ringDevice);
    // Kept even when the engine refused it: it is tried again at the next start.
    saveOptions();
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

void SipService::applyStoredAudioDevices() {
    if (!ffi)
        return;
    if (st.captureDevice >= 0 || st.playbackDevice >= 0)
        ffi->setAudioDevices(st.captureDevice, st.playbackDevice);
    ffi->setRingDevice(st.ringDevice);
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
