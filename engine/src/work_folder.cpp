#include "work_folder.h"

#include "log_sink.h"

#include <cerrno>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace torvi {

namespace {

constexpr const char *kPrefix = "torvi-sip-";
constexpr const char *kLockName = "/engine.lock";
// A folder without a lock file is from an engine that predates the lock,
// or from one that is between making its folder and locking it: it is
// left alone until it has not changed for this long.
constexpr auto kUnlockedAge = std::chrono::hours(1);

bool isLeftover(const std::filesystem::path &folder) {
    struct stat info {};
    if (::lstat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != ::geteuid())
        return false;
    const std::string lock = folder.string() + kLockName;
    const int fd = ::open(lock.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) {
        if (errno != ENOENT)
            return false;
        const auto changed = std::chrono::system_clock::from_time_t(info.st_mtime);
        return std::chrono::system_clock::now() - changed > kUnlockedAge;
    }
    // A running engine holds the lock for as long as it runs.
    const bool free = ::flock(fd, LOCK_EX | LOCK_NB) == 0;
    ::close(fd);
    return free;
}

} // namespace

WorkFolder::~WorkFolder() {
    if (lockFd_ >= 0)
        ::close(lockFd_);
}

int WorkFolder::removeLeftovers(const std::string &base) {
    namespace fs = std::filesystem;
    std::error_code error;
    int removed = 0;
    for (fs::directory_iterator it(base, error), end; !error && it != end; it.increment(error)) {
        const auto name = it->path().filename().string();
        if (name.rfind(kPrefix, 0) != 0 || !isLeftover(it->path()))
            continue;
        std::error_code ignored;
        if (fs::remove_all(it->path(), ignored) > 0) {
            LogSink::get().info("init: removed " + it->path().string() +
                                ", left by an engine that did not stop");
            ++removed;
        }
    }
    return removed;
}

bool WorkFolder::create(const std::string &base) {
    removeLeftovers(base);
    std::string folder = base + "/" + kPrefix + "XXXXXX";
    if (!::mkdtemp(folder.data()))
        return false;
    const std::string lock = folder + kLockName;
    lockFd_ = ::open(lock.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (lockFd_ < 0 || ::flock(lockFd_, LOCK_EX | LOCK_NB) != 0) {
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
        return false;
    }
    path_ = folder;
    return true;
}

void WorkFolder::remove() {
    if (path_.empty())
        return;
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
    path_.clear();
    if (lockFd_ >= 0)
        ::close(lockFd_);
    lockFd_ = -1;
}

} // namespace torvi
