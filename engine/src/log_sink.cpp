/*
 * Writes time-stamped lines to one process-wide log file, replacing registered secrets in each
 * message on the way. A single mutex guards the file and the list of secrets, so lines from
 * several threads do not mix. Without an open file, writing does nothing.
 */
#include "log_sink.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <ctime>

namespace torvi {

LogSink &LogSink::get() {
    static LogSink sink;
    return sink;
}

bool LogSink::open(const std::string &path) {
    std::lock_guard lock(mutex_);
    if (file_) {
        // The old file is closed first, so a failed open leaves no log at all.
        std::fclose(file_);
        file_ = nullptr;
    }
    if (path.empty())
        return true;
    // Whole SIP messages, digest answers among them: the user's alone, also
    // when an earlier run left the file open to others.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    ::fchmod(fd, 0600);
    file_ = ::fdopen(fd, "a");
    // Once fdopen succeeds the stream owns fd and fclose closes it; only on failure is it closed
    // here.
    if (!file_)
        ::close(fd);
    return file_ != nullptr;
}

void LogSink::close() {
    std::lock_guard lock(mutex_);
    if (file_) {
        std::fclose(file_);
        file_ = nullptr;
    }
    secrets_.clear();
}

// Affects only lines written afterwards, so register a secret before anything can log it.
void LogSink::addSecret(const std::string &secret) {
    if (secret.empty())
        return;
    std::lock_guard lock(mutex_);
    secrets_.push_back(secret);
}

std::string LogSink::scrub(std::string text, const std::vector<std::string> &secrets) {
    for (const auto &secret : secrets) {
        if (secret.empty())
            continue;
        // Searching resumes behind the three asterisks; otherwise a secret such as "*" would match
        // its own replacement for ever.
        for (auto at = text.find(secret); at != std::string::npos; at = text.find(secret, at + 3))
            text.replace(at, secret.size(), "***");
    }
    return text;
}

void LogSink::write(char level, const std::string &domain, const std::string &message) {
    std::lock_guard lock(mutex_);
    if (!file_)
        return;
    const auto now = std::chrono::system_clock::now();
    const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
    const auto millis =
        std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() %
        1000;
    std::tm local{};
    localtime_r(&seconds, &local);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y-%m-%d %H:%M:%S", &local);
    std::fprintf(file_, "%s.%03lld %c %s: %s\n", stamp, static_cast<long long>(millis), level,
                 domain.c_str(), scrub(message, secrets_).c_str());
    // Flushed line by line, so that a crash does not lose what was logged before it.
    std::fflush(file_);
}

} // namespace torvi
