// Call recording. liblinphone can only be given a call's record file before
// the call is set up or accepted, so every call gets a private file in the
// engine's folder then (makeCall, answer). torvi_record_start starts
// liblinphone's recorder, which writes both directions mixed into that file;
// torvi_record_stop (or the end of the call) takes the part written since the
// start and appends it to the file that was asked for.
//
// The file asked for is a WAV file: PCM, mono, 16 bits, 16000 Hz. A file
// that already holds a recording in that format is appended to, so that
// recording a call twice to the same path keeps both parts in one file; any
// other existing file is left as it is and refused (-4).
#include "engine.h"

#include "log_sink.h"

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace torvi {

namespace {

constexpr int kRate = 16000;
constexpr std::uint32_t kHeaderSize = 44;

// The number of the Windows error that matches an errno value, the form the
// program's messages are written for.
int windowsError(int error, const std::string &path) {
    switch (error) {
    case ENOENT: {
        // A missing folder is "path not found"; a missing file in an existing
        // folder (a dangling link) is "file not found".
        std::error_code ignored;
        const auto parent = std::filesystem::path(path).parent_path();
        return std::filesystem::is_directory(parent, ignored) ? 2 : 3;
    }
    case ENOTDIR:
        return 3; // ERROR_PATH_NOT_FOUND
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR:
        return 5; // ERROR_ACCESS_DENIED
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
        return 112; // ERROR_DISK_FULL
    case EEXIST:
        return 80; // ERROR_FILE_EXISTS
    case EMFILE:
    case ENFILE:
        return 4; // ERROR_TOO_MANY_OPEN_FILES
    case ENAMETOOLONG:
        return 206; // ERROR_FILENAME_EXCED_RANGE
    case ETXTBSY:
    case EBUSY:
        return 32; // ERROR_SHARING_VIOLATION
    case ELOOP:
        return 1921; // ERROR_CANT_RESOLVE_FILENAME
    case ENOMEM:
        return 8; // ERROR_NOT_ENOUGH_MEMORY
    case EINVAL:
        return 87; // ERROR_INVALID_PARAMETER
    case EIO:
        return 1117; // ERROR_IO_DEVICE
    default:
        return 29; // ERROR_WRITE_FAULT
    }
}

int failure(int error, const std::string &path) {
    return -(TORVI_RESULT_WRITE_ERROR_BASE + windowsError(error, path));
}

void put16(unsigned char *at, std::uint16_t value) {
    at[0] = static_cast<unsigned char>(value & 0xff);
    at[1] = static_cast<unsigned char>(value >> 8);
}
void put32(unsigned char *at, std::uint32_t value) {
    for (int i = 0; i < 4; ++i)
        at[i] = static_cast<unsigned char>((value >> (8 * i)) & 0xff);
}
std::uint32_t get32(const unsigned char *at) {
    return std::uint32_t(at[0]) | std::uint32_t(at[1]) << 8 | std::uint32_t(at[2]) << 16 |
           std::uint32_t(at[3]) << 24;
}
std::uint16_t get16(const unsigned char *at) {
    return static_cast<std::uint16_t>(at[0] | at[1] << 8);
}

void header(unsigned char out[kHeaderSize], std::uint32_t dataBytes) {
    std::memcpy(out, "RIFF", 4);
    put32(out + 4, 36 + dataBytes);
    std::memcpy(out + 8, "WAVEfmt ", 8);
    put32(out + 16, 16);
    put16(out + 20, 1); // PCM
    put16(out + 22, 1); // mono
    put32(out + 24, kRate);
    put32(out + 28, kRate * 2);
    put16(out + 32, 2);
    put16(out + 34, 16);
    std::memcpy(out + 36, "data", 4);
    put32(out + 40, dataBytes);
}

bool writeAll(int fd, const void *data, std::size_t size) {
    const auto *bytes = static_cast<const unsigned char *>(data);
    while (size > 0) {
        const ssize_t written = ::write(fd, bytes, size);
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        bytes += written;
        size -= static_cast<std::size_t>(written);
    }
    return true;
}

// Where an existing file's sample data ends, when the file is a recording in
// our format whose data chunk runs to the end of the file; nullopt for any
// other file.
std::optional<std::uint64_t> appendableEnd(int fd, std::uint64_t fileSize) {
    std::vector<unsigned char> head(std::min<std::uint64_t>(fileSize, 4096));
    if (head.size() < kHeaderSize ||
        ::pread(fd, head.data(), head.size(), 0) != static_cast<ssize_t>(head.size()))
        return std::nullopt;
    if (std::memcmp(head.data(), "RIFF", 4) != 0 || std::memcmp(head.data() + 8, "WAVE", 4) != 0)
        return std::nullopt;
    bool formatOk = false;
    std::size_t at = 12;
    while (at + 8 <= head.size()) {
        const std::uint32_t size = get32(&head[at + 4]);
        if (std::memcmp(&head[at], "fmt ", 4) == 0) {
            if (size < 16 || at + 8 + 16 > head.size())
                return std::nullopt;
            const unsigned char *f = &head[at + 8];
            formatOk =
                get16(f) == 1 && get16(f + 2) == 1 && get32(f + 4) == kRate && get16(f + 14) == 16;
        } else if (std::memcmp(&head[at], "data", 4) == 0) {
            const std::uint64_t end = at + 8 + std::uint64_t(size);
            if (!formatOk || end != fileSize)
                return std::nullopt;
            return end;
        }
        at += 8 + size + (size & 1);
    }
    return std::nullopt;
}

// Mono 16-bit samples at any rate to kRate: plain averaging for whole
// multiples, linear interpolation otherwise.
class Resampler {
public:
    explicit Resampler(int from) : from_(from) {}
    void push(const std::vector<std::int16_t> &in, std::vector<std::int16_t> &out) {
        if (from_ == kRate) {
            out.insert(out.end(), in.begin(), in.end());
            return;
        }
        if (from_ > kRate && from_ % kRate == 0) {
            const int factor = from_ / kRate;
            for (std::int16_t sample : in) {
                sum_ += sample;
                if (++count_ == factor) {
                    out.push_back(static_cast<std::int16_t>(sum_ / factor));
                    sum_ = 0;
                    count_ = 0;
                }
            }
            return;
        }
        // Output sample n sits at n * from / kRate input samples.
        for (std::int16_t sample : in) {
            while (position_ <= 1.0) {
                const double value = previous_ + (sample - previous_) * position_;
                out.push_back(static_cast<std::int16_t>(value));
                position_ += double(from_) / kRate;
            }
            position_ -= 1.0;
            previous_ = sample;
        }
    }

private:
    int from_;
    long sum_ = 0;
    int count_ = 0;
    double position_ = 1.0;
    double previous_ = 0;
};

int sourceRateOf(LinphoneCall *call) {
    const LinphoneCallParams *params = linphone_call_get_current_params(call);
    const LinphonePayloadType *payload =
        params ? linphone_call_params_get_used_audio_payload_type(params) : nullptr;
    if (!payload)
        return 8000;
    const std::string mime = linphone_payload_type_get_mime_type(payload);
    // G.722 is announced as 8000 Hz but sampled at 16000.
    if (mime == "G722" || mime == "g722")
        return 16000;
    return linphone_payload_type_get_clock_rate(payload);
}

// Makes the target file with an empty WAV header, or checks that an existing
// one is a recording that can be appended to. created: a new (or empty) file.
int prepareTarget(const std::string &wavPath, bool &created) {
    created = false;
    int fd = ::open(wavPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd >= 0) {
        created = true;
    } else if (errno == EEXIST) {
        fd = ::open(wavPath.c_str(), O_RDWR | O_CLOEXEC);
        if (fd < 0)
            return failure(errno, wavPath);
        struct stat info {};
        if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
            ::close(fd);
            return TORVI_RESULT_UNUSABLE_PATH;
        }
        if (info.st_size == 0) {
            created = true; // nothing in it to keep
        } else if (!appendableEnd(fd, std::uint64_t(info.st_size))) {
            ::close(fd);
            LogSink::get().warning("record_start: " + wavPath +
                                   " holds something else than a recording; left as it is");
            return TORVI_RESULT_UNUSABLE_PATH;
        }
    } else {
        return failure(errno, wavPath);
    }
    if (created) {
        unsigned char empty[kHeaderSize];
        header(empty, 0);
        if (!writeAll(fd, empty, sizeof empty) || ::fsync(fd) != 0) {
            const int code = failure(errno, wavPath);
            ::close(fd);
            ::unlink(wavPath.c_str());
            return code;
        }
    }
    ::close(fd);
    return TORVI_RESULT_OK;
}

// liblinphone's file writer may still hold samples; they are in the file
// once its size stays put.
void waitUntilWritten(const std::string &source) {
    std::error_code error;
    auto last = std::filesystem::file_size(source, error);
    int steady = 0;
    for (int i = 0; i < 25 && steady < 5; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        const auto size = std::filesystem::file_size(source, error);
        steady = size == last ? steady + 1 : 0;
        last = size;
    }
}

struct Appended {
    bool ok = true;
    std::uint64_t bytes = 0;
};

// Appends count bytes of the call's file from offset to out, mixed down to mono
// at kRate.
Appended appendAsMono(int in, std::uint64_t offset, std::uint64_t count, int channels,
                      int sourceRate, int out) {
    Appended appended;
    Resampler resampler(sourceRate > 0 ? sourceRate : 8000);
    const std::size_t frameBytes = 2 * std::size_t(channels);
    std::uint64_t remaining = count - count % frameBytes;
    std::vector<unsigned char> buffer(frameBytes * 4096);
    std::vector<std::int16_t> mono;
    std::vector<std::int16_t> converted;
    while (remaining > 0 && appended.ok) {
        const std::size_t want = std::size_t(std::min<std::uint64_t>(remaining, buffer.size()));
        const ssize_t got = ::pread(in, buffer.data(), want, off_t(offset));
        if (got <= 0)
            break;
        const std::size_t frames = std::size_t(got) / frameBytes;
        mono.clear();
        for (std::size_t i = 0; i < frames; ++i) {
            int sum = 0;
            for (int c = 0; c < channels; ++c)
                sum += std::int16_t(get16(&buffer[i * frameBytes + 2 * std::size_t(c)]));
            mono.push_back(static_cast<std::int16_t>(sum / channels));
        }
        converted.clear();
        resampler.push(mono, converted);
        std::vector<unsigned char> bytes(converted.size() * 2);
        for (std::size_t i = 0; i < converted.size(); ++i)
            put16(&bytes[2 * i], static_cast<std::uint16_t>(converted[i]));
        appended.ok = writeAll(out, bytes.data(), bytes.size());
        if (appended.ok)
            appended.bytes += bytes.size();
        offset += frames * frameBytes;
        remaining -= frames * frameBytes;
    }
    return appended;
}

// Rewrites the RIFF and data sizes of a file that had targetEnd bytes and
// got written more. The header may have more chunks before the data (a file
// that was appended to); only the two sizes are rewritten.
bool updateSizes(int out, std::uint64_t targetEnd, std::uint64_t written) {
    unsigned char first[12];
    bool rewritten = false;
    if (::pread(out, first, sizeof first, 0) == sizeof first) {
        put32(first + 4, std::uint32_t(targetEnd + written - 8));
        rewritten = ::pwrite(out, first + 4, 4, 4) == 4;
        // The data chunk's size sits just before where its samples started.
        std::vector<unsigned char> probe(std::min<std::uint64_t>(targetEnd, 4096));
        if (rewritten &&
            ::pread(out, probe.data(), probe.size(), 0) == static_cast<ssize_t>(probe.size())) {
            std::size_t at = 12;
            rewritten = false;
            while (at + 8 <= probe.size()) {
                const std::uint32_t size = get32(&probe[at + 4]);
                if (std::memcmp(&probe[at], "data", 4) == 0) {
                    unsigned char sizeBytes[4];
                    put32(sizeBytes, std::uint32_t(targetEnd + written - (at + 8)));
                    rewritten = ::pwrite(out, sizeBytes, 4, off_t(at + 4)) == 4;
                    break;
                }
                at += 8 + size + (size & 1);
            }
        }
    }
    return rewritten;
}

} // namespace

