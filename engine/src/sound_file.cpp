/*
 * Decodes source through libsndfile in blocks of 4096 frames and writes them out again as 16-bit
 * samples at the same rate and channel count, with a text for the reason when a step is refused
 * and both handles closing on every way out.
 */
#include "sound_file.h"

#include <sndfile.h>

#include <memory>
#include <vector>

namespace torvi {

namespace {
struct SndfileCloser {
    void operator()(SNDFILE *file) const { sf_close(file); }
};
using SndfilePtr = std::unique_ptr<SNDFILE, SndfileCloser>;
} // namespace

std::string convertToPcmWav(const std::string &source, const std::string &target) {
    SF_INFO inInfo{};
    SndfilePtr in(sf_open(source.c_str(), SFM_READ, &inInfo));
    // Without a handle to ask, the null argument fetches the reason of the open that just failed.
    if (!in)
        return sf_strerror(nullptr);
    if (inInfo.channels < 1 || inInfo.channels > 8 || inInfo.samplerate < 1)
        return "unsupported channel count or sample rate";

    SF_INFO outInfo{};
    outInfo.samplerate = inInfo.samplerate;
    outInfo.channels = inInfo.channels;
    outInfo.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    SndfilePtr out(sf_open(target.c_str(), SFM_WRITE, &outInfo));
    if (!out)
        return sf_strerror(nullptr);

    // A frame is one sample per channel, so 4096 stereo frames need 8192 shorts.
    std::vector<short> buffer(4096 * static_cast<std::size_t>(inInfo.channels));
    const sf_count_t frames = 4096;
    for (;;) {
        const sf_count_t got = sf_readf_short(in.get(), buffer.data(), frames);
        if (got <= 0)
            break;
        if (sf_writef_short(out.get(), buffer.data(), got) != got)
            return sf_strerror(out.get());
    }
    return {};
}

} // namespace torvi
