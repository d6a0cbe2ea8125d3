// The sound server through libpulse: one threaded main loop that watches
// sinks, sources and the server's defaults, and answers listings.
#include "sound_server.h"

#include "log_sink.h"

#include <pulse/pulseaudio.h>

#include <unistd.h>

#include <map>

namespace torvi {

namespace {

// Talks to the server from two sides: callbacks run on the loop's own thread, while list(),
// ownStreams() and move() run on the caller's thread, take the loop's lock, start a request and
// sleep in wait() until a callback signals. These three must not be called from the loop's thread,
// and so not from onChange_ either, because they would wait for the thread they are running on.
class PulseServer final : public SoundServer {
public:
    // Also cleans up after an open() that failed halfway. The loop is stopped first, without its
    // lock held, so that no callback runs while the context is taken down; the loop itself goes
    // last because the context uses it.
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

    // Returns once the connection is ready or has failed. The lock is held from before the thread
    // starts, so a state change cannot slip in between reading the state and waiting for the next
    // one.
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
            // NOAUTOSPAWN: a server that is not running is not started just to be watched.
            if (pa_context_connect(context_, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) >= 0 &&
                pa_threaded_mainloop_start(loop_) >= 0) {
                for (;;) {
                    const pa_context_state_t state = pa_context_get_state(context_);
                    if (state == PA_CONTEXT_READY) {
                        ready = true;
                        break;
                    }
                    // A failed or terminated context never becomes ready, so waiting on would not
                    // end.
                    if (!PA_CONTEXT_IS_GOOD(state))
                        break;
                    // Gives up the lock while asleep, which lets the loop's thread run; onState()
                    // wakes it.
                    pa_threaded_mainloop_wait(loop_);
                }
            }
        }
        if (ready) {
            const auto mask = static_cast<pa_subscription_mask_t>(PA_SUBSCRIPTION_MASK_SINK |
                                                                  PA_SUBSCRIPTION_MASK_SOURCE |
                                                                  PA_SUBSCRIPTION_MASK_SERVER);
            // The answer is not waited for. Dropping our reference does not cancel the request.
            if (pa_operation *op = pa_context_subscribe(context_, mask, nullptr, nullptr))
                pa_operation_unref(op);
        }
        pa_threaded_mainloop_unlock(loop_);
        return ready;
    }

    // Three requests follow one another, and the first that fails turns the whole result into
    // nullopt. The replies point at local variables, which is sound because wait() does not return
    // while a request is still running.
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
        // Sources were gathered separately so that they follow the sinks, the order pairDevices()
        // expects.
        listing.devices.insert(listing.devices.end(), sources.begin(), sources.end());
        return listing;
    }

    // Streams carry only the index of their device, so the names of all sinks and sources are
    // fetched first and joined to the streams at the end.
    std::optional<std::vector<Stream>> ownStreams() override {
        Found found{loop_, std::to_string(getpid()), {}, {}, {}};
        pa_threaded_mainloop_lock(loop_);
        bool ok = pa_context_get_state(context_) == PA_CONTEXT_READY;
        if (ok)
            ok = wait(pa_context_get_sink_info_list(context_, onSinkName, &found));
        if (ok)
            ok = wait(pa_context_get_source_info_list(context_, onSourceName, &found));
        if (ok)
            ok = wait(pa_context_get_sink_input_info_list(context_, onSinkInput, &found));
        if (ok)
            ok = wait(pa_context_get_source_output_info_list(context_, onSourceOutput, &found));
        pa_threaded_mainloop_unlock(loop_);
        if (!ok)
            return std::nullopt;
        // An index without a listed device gives an empty name, since operator[] adds a missing
        // entry. That can happen when a device appears between the requests.
        for (auto &stream : found.streams)
            stream.device = (stream.playback ? found.sinks : found.sources)[stream.onIndex];
        // Copies only the Stream part of each element; onIndex is dropped.
        std::vector<Stream> out(found.streams.begin(), found.streams.end());
        return out;
    }

    // Two things must hold: the request ran to its end (ok) and the server agreed to it (success).
    // A refusal still completes the request, with success left at 0.
    bool move(const Stream &stream, const std::string &device) override {
        int success = 0;
        Reply<int> done{loop_, &success};
        pa_threaded_mainloop_lock(loop_);
        bool ok = pa_context_get_state(context_) == PA_CONTEXT_READY;
        if (ok)
            ok = wait(stream.playback ? pa_context_move_sink_input_by_name(
                                            context_, stream.index, device.c_str(), onDone, &done)
                                      : pa_context_move_source_output_by_name(
                                            context_, stream.index, device.c_str(), onDone, &done));
        pa_threaded_mainloop_unlock(loop_);
        return ok && success;
    }

