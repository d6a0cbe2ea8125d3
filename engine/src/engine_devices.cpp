// The sound devices: stable indexes for liblinphone's devices (a device
// keeps its index while the program runs, even after it was unplugged), the
// capture and playback choice applied to every call, and the ring device.
#include "engine.h"

#include "engine_support.h"
#include "log_sink.h"

#include <mediastreamer2/msfactory.h>
#include <mediastreamer2/mssndcard.h>

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace torvi {

namespace {

// liblinphone asks for a device by its id, and mediastreamer builds that id
// from the driver and the description alone: of two sound server devices
// with one description ("Headset" twice), asking for the second gives the
// first. This runs after the drivers have listed their cards, every time
// they are listed, and gives the second of two the id "... (2)", the third
// "... (3)", in the sound server's order.
void tellTwinsApart(MSSndCardManager *manager) {
    std::set<std::string> ids;
    std::vector<MSSndCard *> twins;
    for (const bctbx_list_t *it = ms_snd_card_manager_get_list(manager); it; it = it->next) {
        auto *card = static_cast<MSSndCard *>(it->data);
        if (!ids.insert(ms_snd_card_get_string_id(card)).second)
            twins.push_back(card);
    }
    for (MSSndCard *card : twins) {
        const std::string id = ms_snd_card_get_string_id(card);
        std::string unique;
        for (int n = 2; unique.empty() || ids.count(unique); ++n)
            unique = id + " (" + std::to_string(n) + ")";
        ids.insert(unique);
        ms_free(card->id);
        card->id = ms_strdup(unique.c_str());
    }
}

// A driver of no cards of its own, listed after the real ones.
MSSndCardDesc twinsApart = [] {
    MSSndCardDesc desc{};
    desc.driver_type = "Torvi";
    desc.detect = tellTwinsApart;
    return desc;
}();

} // namespace

// The sound server's defaults as liblinphone finds them at start, and the
// first reading of the devices; from then on the sound server is watched for
// devices that come and go.
void Engine::findDefaultDevices() {
    if (const LinphoneAudioDevice *in = linphone_core_get_default_input_audio_device(core_))
        defaultInputId_ = linphone_audio_device_get_id(in);
    if (const LinphoneAudioDevice *out = linphone_core_get_default_output_audio_device(core_))
        defaultOutputId_ = linphone_audio_device_get_id(out);
    soundServer_ = SoundServer::connect([this] { wake(); });
    ms_snd_card_manager_register_desc(
        ms_factory_get_snd_card_manager(linphone_core_get_ms_factory(core_)), &twinsApart);
    refreshDevices();
    usedInputKey_ = keyOf(systemDevice(true));
    usedOutputKey_ = keyOf(systemDevice(false));
}

void Engine::refreshDevices(bool evenDuringCalls) {
    // Re-reading the sound cards replaces the objects that running calls use;
    // that is only done when a device came or went.
    if (calls_.empty() || evenDuringCalls)
        linphone_core_reload_sound_devices(core_);
    for (auto &device : devices_)
        linphone_audio_device_unref(device.device);
    devices_.clear();
    defaultInputKey_.clear();
    defaultOutputKey_.clear();

    std::optional<SoundServer::Listing> listing;
    if (soundServer_)
        listing = soundServer_->list();
    const std::vector<PairedDevice> paired =
        listing ? pairDevices(*listing) : std::vector<PairedDevice>();
    std::size_t nextPaired = 0;

    DeviceList list(linphone_core_get_extended_audio_devices(core_));
    std::map<std::string, int> seen;
    std::map<std::string, int> names;
    for (auto *device : list.items()) {
        Device entry;
        const LinphoneAudioDeviceCapabilities caps = linphone_audio_device_get_capabilities(device);
        entry.input = caps & LinphoneAudioDeviceCapabilityRecord;
        entry.output = caps & LinphoneAudioDeviceCapabilityPlay;
        const char *id = linphone_audio_device_get_id(device);
        const char *driver = linphone_audio_device_get_driver_name(device);
        const char *name = linphone_audio_device_get_device_name(device);
        entry.name = name && *name ? name : (id ? id : "");
        // The sound server's devices come in the server's order: their
        // server names make the key, so that a device keeps its index and
        // its identity whatever else is plugged in.
        if (driver && std::string(driver) == "PulseAudio" && nextPaired < paired.size()) {
            const PairedDevice &server = paired[nextPaired++];
            if (server.description == entry.name && server.input == entry.input &&
                server.output == entry.output)
                entry.key = server.identity;
        }
        if (entry.key.empty()) {
            // Two devices may share an id (PulseAudio builds it from the
            // description): the how-manieth of that id makes the key unique
            // and, as the order is the sound system's, stable.
            std::string key = std::string(driver ? driver : "") + "|" + (id ? id : "") + "|" +
                              std::to_string(int(caps));
            key += "#" + std::to_string(seen[key]++);
            entry.key = key;
        }
        if (listing) {
            const std::string sink = "pulse:" + listing->defaultSink;
            if (entry.output && !listing->defaultSink.empty() &&
                (entry.key == sink || entry.key.starts_with(sink + "|")))
                defaultOutputKey_ = entry.key;
            if (entry.input && !listing->defaultSource.empty() &&
                (entry.key == "pulse:" + listing->defaultSource ||
                 entry.key.ends_with("|" + listing->defaultSource)))
                defaultInputKey_ = entry.key;
        }
        const int sameName = names[entry.name]++;
        if (sameName > 0)
            entry.name += " (" + std::to_string(sameName + 1) + ")";
        entry.device = linphone_audio_device_ref(device);
        if (std::find(deviceKeys_.begin(), deviceKeys_.end(), entry.key) == deviceKeys_.end())
            deviceKeys_.push_back(entry.key);
        devices_.push_back(std::move(entry));
    }
}

std::vector<TorviAudioDevice> Engine::audioDevices(bool ringOnly) {
    refreshDevices();
    std::vector<TorviAudioDevice> out;
    for (const auto &device : devices_) {
        if (ringOnly && !device.output)
            continue;
        TorviAudioDevice record{};
        record.index = static_cast<int>(
            std::find(deviceKeys_.begin(), deviceKeys_.end(), device.key) - deviceKeys_.begin());
        record.inputCount = device.input ? 1 : 0;
        record.outputCount = device.output ? 1 : 0;
        copyText(record.name, sizeof record.name, device.name);
        out.push_back(record);
    }
    std::sort(out.begin(), out.end(), [](const TorviAudioDevice &a, const TorviAudioDevice &b) {
        return a.index < b.index;
    });
    if (ringOnly) {
        // The ring-device choice offers the system default from this list
        // (the capture and playback choices add their own).
        TorviAudioDevice system{};
        system.index = -1;
        system.outputCount = 1;
        copyText(system.name, sizeof system.name, "Default");
        out.insert(out.begin(), system);
    }
    return out;
}

LinphoneAudioDevice *Engine::deviceAt(int index, bool wantInput) const {
    if (index < 0 || index >= static_cast<int>(deviceKeys_.size()))
        return nullptr;
    for (const auto &device : devices_) {
        if (device.key == deviceKeys_[static_cast<std::size_t>(index)])
            return (wantInput ? device.input : device.output) ? device.device : nullptr;
    }
    return nullptr;
}

int Engine::setAudioDevices(int capture, int playback) {
    if (devices_.empty())
        refreshDevices();
    LinphoneAudioDevice *in = nullptr;
    LinphoneAudioDevice *out = nullptr;
    if (capture >= 0 && !(in = deviceAt(capture, true)))
        return TORVI_RESULT_UNKNOWN_DEVICE;
    if (playback >= 0 && !(out = deviceAt(playback, false)))
        return TORVI_RESULT_UNKNOWN_PLAYBACK;
    if (!in)
        in = systemDevice(true);
    if (!out)
        out = systemDevice(false);
    if (!in || !out)
        return TORVI_RESULT_NO_DEFAULT_DEVICE;
    useDevices(in, out);
    captureIndex_ = capture < 0 ? -1 : capture;
    playbackIndex_ = playback < 0 ? -1 : playback;
    return TORVI_RESULT_OK;
}

void Engine::useDevices(LinphoneAudioDevice *in, LinphoneAudioDevice *out) {
    linphone_core_set_default_input_audio_device(core_, in);
    linphone_core_set_default_output_audio_device(core_, out);
    for (const auto &[id, call] : calls_) {
        linphone_call_set_input_audio_device(call.call, in);
        linphone_call_set_output_audio_device(call.call, out);
    }
    usedInputKey_ = keyOf(in);
    usedOutputKey_ = keyOf(out);
    moveCallStreams();
}

// The sound server's name of a device's sink (or source): keys of its
// devices are "pulse:" and the sink's or source's name, or both joined
// by "|" for a headset's two halves.
std::string Engine::serverName(const std::string &key, bool wantInput) const {
    if (!key.starts_with("pulse:"))
        return {};
    const std::string names = key.substr(6);
    const auto bar = names.find('|');
    if (bar != std::string::npos)
        return wantInput ? names.substr(bar + 1) : names.substr(0, bar);
    for (const auto &device : devices_) {
        if (device.key == key && (wantInput ? device.input : device.output))
            return names;
    }
    return {};
}

std::set<uint32_t> Engine::ownPlaybackStreams() const {
    std::set<uint32_t> out;
    if (const auto streams = soundServer_ ? soundServer_->ownStreams() : std::nullopt) {
        for (const auto &stream : *streams) {
            if (stream.playback)
                out.insert(stream.index);
        }
    }
    return out;
}

// liblinphone hands a running call to another card only in its own books:
// the sound server's streams stay where they were opened (or where the
// server put them when their device went). The server moves them to the
// devices the calls use now; the ring tone keeps its own device.
void Engine::moveCallStreams() {
    if (!soundServer_ || calls_.empty())
        return;
    const std::string sink = serverName(usedOutputKey_, false);
    const std::string source = serverName(usedInputKey_, true);
    const auto streams = soundServer_->ownStreams();
    if (!streams)
        return;
    for (const auto &stream : *streams) {
        const std::string &target = stream.playback ? sink : source;
        if (target.empty() || stream.device == target ||
            (stream.playback && ringStreams_.count(stream.index)))
            continue;
        const bool moved = soundServer_->move(stream, target);
        LogSink::get().info(std::string("devices: ") + (moved ? "moved" : "could not move") +
                            " a call's " + (stream.playback ? "playback" : "capture") +
                            " stream from " + stream.device + " to " + target);
    }
}

// The system default: the sound server's default device now, else what
// liblinphone reported as the default when the engine started, else the
// first device of its kind.
LinphoneAudioDevice *Engine::systemDevice(bool wantInput) const {
    const std::string &key = wantInput ? defaultInputKey_ : defaultOutputKey_;
    for (const auto &device : devices_) {
        if (!key.empty() && device.key == key && (wantInput ? device.input : device.output))
            return device.device;
    }
    return deviceById(wantInput ? defaultInputId_ : defaultOutputId_, wantInput);
}

std::string Engine::keyOf(const LinphoneAudioDevice *device) const {
    for (const auto &entry : devices_) {
        if (entry.device == device)
            return entry.key;
    }
    return {};
}

bool Engine::present(const std::string &key) const {
    return std::any_of(devices_.begin(), devices_.end(),
                       [&](const Device &device) { return device.key == key; });
}

// A device came or went: the lists are read again, and what was in use and
// is gone is replaced by the system default at once, in running calls too.
void Engine::followDevices() {
    const std::string ringKey = ringIndex_ >= 0 ? deviceKeys_[std::size_t(ringIndex_)] : "";
    const std::string ringUsed = ring_ ? ringCardKey_ : "";
    const auto listed = [this] {
        std::vector<std::string> keys{defaultInputKey_, defaultOutputKey_};
        for (const auto &device : devices_)
            keys.push_back(device.key + "=" + device.name);
        return keys;
    };
    const std::vector<std::string> before = listed();
    refreshDevices(true);
    int lost = 0;
    if (captureIndex_ >= 0 && !deviceAt(captureIndex_, true)) {
        captureIndex_ = -1;
        lost |= TORVI_DEVICES_CAPTURE_GONE;
    }
    if (playbackIndex_ >= 0 && !deviceAt(playbackIndex_, false)) {
        playbackIndex_ = -1;
        lost |= TORVI_DEVICES_PLAYBACK_GONE;
    }
    if (!ringKey.empty() && !present(ringKey)) {
        ringIndex_ = -1;
        lost |= TORVI_DEVICES_RING_GONE;
    }
    const bool inputGone = !usedInputKey_.empty() && !present(usedInputKey_);
    const bool outputGone = !usedOutputKey_.empty() && !present(usedOutputKey_);
    if (inputGone)
        lost |= TORVI_DEVICES_CAPTURE_GONE;
    if (outputGone)
        lost |= TORVI_DEVICES_PLAYBACK_GONE;
    // Whatever happened, new calls take the devices' new objects.
    LinphoneAudioDevice *in = captureIndex_ >= 0 ? deviceAt(captureIndex_, true) : nullptr;
    LinphoneAudioDevice *out = playbackIndex_ >= 0 ? deviceAt(playbackIndex_, false) : nullptr;
    if (!in)
        in = systemDevice(true);
    if (!out)
        out = systemDevice(false);
    if (in)
        linphone_core_set_default_input_audio_device(core_, in);
    if (out)
        linphone_core_set_default_output_audio_device(core_, out);
    for (const auto &[id, call] : calls_) {
        if (inputGone && in)
            linphone_call_set_input_audio_device(call.call, in);
        if (outputGone && out)
            linphone_call_set_output_audio_device(call.call, out);
    }
    usedInputKey_ = keyOf(in);
    usedOutputKey_ = keyOf(out);
    if (inputGone || outputGone)
        moveCallStreams();
    if (!ringUsed.empty() && !present(ringUsed)) {
        lost |= TORVI_DEVICES_RING_GONE;
        ringStart(ringFile_);
    }
    if (!lost && listed() == before)
        return;
    LogSink::get().info("devices: the sound server's devices changed (" +
                        std::to_string(devices_.size()) + " now" +
                        (lost ? ", one in use is gone: using the system default" : "") + ")");
    events().push(TORVI_EVENT_DEVICES, 0, lost, 0, 0, {});
}

std::string Engine::identityAt(int index) const {
    if (index < 0 || index >= static_cast<int>(deviceKeys_.size()))
        return {};
    return deviceKeys_[static_cast<std::size_t>(index)];
}

LinphoneAudioDevice *Engine::deviceById(const std::string &id, bool wantInput) const {
    LinphoneAudioDevice *first = nullptr;
    for (const auto &device : devices_) {
        if (!(wantInput ? device.input : device.output))
            continue;
        if (!first)
            first = device.device;
        if (linphone_audio_device_get_id(device.device) == id)
            return device.device;
    }
    return first;
}

std::string Engine::playbackCardFor(int index) const {
    LinphoneAudioDevice *device = deviceAt(index, false);
    if (!device)
        device = systemDevice(false);
    return device ? linphone_audio_device_get_id(device) : std::string();
}

int Engine::setRingDevice(int ring) {
    if (devices_.empty())
        refreshDevices();
    if (ring >= 0 && !deviceAt(ring, false))
        return TORVI_RESULT_UNKNOWN_DEVICE;
    ringIndex_ = ring < 0 ? -1 : ring;
    return TORVI_RESULT_OK;
}

void Engine::currentAudioDevices(int *capture, int *playback) const {
    if (capture)
        *capture = captureIndex_;
    if (playback)
        *playback = playbackIndex_;
}

} // namespace torvi