std::string Engine::recordFileFor(int callId) const {
    return workDir_ + "/call-" + std::to_string(callId) + ".wav";
}

int Engine::isRecording() const {
    return recording_ ? 1 : 0;
}

int Engine::recordStart(int callId, const std::string &wavPath) {
    if (recording_)
        return TORVI_RESULT_RECORDING_RUNNING;
    Call *entry = findCall(callId);
    if (!entry || entry->lastState != TORVI_CALL_STATE_CONFIRMED)
        return TORVI_RESULT_CALL_NOT_CONNECTED;
    const LinphoneCallParams *params = linphone_call_get_params(entry->call);
    const char *source = params ? linphone_call_params_get_record_file(params) : nullptr;
    if (!source || !*source)
        return TORVI_RESULT_NO_RECORD_FILE;

    namespace fs = std::filesystem;
    const fs::path path(wavPath);
    std::error_code error;
    if (wavPath.empty() || !path.is_absolute() || !path.has_filename() ||
        fs::is_directory(path, error))
        return TORVI_RESULT_UNUSABLE_PATH;

    // The file is made (or checked for appending) now, so that a folder that
    // cannot be written to is reported here and not when the call ends.
    bool created = false;
    if (const int code = prepareTarget(wavPath, created); code != TORVI_RESULT_OK)
        return code;

    Recording recording;
    recording.callId = callId;
    recording.target = wavPath;
    recording.source = source;
    recording.sourceRate = sourceRateOf(entry->call);
    const auto size = fs::file_size(recording.source, error);
    recording.sourceOffset = error ? kHeaderSize : std::max<std::uintmax_t>(size, kHeaderSize);
    recording.startedAt = std::chrono::steady_clock::now();
    recording_ = recording;
    linphone_call_start_recording(entry->call);
    LogSink::get().info("record_start: call " + std::to_string(callId) + " to " + wavPath +
                        (created ? "" : " (appending)"));
    return TORVI_RESULT_OK;
}

