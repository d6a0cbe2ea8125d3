// What the engine's source files share besides the Engine class: owners of
// liblinphone references and lists, a little text handling, and the player
// behind the ring tone and the short sounds.
#pragma once

#include "engine.h"

#include <cctype>
#include <string>
#include <vector>

namespace torvi {

// Owns one reference of a liblinphone list of objects.
template <class T, void (*Unref)(T *)> struct ObjectList {
    bctbx_list_t *list;
    explicit ObjectList(bctbx_list_t *l) : list(l) {}
    ~ObjectList() {
        bctbx_list_free_with_data(list, [](void *p) { Unref(static_cast<T *>(p)); });
    }
    ObjectList(const ObjectList &) = delete;
    ObjectList &operator=(const ObjectList &) = delete;
    std::vector<T *> items() const {
        std::vector<T *> out;
        for (auto *it = list; it; it = bctbx_list_next(it))
            out.push_back(static_cast<T *>(bctbx_list_get_data(it)));
        return out;
    }
};
using PayloadList = ObjectList<LinphonePayloadType, linphone_payload_type_unref>;
using DeviceList = ObjectList<LinphoneAudioDevice, linphone_audio_device_unref>;

template <class T, void (*Unref)(T *)> struct Ref {
    T *p;
    explicit Ref(T *object) : p(object) {}
    ~Ref() {
        if (p)
            Unref(p);
    }
    Ref(const Ref &) = delete;
    Ref &operator=(const Ref &) = delete;
    T *get() const { return p; }
    explicit operator bool() const { return p != nullptr; }
};
using AddressRef = Ref<LinphoneAddress, linphone_address_unref>;
using ParamsRef = Ref<LinphoneCallParams, linphone_call_params_unref>;

inline std::string lower(std::string text) {
    for (auto &c : text)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// A liblinphone player that plays a file on one sound card (engine_tones.cpp).
struct Engine::Player {
    Engine *engine = nullptr;
    LinphonePlayer *player = nullptr;
    LinphonePlayerCbs *cbs = nullptr;
    bool loop = false;

    ~Player() {
        if (player) {
            linphone_player_close(player);
            if (cbs)
                linphone_player_remove_callbacks(player, cbs);
            linphone_player_unref(player);
        }
        if (cbs)
            linphone_player_cbs_unref(cbs);
    }
};

} // namespace torvi
