// Platforms without a sound server to watch: devices are read when the
// lists are asked for, and their identity is liblinphone's own.
#include "sound_server.h"

namespace torvi {

std::unique_ptr<SoundServer> SoundServer::connect(std::function<void()>) {
    return nullptr;
}

} // namespace torvi
