// The sound server through libpulse: one threaded main loop that watches
// sinks, sources and the server's defaults, and answers listings.
#include "sound_server.h"

#include "log_sink.h"

#include <pulse/pulseaudio.h>

namespace torvi {

namespace {

class PulseServer final : public SoundServer {
public:
    ~PulseServer() override {
        if (!loop_)
            return;
        pa_threaded_mainloop_stop(loop_);
        if (context_) {
            pa_context_disconnect(context_);
            pa_context_unref(context_);
        }
        pa_threaded_mainloop_free(loop_);
    }

    bool open() {
        loop_ = pa_threaded_mainloop_new();
        if (!loop_)
            return false;
        pa_threaded_mainloop_lock(loop_);
        context_ = pa_context_new(pa_threaded_mainloop_get_api(loop_), "Halvora Torvi devices");
        bool ready = false;
        if (context_) {
            pa_context_set_state_callback(context_, onState, this);
            pa_context_set_subscribe_callback(context_, onEvent, this);
            if (pa_context_connect(context_, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) >= 0 &&
                pa_threaded_mainloop_start(loop_) >= 0) {
                for (;;) {
                    const pa_context_state_t state = pa_context_get_state(context_);
                    if (state == PA_CONTEXT_READY) {
                        ready = true;
                        break;
                    }
                    if (!PA_CONTEXT_IS_GOOD(state))
                        break;
                    pa_threaded_mainloop_wait(loop_);
                }
            }
        }
        if (ready) {
            const auto mask = static_cast<pa_subscription_mask_t>(PA_SUBSCRIPTION_MASK_SINK |
                                                                  PA_SUBSCRIPTION_MASK_SOURCE |
                                                                  PA_SUBSCRIPTION_MASK_SERVER);
            if (pa_operation *op = pa_context_subscribe(context_, mask, nullptr, nullptr))
                pa_operation_unref(op);
        }
        pa_threaded_mainloop_unlock(loop_);
        return ready;
    }

    std::optional<Listing> list() override {
        Listing listing;
        std::vector<Device> sources;
        Reply<Listing> server{loop_, &listing};
        Reply<std::vector<Device>> sinks{loop_, &listing.devices};
        Reply<std::vector<Device>> others{loop_, &sources};
        pa_threaded_mainloop_lock(loop_);
        bool ok = pa_context_get_state(context_) == PA_CONTEXT_READY;
        if (ok)
            ok = wait(pa_context_get_server_info(context_, onServer, &server));
        if (ok)
            ok = wait(pa_context_get_sink_info_list(context_, onSink, &sinks));
        if (ok)
            ok = wait(pa_context_get_source_info_list(context_, onSource, &others));
        pa_threaded_mainloop_unlock(loop_);
        if (!ok)
            return std::nullopt;
        listing.devices.insert(listing.devices.end(), sources.begin(), sources.end());
        return listing;
    }

private:
    // Where an answer goes, and the loop to wake when it is there.
    template <class T> struct Reply {
        pa_threaded_mainloop *loop;
        T *out;
    };

    // Waits (main loop locked) until the operation is done.
    bool wait(pa_operation *op) {
        if (!op)
            return false;
        while (pa_operation_get_state(op) == PA_OPERATION_RUNNING)
            pa_threaded_mainloop_wait(loop_);
        const bool done = pa_operation_get_state(op) == PA_OPERATION_DONE;
        pa_operation_unref(op);
        return done;
    }

    static void onState(pa_context *, void *self) {
        pa_threaded_mainloop_signal(static_cast<PulseServer *>(self)->loop_, 0);
    }

    static void onEvent(pa_context *, pa_subscription_event_type_t type, uint32_t, void *self) {
        const auto facility = type & PA_SUBSCRIPTION_EVENT_FACILITY_MASK;
        const auto kind = type & PA_SUBSCRIPTION_EVENT_TYPE_MASK;
        // A device's volume or state changes often and matters not here.
        if (facility == PA_SUBSCRIPTION_EVENT_SERVER || kind != PA_SUBSCRIPTION_EVENT_CHANGE)
            static_cast<PulseServer *>(self)->noteChange();
    }

    static std::string text(const char *value) { return value ? value : ""; }

    static void onServer(pa_context *, const pa_server_info *info, void *data) {
        auto *reply = static_cast<Reply<Listing> *>(data);
        if (info) {
            reply->out->defaultSink = text(info->default_sink_name);
            reply->out->defaultSource = text(info->default_source_name);
        }
        pa_threaded_mainloop_signal(reply->loop, 0);
    }

    static void onSink(pa_context *, const pa_sink_info *info, int eol, void *data) {
        auto *reply = static_cast<Reply<std::vector<Device>> *>(data);
        if (eol == 0 && info)
            reply->out->push_back({text(info->name), text(info->description), true});
        pa_threaded_mainloop_signal(reply->loop, 0);
    }

    static void onSource(pa_context *, const pa_source_info *info, int eol, void *data) {
        auto *reply = static_cast<Reply<std::vector<Device>> *>(data);
        // Monitors are the sinks' echoes; liblinphone does not offer them.
        if (eol == 0 && info && info->monitor_of_sink == PA_INVALID_INDEX)
            reply->out->push_back({text(info->name), text(info->description), false});
        pa_threaded_mainloop_signal(reply->loop, 0);
    }

    pa_threaded_mainloop *loop_ = nullptr;
    pa_context *context_ = nullptr;
};

} // namespace

std::unique_ptr<SoundServer> SoundServer::connect(std::function<void()> onChange) {
    auto server = std::make_unique<PulseServer>();
    server->onChange_ = std::move(onChange);
    if (!server->open()) {
        LogSink::get().info("devices: no sound server to watch; plugged devices show on Refresh");
        return nullptr;
    }
    return server;
}

} // namespace torvi
