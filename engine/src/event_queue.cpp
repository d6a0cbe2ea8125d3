/*
 * Keeps events in a bounded first-in, first-out queue shared between threads: push builds the
 * fixed-size record before locking, then queues it or counts it as dropped, and pop hands out the
 * oldest. One mutex covers the queue, the drop count and both callbacks. The notifier runs under
 * that mutex, the drop reporter after its release.
 */
#include "event_queue.h"

#include <cstring>

namespace torvi {

void copyText(char *field, std::size_t size, const std::string &text) {
    std::memset(field, 0, size);
    // Text that fills the field exactly is copied whole and leaves no NUL, so readers must stop at
    // the field's size.
    std::size_t n = std::min(size, text.size());
    // Never end in the middle of a multi-byte character.
    if (n < text.size()) {
        // With size 4 and "abcé" (five bytes), n starts on the second byte of é and steps back to
        // 3.
        while (n > 0 && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80)
            --n;
    }
    std::memcpy(field, text.data(), n);
}

bool EventQueue::push(int type, int id, int state, int code, int accountId,
                      const std::string &text) {
    TorviEvent event{};
    event.type = type;
    event.id = id;
    event.state = state;
    event.code = code;
    event.accountId = accountId;
    copyText(event.text, sizeof event.text, text);

    DropReporter reporter;
    std::size_t dropped = 0;
    {
        std::lock_guard lock(mutex_);
        if (events_.size() < capacity_) {
            events_.push_back(event);
            // Later pushes stay silent until the queue has been emptied, so a reader must pop
            // until it gets false.
            if (events_.size() == 1 && notify_)
                notify_(notifyContext_);
            return true;
        }
        dropped = ++dropped_;
        reporter = reporter_;
    }
    // Reported outside the lock: the reporter writes the log.
    if (reporter) {
        reporter("event queue full (" + std::to_string(capacity_) +
                 "), dropped event type=" + std::to_string(type) + " id=" + std::to_string(id) +
                 " state=" + std::to_string(state) + " code=" + std::to_string(code) +
                 " text=" + text + " (" + std::to_string(dropped) + " dropped so far)");
    }
    return false;
}

bool EventQueue::pop(TorviEvent &out) {
    std::lock_guard lock(mutex_);
    if (events_.empty())
        return false;
    out = events_.front();
    events_.pop_front();
    return true;
}

void EventQueue::clear() {
    std::lock_guard lock(mutex_);
    events_.clear();
}

std::size_t EventQueue::size() const {
    std::lock_guard lock(mutex_);
    return events_.size();
}

std::size_t EventQueue::dropped() const {
    std::lock_guard lock(mutex_);
    return dropped_;
}

} // namespace torvi
