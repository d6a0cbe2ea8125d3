// The engine's log file. Every line, ours and liblinphone's, goes through
// write(), which removes the account passwords before anything is written.
#pragma once

#include <cstdio>
#include <mutex>
#include <string>
#include <vector>

namespace torvi {

class LogSink {
public:
    static LogSink &get();

    // Opens path for appending; an empty path means no log file. false when
    // the file cannot be opened.
    bool open(const std::string &path);
    void close();

    // A text that must never appear in the log (an account password).
    void addSecret(const std::string &secret);

    // level: one letter (E, W, I, D, T); domain: who wrote the line.
    void write(char level, const std::string &domain, const std::string &message);

    // The engine's own informative lines.
    void info(const std::string &message) { write('I', "torvi", message); }
    void warning(const std::string &message) { write('W', "torvi", message); }

    // Replaces every secret in text with asterisks (exposed for the tests).
    static std::string scrub(std::string text, const std::vector<std::string> &secrets);

private:
    std::mutex mutex_;
    std::FILE *file_ = nullptr;
    std::vector<std::string> secrets_;
};

} // namespace torvi
