// Turns a sound file that libsndfile can read (WAV, MP3, ...) into a 16-bit
// PCM WAV file, the one format liblinphone's file player reads.
#pragma once

#include <string>

namespace torvi {

// Writes source as 16-bit PCM WAV to target. Empty result: done; otherwise
// the reason it failed.
std::string convertToPcmWav(const std::string &source, const std::string &target);

} // namespace torvi
