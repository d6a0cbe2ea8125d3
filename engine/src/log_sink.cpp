/*
 * Appends time-stamped lines to one log file shared by the whole process. write() passes each
 * message through redact(), which walks the text line by line and lets redactField() overwrite
 * digest values in the authentication fields it recognises. One mutex guards the file handle
 * across open(), close() and write(), so lines from different threads do not mix. Lines written
 * while no file is open are dropped.
 */
#include "log_sink.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <chrono>
#include <cstdio>
#include <ctime>

namespace torvi {

LogSink &LogSink::get() {
    static LogSink sink;
    return sink;
}

// The previous file is closed before the new one is tried, so after a failure there is no log file
// at all, not the old one.
bool LogSink::open(const std::string &path) {
    std::lock_guard lock(mutex_);
    if (file_) {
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
    // On success the stream owns the descriptor and fclose() releases it; on failure the
    // descriptor is still ours to close.
    file_ = ::fdopen(fd, "a");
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
}

namespace {

// word must be in lower case, since only the text is lowered. Text that ends before the word does
// is no match.
bool startsWithNoCase(const std::string &text, std::size_t at, const char *word) {
    for (std::size_t i = 0; word[i]; ++i) {
        if (at + i >= text.size() ||
            std::tolower(static_cast<unsigned char>(text[at + i])) != word[i])
            return false;
    }
    return true;
}

// The header fields whose digests would let someone who reads the log try
// passwords offline, and the parameters that carry them.
constexpr const char *kAuthHeaders[] = {
    "authorization:", "proxy-authorization:", "authentication-info:", "proxy-authentication-info:"};
// The "=" is part of the name, so the value starts right after the match.
constexpr const char *kDigestParameters[] = {"response=", "rspauth="};

// Replaces the digest parameters' values in one header field, [from, end).
void redactField(std::string &text, std::size_t from, std::size_t &end) {
    for (std::size_t at = from; at < end; ++at) {
        // A name counts only at the start of a word: "xresponse=" is left alone.
        if (at > from && std::isalnum(static_cast<unsigned char>(text[at - 1])))
            continue;
        for (const char *parameter : kDigestParameters) {
            if (!startsWithNoCase(text, at, parameter))
                continue;
            const std::size_t value = at + std::char_traits<char>::length(parameter);
            std::size_t valueEnd = value;
            if (valueEnd < end && text[valueEnd] == '"') {
                valueEnd = text.find('"', value + 1);
                // Without a closing quote inside this field, everything up to its end is taken as
                // the value.
                valueEnd = valueEnd == std::string::npos || valueEnd >= end ? end : valueEnd + 1;
            } else {
                while (valueEnd < end && text[valueEnd] != ',' && text[valueEnd] != ' ' &&
                       text[valueEnd] != '\t')
                    ++valueEnd;
            }
            static const std::string removed = "\"(removed)\"";
            text.replace(value, valueEnd - value, removed);
            // end moves with the text, and the caller needs it to find the next line. For
            // response="abcd", 6 characters become 11, so end grows by 5.
            end = end - (valueEnd - value) + removed.size();
            // Stops on the replacement's last character; the loop's ++at then continues just
            // behind it.
            at = value + removed.size() - 1;
            break;
        }
    }
}

} // namespace

std::string LogSink::redact(std::string text) {
    for (std::size_t line = 0; line < text.size();) {
        std::size_t end = text.find('\n', line);
        if (end == std::string::npos)
            end = text.size();
        std::size_t start = line;
        // Leading blanks are skipped so that indented header lines are recognised too.
        while (start < end && (text[start] == ' ' || text[start] == '\t'))
            ++start;
        for (const char *header : kAuthHeaders) {
            if (startsWithNoCase(text, start, header)) {
                redactField(text, start, end);
                break;
            }
        }
        // Uses the end that redactField() may have moved; the old position would land inside the
        // changed line.
        line = end + 1;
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
    // Only the message is redacted, not the domain, so message text must not be passed as the
    // domain.
    std::fprintf(file_, "%s.%03lld %c %s: %s\n", stamp, static_cast<long long>(millis), level,
                 domain.c_str(), redact(message).c_str());
    // Flushing each line hands it to the system at once, so it is not lost in the buffer if the
    // program crashes.
    std::fflush(file_);
}

} // namespace torvi