int Engine::recordStop() {
    finishRecording();
    return TORVI_RESULT_OK;
}

// Holding, resuming and any other re-INVITE stop the call's audio stream and
// start a new one once the new offer is agreed. liblinphone carries a running
// recording over to the new stream, but a start that came while no stream ran
// (just after a resume was sent, say) is lost. So each time the call's audio
// runs again the recorder is started once more; on a recorder that already
// runs this changes nothing.
void Engine::onRecordedCallState(int callId, LinphoneCallState state) {
    if (!recording_ || recording_->callId != callId)
        return;
    if (state != LinphoneCallStateStreamsRunning && state != LinphoneCallStatePaused &&
        state != LinphoneCallStatePausedByRemote)
        return;
    Call *entry = findCall(callId);
    if (!entry)
        return;
    std::error_code error;
    const auto size = std::filesystem::file_size(recording_->source, error);
    if (!error && size < recording_->sourceOffset)
        recording_->sourceOffset = kHeaderSize; // the file was begun again
    if (!error && size <= recording_->sourceOffset) {
        // Nothing recorded yet: the codec agreed now sets the rate.
        recording_->sourceRate = sourceRateOf(entry->call);
    }
    linphone_call_start_recording(entry->call);
    LogSink::get().info("record_start: call " + std::to_string(callId) +
                        " recorder started again on the renewed audio stream");
}

