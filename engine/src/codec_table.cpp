/*
 * Stateless helpers that build codec ids, number codecs by their incoming order and sort them by
 * priority; disabled codecs stay in the result, after the enabled ones.
 */
#include "codec_table.h"

#include <algorithm>
#include <cctype>
#include <numeric>

namespace torvi {

std::string codecId(const std::string &mime, int clockRate, int channels) {
    if (sameCodecId(mime, "G722") && clockRate == 8000)
        clockRate = 16000;
    return mime + "/" + std::to_string(clockRate) + "/" +
           std::to_string(channels < 1 ? 1 : channels);
}

bool sameCodecId(const std::string &a, const std::string &b) {
    // The sizes are compared first because std::equal would read past the end of a shorter b.
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [](unsigned char x, unsigned char y) {
               return std::tolower(x) == std::tolower(y);
           });
}

std::vector<CodecEntry> initialPriorities(const std::vector<std::pair<std::string, bool>> &codecs) {
    std::vector<CodecEntry> entries;
    int next = 250;
    for (const auto &[id, enabled] : codecs) {
        entries.push_back({id, enabled ? next : 0});
        // The countdown stops at 1, since 0 would disable the codec: the 250th enabled codec and
        // all later ones share 1.
        if (enabled && next > 1)
            --next;
    }
    return entries;
}

std::vector<std::size_t> offerOrder(const std::vector<CodecEntry> &entries) {
    std::vector<std::size_t> order(entries.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    // Priorities 0, 250, 249, 250 give the order 1, 3, 2, 0.
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        return entries[a].priority > entries[b].priority;
    });
    return order;
}

} // namespace torvi
