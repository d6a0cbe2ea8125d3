// The WAV file a recording is written to: PCM, mono, 16 bits, 16000 Hz.
// Samples are appended as the call goes and the header's two sizes are
// rewritten after every append, so that the file is a complete recording
// at every moment, also after a crash or a power loss (the sizes then may
// lag the samples by the last append; the next open counts those in).
//
// A file that already holds a recording in that format is appended to, so
// that recording a call twice to the same path keeps both parts; any other
// existing file is left as it is and refused.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace torvi {

class WavTarget {
public:
    static constexpr int kRate = 16000;

    WavTarget() = default;
    ~WavTarget();
    WavTarget(const WavTarget &) = delete;
    WavTarget &operator=(const WavTarget &) = delete;

    // Makes the file with an empty header, or opens an existing recording
    // for appending (repairing sizes left behind by a crash). The result
    // code of torvi_record_start: 0, TORVI_RESULT_UNUSABLE_PATH or a write
    // error (-(TORVI_RESULT_WRITE_ERROR_BASE + Windows error number)).
    int open(const std::string &path);

    // Appends samples and rewrites the sizes. false when the disk refused
    // them: the file is cut back to the last complete append and takes no
    // more.
    bool append(const std::vector<std::int16_t> &samples);
    // Puts what was appended on the disk.
    void sync();
    void close();

    bool created() const { return created_; }
    bool failed() const { return error_ != 0; }
    // The write error that stopped the appends (as open's codes), or 0.
    int error() const { return error_; }
    const std::string &path() const { return path_; }
    std::uint64_t samplesAppended() const { return appended_ / 2; }

private:
    int fd_ = -1;
    std::string path_;
    bool created_ = false;
    int error_ = 0;
    std::uint64_t end_ = 0;        // where the samples end
    std::uint32_t dataSizeAt_ = 0; // where the data chunk's size is written
    std::uint64_t appended_ = 0;   // bytes appended since open
    bool writeSizes();
};

} // namespace torvi
