// The engine's log file. Every line, ours and liblinphone's, goes through
// write(), which removes the digests of the authentication header fields
// before anything is written. Passwords are never handed to it: the engine
// does not log them, and liblinphone does not at the level it is run at.
#pragma once

#include <cstdio>
#include <mutex>
#include <string>

namespace torvi {

class LogSink {
public:
    static LogSink &get();

    // Opens path for appending; an empty path means no log file. false when
    // the file cannot be opened.
    bool open(const std::string &path);
    void close();

    // level: one letter (E, W, I, D, T); domain: who wrote the line.
    void write(char level, const std::string &domain, const std::string &message);

    // The engine's own informative lines.
    void info(const std::string &message) { write('I', "torvi", message); }
    void warning(const std::string &message) { write('W', "torvi", message); }

    // The text with the values of the digest parameters (response,
    // rspauth) of every Authorization, Proxy-Authorization and
    // Authentication-Info field replaced: with the nonce beside them they
    // would let a reader of the log guess the password offline (exposed for
    // the tests).
    static std::string redact(std::string text);

private:
    std::mutex mutex_;
    std::FILE *file_ = nullptr;
};

} // namespace torvi
