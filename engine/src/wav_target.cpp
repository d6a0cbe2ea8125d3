#include "wav_target.h"

#include "log_sink.h"
#include "torvi_sip.h"

#include <cctype>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

namespace torvi {

namespace {

constexpr std::uint32_t kHeaderSize = 44;
// The sizes are 32-bit: a file stops taking samples just short of 4 GiB
// (37 hours of a call).
constexpr std::uint64_t kLargestFile = 0xffffffffULL - 1;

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

void emptyHeader(unsigned char out[kHeaderSize]) {
    const int rate = WavTarget::kRate;
    std::memcpy(out, "RIFF", 4);
    put32(out + 4, 36);
    std::memcpy(out + 8, "WAVEfmt ", 8);
    put32(out + 16, 16);
    put16(out + 20, 1); // PCM
    put16(out + 22, 1); // mono
    put32(out + 24, rate);
    put32(out + 28, rate * 2);
    put16(out + 32, 2);
    put16(out + 34, 16);
    std::memcpy(out + 36, "data", 4);
    put32(out + 40, 0);
}

bool writeAll(int fd, const void *data, std::size_t size, off_t at) {
    const auto *bytes = static_cast<const unsigned char *>(data);
    while (size > 0) {
        const ssize_t written = ::pwrite(fd, bytes, size, at);
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        bytes += written;
        size -= static_cast<std::size_t>(written);
        at += written;
    }
    return true;
}

struct DataChunk {
    std::uint32_t sizeAt = 0;  // offset of the chunk's size field
    std::uint64_t start = 0;   // first sample byte
    std::uint64_t written = 0; // what the size field says
};

// The data chunk of a recording in our format whose samples run to the end
// of the file; nullopt for anything else.
std::optional<DataChunk> recordingData(int fd, std::uint64_t fileSize) {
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
            formatOk = get16(f) == 1 && get16(f + 2) == 1 && get32(f + 4) == WavTarget::kRate &&
                       get16(f + 14) == 16;
        } else if (std::memcmp(&head[at], "data", 4) == 0) {
            if (!formatOk)
                return std::nullopt;
            return DataChunk{std::uint32_t(at + 4), at + 8, size};
        }
        at += 8 + std::uint64_t(size) + (size & 1);
    }
    return std::nullopt;
}

// Whether the bytes after a data chunk are another chunk (a tag a program
// added) rather than samples that a crash left uncounted.
bool isChunk(int fd, std::uint64_t at, std::uint64_t fileSize) {
    unsigned char id[8];
    if (fileSize - at < 8 || ::pread(fd, id, 8, off_t(at)) != 8)
        return false;
    for (int i = 0; i < 4; ++i)
        if (!std::isprint(id[i]))
            return false;
    const std::uint64_t size = get32(id + 4);
    return at + 8 + size + (size & 1) == fileSize || at + 8 + size == fileSize;
}

} // namespace

WavTarget::~WavTarget() {
    close();
}

int WavTarget::open(const std::string &path) {
    close();
    path_ = path;
    created_ = false;
    error_ = 0;
    appended_ = 0;
    int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    std::uint64_t fileSize = 0;
    if (fd >= 0) {
        created_ = true;
    } else if (errno == EEXIST) {
        fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
        if (fd < 0)
            return failure(errno, path);
        struct stat info {};
        if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
            ::close(fd);
            return TORVI_RESULT_UNUSABLE_PATH;
        }
        fileSize = std::uint64_t(info.st_size);
        created_ = fileSize == 0; // nothing in it to keep
    } else {
        return failure(errno, path);
    }

    if (created_) {
        unsigned char header[kHeaderSize];
        emptyHeader(header);
        if (!writeAll(fd, header, sizeof header, 0) || ::fsync(fd) != 0) {
            const int code = failure(errno, path);
            ::close(fd);
            ::unlink(path.c_str());
            return code;
        }
        fd_ = fd;
        end_ = kHeaderSize;
        dataSizeAt_ = 40;
        return TORVI_RESULT_OK;
    }

    const auto data = recordingData(fd, fileSize);
    const std::uint64_t counted = data ? data->start + data->written : 0;
    if (!data || data->start > fileSize ||
        (counted < fileSize && isChunk(fd, counted + (data->written & 1), fileSize))) {
        ::close(fd);
        LogSink::get().warning("record_start: " + path +
                               " holds something else than a recording; left as it is");
        return TORVI_RESULT_UNUSABLE_PATH;
    }
    fd_ = fd;
    dataSizeAt_ = data->sizeAt;
    // Samples are whole 16-bit values; a half one at the end goes.
    end_ = fileSize - (fileSize - data->start) % 2;
    if (counted != fileSize) {
        // A recording that was cut short: its sizes were not rewritten
        // after the last samples, or the disk lost samples that the sizes
        // counted. They now count what the file holds.
        if ((end_ != fileSize && ::ftruncate(fd_, off_t(end_)) != 0) || !writeSizes() ||
            ::fsync(fd_) != 0) {
            const int code = failure(errno, path);
            close();
            return code;
        }
        LogSink::get().warning("record_start: " + path + " was not finished (the sizes said " +
                               std::to_string(data->written / 2) + " samples, it holds " +
                               std::to_string((end_ - data->start) / 2) + "); repaired");
    }
    return TORVI_RESULT_OK;
}

bool WavTarget::writeSizes() {
    unsigned char riff[4];
    unsigned char data[4];
    put32(riff, std::uint32_t(end_ - 8));
    put32(data, std::uint32_t(end_ - (dataSizeAt_ + 4)));
    return writeAll(fd_, riff, 4, 4) && writeAll(fd_, data, 4, off_t(dataSizeAt_));
}

bool WavTarget::append(const std::vector<std::int16_t> &samples) {
    if (fd_ < 0 || error_ != 0)
        return false;
    if (samples.empty())
        return true;
    std::vector<unsigned char> bytes(samples.size() * 2);
    for (std::size_t i = 0; i < samples.size(); ++i)
        put16(&bytes[2 * i], static_cast<std::uint16_t>(samples[i]));
    if (end_ + bytes.size() > kLargestFile) {
        LogSink::get().warning("record: " + path_ + " is as long as a WAV file can be");
        error_ = failure(EFBIG, path_);
        return false;
    }
    // Samples first, sizes after: a crash in between leaves sizes that
    // count less than the file holds, never more.
    if (!writeAll(fd_, bytes.data(), bytes.size(), off_t(end_))) {
        const int error = errno;
        LogSink::get().warning("record: writing " + path_ + " failed (" + std::strerror(error) +
                               "); the file keeps what was written before");
        if (::ftruncate(fd_, off_t(end_)) != 0)
            LogSink::get().warning("record: cannot cut " + path_ + " back");
        error_ = failure(error, path_);
        return false;
    }
    end_ += bytes.size();
    appended_ += bytes.size();
    if (!writeSizes())
        LogSink::get().warning("record: cannot update the header of " + path_);
    return true;
}

void WavTarget::sync() {
    if (fd_ >= 0)
        ::fdatasync(fd_);
}

void WavTarget::close() {
    if (fd_ < 0)
        return;
    ::fsync(fd_);
    ::close(fd_);
    fd_ = -1;
}

} // namespace torvi