void Engine::onCallGone(int callId) {
    if (recording_ && recording_->callId == callId)
        finishRecording();
}

void Engine::finishRecording() {
    if (!recording_)
        return;
    const Recording recording = *recording_;
    recording_.reset();
    if (Call *entry = findCall(recording.callId))
        linphone_call_stop_recording(entry->call);
    auto &log = LogSink::get();
    waitUntilWritten(recording.source);

    // liblinphone writes the file's header only when it closes it; the
    // samples follow a 44-byte header as they come.
    int in = ::open(recording.source.c_str(), O_RDONLY | O_CLOEXEC);
    std::uint64_t available = 0;
    if (in >= 0) {
        struct stat info {};
        if (::fstat(in, &info) == 0)
            available = std::uint64_t(info.st_size);
    }
    std::uint64_t offset = recording.sourceOffset;
    if (available < offset)
        offset = kHeaderSize; // the stream was restarted and the file begun again
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - recording.startedAt)
            .count();
    // Mono unless the file grew at twice the rate (a stereo stream).
    int channels = 1;
    const std::uint64_t grown = available > offset ? available - offset : 0;
    if (seconds > 0.5 && recording.sourceRate > 0 &&
        double(grown) / seconds > 1.5 * 2.0 * recording.sourceRate)
        channels = 2;

    int out = ::open(recording.target.c_str(), O_RDWR | O_CLOEXEC);
    if (out < 0) {
        log.warning("record_stop: cannot open " + recording.target + ": " + std::strerror(errno));
        if (in >= 0)
            ::close(in);
        return;
    }
    struct stat targetInfo {};
    ::fstat(out, &targetInfo);
    const std::uint64_t targetEnd = std::uint64_t(targetInfo.st_size);
    if (::lseek(out, off_t(targetEnd), SEEK_SET) < 0) {
        ::close(out);
        if (in >= 0)
            ::close(in);
        return;
    }

    Appended appended;
    if (in >= 0)
        appended = appendAsMono(in, offset, grown, channels, recording.sourceRate, out);
    if (in >= 0)
        ::close(in);

    if (!appended.ok) {
        // Disk full (or the like) while appending: the file goes back to what
        // it held, which stays a valid recording.
        log.warning("record_stop: writing " + recording.target + " failed (" +
                    std::strerror(errno) + "); the file keeps what it held before");
        if (::ftruncate(out, off_t(targetEnd)) != 0)
            log.warning("record_stop: cannot restore " + recording.target);
        ::close(out);
        return;
    }
    const std::uint64_t written = appended.bytes;
    const bool rewritten = updateSizes(out, targetEnd, written);
    ::fsync(out);
    ::close(out);
    if (!rewritten)
        log.warning("record_stop: cannot update the header of " + recording.target);
    log.info("record_stop: call " + std::to_string(recording.callId) + ", " +
             std::to_string(written / 2) + " samples from " + std::to_string(recording.sourceRate) +
             " Hz x" + std::to_string(channels) + " appended to " + recording.target);
}
} // namespace torvi