private:
    // A stream as listed, with the index of the device it is on.
    struct FoundStream : Stream {
        uint32_t onIndex = PA_INVALID_INDEX;
    };
    // What ownStreams() gathers: the devices' names by index and our streams.
    struct Found {
        // Must stay the first member, as ownStreams() fills this struct by position.
        pa_threaded_mainloop *loop;
        std::string pid;
        // Sinks and sources are numbered separately, so the same index may stand for one of each;
        // hence two maps.
        std::map<uint32_t, std::string> sinks, sources;
        std::vector<FoundStream> streams;
    };

    // The process id is compared as text because properties are strings. A stream that does not
    // state its process is not counted as ours.
    static bool ours(const pa_proplist *properties, const std::string &pid) {
        const char *owner =
            properties ? pa_proplist_gets(properties, PA_PROP_APPLICATION_PROCESS_ID) : nullptr;
        return owner && pid == owner;
    }

    // List callbacks run once per entry with eol 0, then once more with a nonzero eol and no
    // entry. Signalling each time is harmless, as wait() checks the operation's state again after
    // every wake-up.
    static void onSinkName(pa_context *, const pa_sink_info *info, int eol, void *data) {
        auto *found = static_cast<Found *>(data);
        if (eol == 0 && info)
            found->sinks[info->index] = text(info->name);
        pa_threaded_mainloop_signal(found->loop, 0);
    }

    // Monitors are kept here, unlike in onSource(), so that a stream recording from one still
    // finds its device's name.
    static void onSourceName(pa_context *, const pa_source_info *info, int eol, void *data) {
        auto *found = static_cast<Found *>(data);
        if (eol == 0 && info)
            found->sources[info->index] = text(info->name);
        pa_threaded_mainloop_signal(found->loop, 0);
    }

    static void onSinkInput(pa_context *, const pa_sink_input_info *info, int eol, void *data) {
        auto *found = static_cast<Found *>(data);
        if (eol == 0 && info && ours(info->proplist, found->pid)) {
            FoundStream stream;
            stream.index = info->index;
            stream.playback = true;
            stream.onIndex = info->sink;
            found->streams.push_back(stream);
        }
        pa_threaded_mainloop_signal(found->loop, 0);
    }

    // playback keeps its default of false, which sends ownStreams() to the map of sources.
    static void onSourceOutput(pa_context *, const pa_source_output_info *info, int eol,
                               void *data) {
        auto *found = static_cast<Found *>(data);
        if (eol == 0 && info && ours(info->proplist, found->pid)) {
            FoundStream stream;
            stream.index = info->index;
            stream.onIndex = info->source;
            found->streams.push_back(stream);
        }
        pa_threaded_mainloop_signal(found->loop, 0);
    }

    static void onDone(pa_context *, int success, void *data) {
        auto *reply = static_cast<Reply<int> *>(data);
        *reply->out = success;
        pa_threaded_mainloop_signal(reply->loop, 0);
    }

    // Where an answer goes, and the loop to wake when it is there.
    template <class T> struct Reply {
        pa_threaded_mainloop *loop;
        T *out;
    };

    // Waits (main loop locked) until the operation is done.
    bool wait(pa_operation *op) {
        // libpulse returns no operation when a request could not even be sent.
        if (!op)
            return false;
        // A loop, because signals also come from state changes and from single list entries, not
        // only from the end of this operation.
        while (pa_operation_get_state(op) == PA_OPERATION_RUNNING)
            pa_threaded_mainloop_wait(loop_);
        // An operation is cancelled when the connection goes away, which ends the loop above and
        // is reported as false.
        const bool done = pa_operation_get_state(op) == PA_OPERATION_DONE;
        pa_operation_unref(op);
        return done;
    }

    // Wakes open() while it connects, and later a wait() whose connection has just been lost.
    static void onState(pa_context *, void *self) {
        pa_threaded_mainloop_signal(static_cast<PulseServer *>(self)->loop_, 0);
    }

    // A new default device arrives as a change of the server, so that facility passes whatever the
    // kind; for sinks and sources only coming and going passes. Turning a sink's volume is a
    // change of a sink and is ignored.
    static void onEvent(pa_context *, pa_subscription_event_type_t type, uint32_t, void *self) {
        const auto facility = type & PA_SUBSCRIPTION_EVENT_FACILITY_MASK;
        const auto kind = type & PA_SUBSCRIPTION_EVENT_TYPE_MASK;
        // A device's volume or state changes often and matters not here.
        if (facility == PA_SUBSCRIPTION_EVENT_SERVER || kind != PA_SUBSCRIPTION_EVENT_CHANGE)
            static_cast<PulseServer *>(self)->noteChange();
    }

    static std::string text(const char *value) { return value ? value : ""; }

    // Called once, not per entry. Without info the default names stay empty.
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
    // Set before open(), since events can arrive on the loop's thread as soon as the subscription
    // is made.
    server->onChange_ = std::move(onChange);
    // On failure the unique_ptr destroys the half-opened server, and the caller has to manage
    // without one.
    if (!server->open()) {
        LogSink::get().info("devices: no sound server to watch; plugged devices show on Refresh");
        return nullptr;
    }
    return server;
}

} // namespace torvi
