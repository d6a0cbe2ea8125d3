// The ring tone and the short sounds: a WAV file converted once to a form
// liblinphone plays, played on the chosen device by a liblinphone player;
// the ring tone loops until it is stopped.
#include "engine.h"

#include "engine_support.h"
#include "log_sink.h"
#include "sound_file.h"

#include <memory>
#include <string>

namespace torvi {

// Plays files through two slots, ring_ and sound_, each owning its player, so resetting a slot
// closes the file and drops the liblinphone references. A path first becomes a converted copy in
// playableCopy, then startPlayer opens it on a card and fills the slot once playback has begun. At
// end of file the slot holding the player decides: the ring tone rewinds and plays on, a short
// sound is dropped.
void Engine::onPlayerEof(LinphonePlayer *player) {
    LinphonePlayerCbs *cbs = linphone_player_get_current_callbacks(player);
    auto *owner = cbs ? static_cast<Player *>(linphone_player_cbs_get_user_data(cbs)) : nullptr;
    if (!owner)
        return;
    Engine *engine = owner->engine;
    // Posted, since a reset here would destroy the player inside its own callback. The slot may
    // have changed before this runs, so owner is only compared until a slot proves to hold it.
    engine->post([engine, owner] {
        if (engine->ring_.get() == owner) {
            linphone_player_seek(owner->player, 0);
            linphone_player_start(owner->player);
        } else if (engine->sound_.get() == owner) {
            engine->sound_.reset();
        }
    });
}

std::string Engine::playableCopy(const std::string &path) {
    auto known = convertedSounds_.find(path);
    if (known != convertedSounds_.end())
        return known->second;
    // The counter rises even when conversion fails: the first attempt gets 0.wav, the next 1.wav.
    const std::string target = workDir_ + "/sounds/" + std::to_string(convertedCount_++) + ".wav";
    const std::string error = convertToPcmWav(path, target);
    if (!error.empty()) {
        LogSink::get().warning("sound: cannot read " + path + ": " + error);
        return {};
    }
    // Only a success is remembered; an unreadable path is tried again next time.
    convertedSounds_[path] = target;
    return target;
}

bool Engine::startPlayer(std::unique_ptr<Player> &slot, const std::string &file, bool loop,
                         const std::string &cardId) {
    auto player = std::make_unique<Player>();
    player->engine = this;
    player->loop = loop;
    player->player = linphone_core_create_local_player(
        core_, cardId.empty() ? nullptr : cardId.c_str(), nullptr, nullptr);
    if (!player->player)
        return false;
    player->cbs = linphone_factory_create_player_cbs(linphone_factory_get());
    // The raw pointer survives the later move into slot, which moves ownership and not the object.
    linphone_player_cbs_set_user_data(player->cbs, player.get());
    linphone_player_cbs_set_eof_reached(player->cbs, onPlayerEof);
    linphone_player_add_callbacks(player->player, player->cbs);
    if (linphone_player_open(player->player, file.c_str()) != 0 ||
        linphone_player_start(player->player) != 0)
        return false;
    // On the earlier returns the local owner cleans up and slot stays as it was.
    slot = std::move(player);
    return true;
}

int Engine::ringStart(const std::string &wavPath) {
    // The old ring ends before the streams are counted below.
    ring_.reset();
    ringStreams_.clear();
    const std::string file = playableCopy(wavPath);
    if (file.empty())
        return TORVI_RESULT_UNREADABLE_FILE;
    ringFile_ = wavPath;
    LinphoneAudioDevice *card = ringIndex_ >= 0 ? deviceAt(ringIndex_, false) : nullptr;
    ringCardKey_ = keyOf(card ? card : systemDevice(false));
    // The ring tone's streams are told from the calls' by being new now.
    const std::set<uint32_t> before = ownPlaybackStreams();
    if (!startPlayer(ring_, file, true, playbackCardFor(ringIndex_)))
        return TORVI_RESULT_CANNOT_PLAY;
    // With streams 4 and 7 before and 4, 7 and 9 now, only 9 is recorded.
    for (uint32_t stream : ownPlaybackStreams()) {
        if (!before.count(stream))
            ringStreams_.insert(stream);
    }
    return TORVI_RESULT_OK;
}

void Engine::ringStop() {
    ring_.reset();
    ringStreams_.clear();
}

int Engine::playSound(const std::string &path) {
    sound_.reset();
    const std::string file = playableCopy(path);
    if (file.empty())
        return TORVI_RESULT_UNREADABLE_FILE;
    return startPlayer(sound_, file, false, playbackCardFor(playbackIndex_))
               ? TORVI_RESULT_OK
               : TORVI_RESULT_CANNOT_PLAY;
}

void Engine::playSoundStop() {
    sound_.reset();
}

} // namespace torvi
