// The sound devices: stable indexes for liblinphone's devices (a device
// keeps its index while the program runs, even after it was unplugged), the
// capture and playback choice applied to every call, and the ring device.
#include "engine.h"

#include "engine_support.h"

#include <algorithm>
#include <map>
#include <string>
#include <vector>

namespace torvi {

// The sound server's defaults as liblinphone finds them at start, and the
// first reading of the devices.
void Engine::findDefaultDevices() {
    if (const LinphoneAudioDevice *in = linphone_core_get_default_input_audio_device(core_))
        defaultInputId_ = linphone_audio_device_get_id(in);
    if (const LinphoneAudioDevice *out = linphone_core_get_default_output_audio_device(core_))
        defaultOutputId_ = linphone_audio_device_get_id(out);
    refreshDevices();
}

void Engine::refreshDevices() {
    // Re-reading the sound cards replaces the objects that running calls use.
    if (calls_.empty())
        linphone_core_reload_sound_devices(core_);
    for (auto &device : devices_)
        linphone_audio_device_unref(device.device);
    devices_.clear();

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
        // Two devices may share an id (PulseAudio builds it from the
        // description): the how-manieth of that id makes the key unique and,
        // as the order is the sound system's, stable.
        std::string key = std::string(driver ? driver : "") + "|" + (id ? id : "") + "|" +
                          std::to_string(int(caps));
        key += "#" + std::to_string(seen[key]++);
        entry.key = key;
        entry.name = name && *name ? name : (id ? id : "");
        const int sameName = names[entry.name]++;
        if (sameName > 0)
            entry.name += " (" + std::to_string(sameName + 1) + ")";
        entry.device = linphone_audio_device_ref(device);
        if (std::find(deviceKeys_.begin(), deviceKeys_.end(), key) == deviceKeys_.end())
            deviceKeys_.push_back(key);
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
    // The system default: what the sound server reported as its default when
    // the engine started, else the first device of its kind.
    if (!in)
        in = deviceById(defaultInputId_, true);
    if (!out)
        out = deviceById(defaultOutputId_, false);
    if (!in || !out)
        return TORVI_RESULT_NO_DEFAULT_DEVICE;
    linphone_core_set_default_input_audio_device(core_, in);
    linphone_core_set_default_output_audio_device(core_, out);
    for (const auto &[id, call] : calls_) {
        linphone_call_set_input_audio_device(call.call, in);
        linphone_call_set_output_audio_device(call.call, out);
    }
    captureIndex_ = capture < 0 ? -1 : capture;
    playbackIndex_ = playback < 0 ? -1 : playback;
    return TORVI_RESULT_OK;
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
        device = deviceById(defaultOutputId_, false);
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
