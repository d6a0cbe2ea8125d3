// The sound server as the engine sees it besides liblinphone: the names the
// server gives its devices (stable across restarts and plugging, unlike
// positions and descriptions), its default devices, and a flag raised when a
// device comes or goes. liblinphone itself notices neither.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace torvi {

class SoundServer {
public:
    struct Device {
        std::string name;        // the server's own name, e.g. "alsa_output.usb-...analog-stereo"
        std::string description; // what liblinphone calls the device
        bool playback = false;   // a sink; otherwise a source
    };
    // A stream this program plays or records.
    struct Stream {
        uint32_t index = 0;
        bool playback = false; // a sink input; otherwise a source output
        std::string device;    // the server's name of the sink or source it is on
    };
    struct Listing {
        std::vector<Device> devices; // sinks, then sources (monitors left out), in server order
        std::string defaultSink;
        std::string defaultSource;
    };

    // Connects to the user's sound server; nullptr when there is none.
    // onChange is called on the server's own thread after each change.
    static std::unique_ptr<SoundServer> connect(std::function<void()> onChange);
    virtual ~SoundServer() = default;

    // The devices as the server lists them now; nullopt when it does not answer.
    virtual std::optional<Listing> list() = 0;
    // This program's own streams as the server lists them now; nullopt when
    // it does not answer.
    virtual std::optional<std::vector<Stream>> ownStreams() = 0;
    // Moves a stream to the sink or source of that server name; false when
    // the server refused.
    virtual bool move(const Stream &stream, const std::string &device) = 0;
    // true once after a device was added or removed or a default changed.
    bool takeChange() { return changed_.exchange(false); }

protected:
    void noteChange() {
        changed_ = true;
        if (onChange_)
            onChange_();
    }

    std::atomic<bool> changed_{false};
    std::function<void()> onChange_;
};

// One identity per liblinphone device, in liblinphone's order. Sinks come
// first, each joined by the first remaining source of the same description
// (a headset's two halves), then the sources left over; the identity names
// the server's device(s). A device whose description does not line up (the
// server changed between the two readings) gets none.
struct PairedDevice {
    std::string identity;
    std::string description;
    bool input = false;
    bool output = false;
};
std::vector<PairedDevice> pairDevices(const SoundServer::Listing &listing);

} // namespace torvi
