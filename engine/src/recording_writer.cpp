/*
 * Moves recorded samples from a growing source file into a target file on one background thread.
 * begin() adds a job, and threadMain() wakes when it is due, runs copy() and, once the job is
 * finishing, settle() and close(). Callers only set marks on a job under mutex_ and wake the
 * thread; the thread alone removes jobs. It releases the mutex for copying and closing, so callers
 * can mark a job in the middle of a copy.
 */
#include "recording_writer.h"

#include "log_sink.h"

#include <algorithm>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

namespace torvi {

namespace {

constexpr std::uint64_t kSourceHeader = 44;
constexpr std::chrono::milliseconds kSettleStep{20};
// Five unchanged looks, 20 ms apart, mean about 100 ms without growth.
constexpr int kSteadySteps = 5;
constexpr std::chrono::milliseconds kSettleLimit{500};

// Mono 16-bit samples at any rate to the file's rate: plain averaging for
// whole multiples, linear interpolation otherwise. Keeps its position from
// one piece of the stream to the next.
class Resampler {
public:
    explicit Resampler(int from) : from_(from > 0 ? from : 8000) {}
    void push(const std::vector<std::int16_t> &in, std::vector<std::int16_t> &out) {
        constexpr int to = WavTarget::kRate;
        if (from_ == to) {
            out.insert(out.end(), in.begin(), in.end());
            return;
        }
        // For whole multiples each group of samples gives its average: at a factor of 2, 100 and
        // 300 become 200. A group cut off by the end of a piece waits in sum_ and count_ for the
        // next push().
        if (from_ > to && from_ % to == 0) {
            const int factor = from_ / to;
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
        // Output sample n sits at n * from / to input samples.
        for (std::int16_t sample : in) {
            // position_ is the place of the next output between previous_ (0) and sample (1). It
            // starts at 1.0, so the first output is the first input sample. With from_ / to at
            // 1.5, outputs fall on inputs 0, 1.5 and 3: the second is halfway between samples 1
            // and 2.
            while (position_ <= 1.0) {
                const double value = previous_ + (sample - previous_) * position_;
                out.push_back(static_cast<std::int16_t>(value));
                position_ += double(from_) / to;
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

// A missing file counts as empty.
std::uint64_t sizeOf(const std::string &path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 ? std::uint64_t(info.st_size) : 0;
}

} // namespace

// One recording in progress. The thread uses target, resampler and the copy position without the
// lock, so callers must keep to the marks below.
struct RecordingWriter::Job {
    WavTarget target;
    Source source;
    Resampler resampler{8000};
    std::uint64_t copied = 0; // source bytes taken
    Clock::time_point nextCopy{};
    // Set by the callers (under the lock).
    bool finishing = false;
    bool removeSource = false;
    Clock::time_point deadline{};
    // 0 means no renewal is waiting.
    int renewedRate = 0;
    std::uint64_t renewedAtSize = 0;
    // Settling of a finishing job.
    std::uint64_t lastSize = 0;
    int steady = 0;
};

// thread_ is the last member declared, so the mutex, the conditions and the job list exist before
// the thread starts using them.
RecordingWriter::RecordingWriter(Done done)
    : done_(std::move(done)), thread_([this] { threadMain(); }) {}

RecordingWriter::~RecordingWriter() {
    // The jobs go first and stopping_ second; the thread leaves only when it sees both an empty
    // list and the flag.
    finishAll();
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    thread_.join();
}

int RecordingWriter::begin(const std::string &target, const Source &source) {
    std::unique_lock lock(mutex_);
    // A recording being finished may still append to the same file.
    waitUntilIdle(lock);
    auto job = std::make_shared<Job>();
    // On failure no job is added and done is not called; the code is the only report.
    if (const int code = job->target.open(target); code != 0)
        return code;
    job->source = source;
    job->resampler = Resampler(source.rate);
    job->nextCopy = Clock::now() + kCopyEvery;
    jobs_.push_back(job);
    wake_.notify_all();
    return 0;
}

void RecordingWriter::streamRenewed(int rate) {
    std::lock_guard lock(mutex_);
    for (auto &job : jobs_) {
        if (job->finishing)
            continue;
        job->renewedRate = rate;
        // The size at this moment tells the thread later whether the old stream had already
        // written samples.
        job->renewedAtSize = sizeOf(job->source.path);
    }
}

void RecordingWriter::finish() {
    {
        std::lock_guard lock(mutex_);
        for (auto &job : jobs_) {
            // Skipped so that a second finish() does not push the deadline back.
            if (job->finishing)
                continue;
            job->finishing = true;
            job->deadline = Clock::now() + kSettleLimit;
            job->nextCopy = Clock::now();
        }
    }
    wake_.notify_all();
}

void RecordingWriter::discardSource(const std::string &path) {
    {
        std::lock_guard lock(mutex_);
        bool inUse = false;
        for (auto &job : jobs_) {
            if (job->source.path == path) {
                // The thread may still need the file; close() deletes it when it finds this mark.
                job->removeSource = true;
                inUse = true;
            }
        }
        if (inUse)
            return;
    }
    std::error_code ignored;
    std::filesystem::remove(path, ignored);
}

void RecordingWriter::finishAll() {
    std::unique_lock lock(mutex_);
    waitUntilIdle(lock);
}

// A recording that is only being finished does not count as running.
bool RecordingWriter::running() const {
    std::lock_guard lock(mutex_);
    return std::any_of(jobs_.begin(), jobs_.end(), [](const auto &job) { return !job->finishing; });
}

void RecordingWriter::waitUntilIdle(std::unique_lock<std::mutex> &lock) {
    if (jobs_.empty())
        return;
    const auto now = Clock::now();
    for (auto &job : jobs_) {
        job->finishing = true;
        // A deadline of now overrides the settling time, also for jobs already finishing: the
        // thread makes one last copy and closes.
        job->deadline = now;
        job->nextCopy = now;
    }
    wake_.notify_all();
    idle_.wait(lock, [this] { return jobs_.empty(); });
}

void RecordingWriter::threadMain() {
    std::unique_lock lock(mutex_);
    for (;;) {
        if (jobs_.empty()) {
            // Wakes waitUntilIdle(), whose callers wait for exactly this empty list.
            idle_.notify_all();
            if (stopping_)
                return;
            wake_.wait(lock, [this] { return stopping_ || !jobs_.empty(); });
            continue;
        }
        Clock::time_point next = Clock::time_point::max();
        for (const auto &job : jobs_)
            next = std::min(next, job->nextCopy);
        if (Clock::now() < next) {
            // A notification ends the wait early and the loop works out next again, so a nextCopy
            // moved forward by finish() is noticed.
            wake_.wait_until(lock, next);
            continue;
        }
        // A copy of the list, because jobs_ is changed inside the loop and the lock is released
        // there; the shared pointers keep each job alive.
        const auto due = jobs_;
        for (const auto &job : due) {
            const auto now = Clock::now();
            if (now < job->nextCopy)
                continue;
            if (job->renewedRate > 0) {
                // The new rate is taken only if nothing was copied and the source held no samples
                // past the offset at renewal. With offset 44, a size of 44 then adopts it; a size
                // of 1644 means samples at the old rate are waiting, so the old rate stays.
                if (job->copied == 0 && job->renewedAtSize <= job->source.offset) {
                    job->source.rate = job->renewedRate;
                    job->resampler = Resampler(job->renewedRate);
                }
                job->renewedRate = 0;
            }
            lock.unlock();
            copy(*job);
            lock.lock();
            // finishing is read again after the copy, since finish() may have set it meanwhile. A
            // failed target goes straight to close(), even in a running recording.
            if (!job->finishing && !job->target.failed()) {
                job->target.sync();
                job->nextCopy = Clock::now() + kCopyEvery;
            } else if (job->target.failed() || settle(*job, Clock::now())) {
                // Closing touches the disk and calls done, so the lock is released. The job is
                // erased only afterwards, so whoever waits for an empty list finds the file closed
                // and done returned.
                lock.unlock();
                close(*job);
                lock.lock();
                jobs_.erase(std::find(jobs_.begin(), jobs_.end(), job));
            } else {
                job->nextCopy = Clock::now() + kSettleStep;
            }
        }
    }
}

void RecordingWriter::copy(Job &job) {
    if (job.target.failed())
        return;
    const int in = ::open(job.source.path.c_str(), O_RDONLY | O_CLOEXEC);
    // A source that cannot be opened is no error; the next round tries again.
    if (in < 0)
        return;
    struct stat info {};
    const std::uint64_t size = ::fstat(in, &info) == 0 ? std::uint64_t(info.st_size) : 0;
    if (size < job.source.offset)
        job.source.offset = kSourceHeader; // the stream began the file again
    const int channels = std::clamp(job.source.channels, 1, 2);
    const std::size_t frameBytes = 2 * std::size_t(channels);
    std::vector<unsigned char> buffer(frameBytes * 8192);
    std::vector<std::int16_t> mono;
    std::vector<std::int16_t> converted;
    // Only whole frames are taken. With 10 bytes left in stereo (4 bytes a frame), 8 are read and
    // 2 wait until the rest of their frame arrives.
    while (job.source.offset + frameBytes <= size) {
        const std::size_t want =
            std::size_t(std::min<std::uint64_t>(size - job.source.offset, buffer.size()));
        const ssize_t got =
            ::pread(in, buffer.data(), want - want % frameBytes, off_t(job.source.offset));
        if (got <= 0)
            break;
        const std::size_t frames = std::size_t(got) / frameBytes;
        mono.clear();
        for (std::size_t i = 0; i < frames; ++i) {
            int sum = 0;
            for (int c = 0; c < channels; ++c) {
                const unsigned char *at = &buffer[i * frameBytes + 2 * std::size_t(c)];
                // Samples are little-endian: the bytes 0x34 0x12 give 0x1234. The channels are
                // summed as int, which cannot overflow, and averaged to mono, so 100 and 301
                // become 200.
                sum += std::int16_t(std::uint16_t(at[0] | at[1] << 8));
            }
            mono.push_back(static_cast<std::int16_t>(sum / channels));
        }
        converted.clear();
        job.resampler.push(mono, converted);
        // The offset moves only after a successful append, so it does not pass samples the target
        // refused.
        if (!job.target.append(converted))
            break;
        job.source.offset += frames * frameBytes;
        job.copied += frames * frameBytes;
    }
    ::close(in);
}

// Counts looks in a row at which the size stayed the same; growth starts the count again. lastSize
// begins at 0, so for a source with data the first look only notes its size. The deadline ends the
// wait even if the source keeps growing.
bool RecordingWriter::settle(Job &job, Clock::time_point now) {
    const std::uint64_t size = sizeOf(job.source.path);
    job.steady = size == job.lastSize ? job.steady + 1 : 0;
    job.lastSize = size;
    return job.steady >= kSteadySteps || now >= job.deadline;
}

void RecordingWriter::close(Job &job) {
    // The target is closed before error() is read and done is called, so the receiver of the path
    // finds a finished file.
    job.target.close();
    LogSink::get().info("record_stop: " + std::to_string(job.target.samplesAppended()) +
                        " samples from " + std::to_string(job.source.rate) + " Hz x" +
                        std::to_string(job.source.channels) + " appended to " + job.target.path());
    if (job.removeSource) {
        std::error_code ignored;
        std::filesystem::remove(job.source.path, ignored);
    }
    if (done_)
        done_(job.source.callId, job.target.error(), job.target.path());
}

} // namespace torvi
