// The bounded queue between the engine thread (and liblinphone's own threads)
// and the UI thread that drains it with torvi_poll_event.
#pragma once

#include "torvi_sip.h"

#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <string>

namespace torvi {

class EventQueue {
public:
    // Called with a description of every event that did not fit.
    using DropReporter = std::function<void(const std::string &)>;

    explicit EventQueue(std::size_t capacity) : capacity_(capacity) {}

    void setDropReporter(DropReporter reporter) {
        std::lock_guard lock(mutex_);
        reporter_ = std::move(reporter);
    }

    // Called (under the queue's lock, so it must only hand the news on) when
    // an event arrives in an empty queue.
    using Notifier = void (*)(void *context);
    void setNotifier(Notifier notify, void *context) {
        std::lock_guard lock(mutex_);
        notify_ = notify;
        notifyContext_ = context;
    }

    // Adds an event; when the queue is full the new event is dropped (the
    // ones already queued keep their order) and the drop is reported.
    bool push(int type, int id, int state, int code, int accountId, const std::string &text);

    // Takes the oldest event. false when the queue is empty.
    bool pop(TorviEvent &out);

    void clear();
    std::size_t size() const;
    std::size_t dropped() const;

private:
    const std::size_t capacity_;
    mutable std::mutex mutex_;
    std::deque<TorviEvent> events_;
    std::size_t dropped_ = 0;
    DropReporter reporter_;
    Notifier notify_ = nullptr;
    void *notifyContext_ = nullptr;
};

// Copies text into a fixed field, cutting at a UTF-8 character boundary and
// NUL-terminating when there is room.
void copyText(char *field, std::size_t size, const std::string &text);

} // namespace torvi
