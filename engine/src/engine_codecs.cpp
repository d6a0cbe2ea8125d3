// The audio codecs: their priorities as the program set them, applied to
// liblinphone as the order of its payload types (priority 0: disabled).
#include "engine.h"

#include "engine_support.h"

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

namespace torvi {

// The codecs liblinphone offers, with the priorities they start with.
void Engine::loadCodecs() {
    // Records each payload type's id and whether it is enabled; initialPriorities turns that list
    // into the starting priorities. Running this again discards priorities set since.
    PayloadList payloads(linphone_core_get_audio_payload_types(core_));
    std::vector<std::pair<std::string, bool>> list;
    for (auto *pt : payloads.items())
        list.emplace_back(codecId(linphone_payload_type_get_mime_type(pt),
                                  linphone_payload_type_get_clock_rate(pt),
                                  linphone_payload_type_get_channels(pt)),
                          linphone_payload_type_enabled(pt));
    codecs_ = initialPriorities(list);
}

// Returns copies in the order offerOrder gives, the same order applyCodecs hands to liblinphone.
std::vector<CodecEntry> Engine::codecs() const {
    std::vector<CodecEntry> out;
    for (std::size_t i : offerOrder(codecs_))
        out.push_back(codecs_[i]);
    return out;
}

int Engine::setCodecPriority(const std::string &id, int priority) {
    auto it = std::find_if(codecs_.begin(), codecs_.end(),
                           [&](const CodecEntry &entry) { return sameCodecId(entry.id, id); });
    if (it == codecs_.end())
        return TORVI_RESULT_UNKNOWN_CODEC;
    // Out-of-range values are pulled in, not refused: -5 becomes 0 and disables the codec, 2000000
    // becomes 1000000.
    it->priority = std::clamp(priority, 0, 1000000);
    applyCodecs();
    return TORVI_RESULT_OK;
}

// Builds a new list in priority order and hands it over whole. Disabled codecs stay in it,
// switched off.
void Engine::applyCodecs() {
    PayloadList payloads(linphone_core_get_audio_payload_types(core_));
    std::vector<LinphonePayloadType *> items = payloads.items();
    const auto order = offerOrder(codecs_);
    bctbx_list_t *ordered = nullptr;
    for (std::size_t index : order) {
        for (auto *pt : items) {
            // The id is rebuilt from type, rate and channels just as in loadCodecs, so the two
            // must stay alike. An entry without a matching payload type is left out.
            if (codecId(linphone_payload_type_get_mime_type(pt),
                        linphone_payload_type_get_clock_rate(pt),
                        linphone_payload_type_get_channels(pt)) == codecs_[index].id) {
                linphone_payload_type_enable(pt, codecs_[index].priority > 0);
                ordered = bctbx_list_append(ordered, pt);
                break;
            }
        }
    }
    linphone_core_set_audio_payload_types(core_, ordered);
    // Frees the list cells alone, not the payload types they point to.
    bctbx_list_free(ordered);
}

} // namespace torvi
