// Codec ids and priorities, kept apart from liblinphone so that the ordering
// rules can be tested on their own.
#pragma once

#include <string>
#include <vector>

namespace torvi {

// "name/clock/channels". liblinphone reports G722 with its RTP clock of 8000
// although it samples at 16000; the id carries the real rate.
std::string codecId(const std::string &mime, int clockRate, int channels);

// Case-insensitive comparison of two codec ids.
bool sameCodecId(const std::string &a, const std::string &b);

struct CodecEntry {
    std::string id;
    int priority = 0; // 0: disabled; higher is preferred
};

// Priorities for the codecs in liblinphone's own order when the engine starts:
// the enabled ones count down from 250, the disabled ones get 0.
std::vector<CodecEntry> initialPriorities(const std::vector<std::pair<std::string, bool>> &codecs);

// Indexes into entries in the order the codecs are offered: descending
// priority, equal priorities keeping their previous relative order.
std::vector<std::size_t> offerOrder(const std::vector<CodecEntry> &entries);

} // namespace torvi
