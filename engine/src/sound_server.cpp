// What the engine makes of the sound server's listing, on every platform.
#include "sound_server.h"

#include <algorithm>

namespace torvi {

std::vector<PairedDevice> pairDevices(const SoundServer::Listing &listing) {
    // These point into listing, so nothing is copied and listing has to stay unchanged until the
    // return.
    std::vector<const SoundServer::Device *> sources;
    for (const auto &device : listing.devices) {
        if (!device.playback)
            sources.push_back(&device);
    }
    std::vector<PairedDevice> out;
    for (const auto &sink : listing.devices) {
        if (!sink.playback)
            continue;
        PairedDevice paired{"pulse:" + sink.name, sink.description, false, true};
        auto same = std::find_if(sources.begin(), sources.end(), [&](const auto *source) {
            return source->description == sink.description;
        });
        if (same != sources.end()) {
            // A sink "a" matched with a source "b" becomes "pulse:a|b".
            paired.identity += "|" + (*same)->name;
            paired.input = true;
            // A source is used once: of two headsets with the same description, the first sink
            // takes the first source and the second sink the next one.
            sources.erase(same);
        }
        out.push_back(std::move(paired));
    }
    for (const auto *source : sources)
        out.push_back({"pulse:" + source->name, source->description, true, false});
    return out;
}

} // namespace torvi
