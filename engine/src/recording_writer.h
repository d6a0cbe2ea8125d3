// Copies what liblinphone's call recorder writes (raw samples after a
// 44-byte header, at the call's rate, in the engine's private folder) into
// the recording the user asked for, as the call goes: at least every half
// second while it runs, converted to the file's format (WavTarget). The
// disk work happens on a thread of its own, so that neither the engine's
// thread nor a caller waits for a disk.
//
// A stopped recording is finished in the background: liblinphone hands its
// last samples to the disk a little later, so the copy goes on until the
// source stops growing (or half a second has passed) and then the file is
// closed.
#pragma once

#include "wav_target.h"

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace torvi {

class RecordingWriter {
public:
    struct Source {
        int callId = -1;
        std::string path;
        std::uint64_t offset = 0; // where the recording's samples start
        int rate = 8000;
        int channels = 1;
    };

    // done(callId, code, path): a recording's file is complete and closed
    // (code 0), or the disk refused its samples (a write error code); called
    // on the writer's thread.
    using Done = std::function<void(int callId, int code, const std::string &path)>;
    explicit RecordingWriter(Done done);
    // Finishes whatever is still being written.
    ~RecordingWriter();
    RecordingWriter(const RecordingWriter &) = delete;
    RecordingWriter &operator=(const RecordingWriter &) = delete;

    // Opens the target (WavTarget::open's result code) and starts copying.
    // Recordings that are still being finished are finished first.
    int begin(const std::string &target, const Source &source);
    // The running recording's source got a new stream; its rate counts when
    // nothing of it was copied yet.
    void streamRenewed(int rate);
    // Ends the running recording.
    void finish();
    // A source that is no longer needed: deleted now, or once the
    // recording that copies from it is finished.
    void discardSource(const std::string &path);
    // Finishes every recording now, with what the sources hold.
    void finishAll();
    bool running() const;

    // How often a running recording is copied (exposed for the tests).
    static constexpr std::chrono::milliseconds kCopyEvery{500};

private:
    struct Job;
    using Clock = std::chrono::steady_clock;
    mutable std::mutex mutex_;
    Done done_;
    std::condition_variable wake_;
    std::condition_variable idle_;
    std::vector<std::shared_ptr<Job>> jobs_;
    bool stopping_ = false;
    std::thread thread_;

    void threadMain();
    // Copies what the source holds past the job's offset; with the lock not held.
    void copy(Job &job);
    // true when the job is done.
    bool settle(Job &job, Clock::time_point now);
    void close(Job &job);
    void waitUntilIdle(std::unique_lock<std::mutex> &lock);
};

} // namespace torvi
