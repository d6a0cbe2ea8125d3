// Figures of the real engine, run through tests/engine/with-peers.sh (a
// private PulseAudio, kamailio): memory idle and during a call, processor
// time of a call with PCMA and with opus (sipp echoes the RTP back, so the
// engine encodes and decodes a full stream), how soon an incoming call is
// reported while the engine idles compared with while it is busy,
// torvi_init and torvi_shutdown times, the slowest export seen here and in
// the integration run, and the slowest one given over-long input (domains,
// names and targets of 16,000 and 70,000 characters).
//
// Usage: bench_engine [seconds per measurement, default 10] [latency file]
#include "bench_peers.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

// POSIX leaves it to the program to declare environ. posix_spawnp gets it below, so sipp runs with
// the environment of this process.
extern char **environ;

namespace {

using Clock = std::chrono::steady_clock;

bench::EngineApi api;
using bench::endPeer;
using bench::statusKb;

// The slowest call that went through ABI and its text, gathered over the whole run by timed and
// printed at the end of main. Calls made straight through api, such as torvi_init and
// torvi_record_stop, do not count here.
double slowestMs = 0;
std::string slowestName;

// Runs f, passes its result on and remembers the call if it beat the slowest so far; of equal
// times the first stays. f must return a value, because a void result could not be stored.
template <class F> auto timed(const char *name, F f) {
    const auto start = Clock::now();
    auto result = f();
    const double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    if (ms > slowestMs) {
        slowestMs = ms;
        slowestName = name;
    }
    return result;
}
// The source text of the call becomes its name in the report, such as "api.torvi_hangup(call)".
// The lambda captures by reference and runs at once, so locals and output arguments work as in a
// plain call.
#define ABI(call) timed(#call, [&] { return call; })

long rssKb() {
    return statusKb();
}

// User plus system time of all threads in this process. RUSAGE_SELF leaves out child processes, so
// the sipp peers do not add to the engine's figures.
double cpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// Share of one core used by this process over the next seconds.
double cpuShare(int seconds) {
    // Divides by the measured wall time, since sleep_for may run over. For example, 0.5 s of
    // processor time in 10 s gives 5.0; several busy threads can push the result above 100. No
    // events are polled meanwhile.
    const double cpu0 = cpuSeconds();
    const auto t0 = Clock::now();
    std::this_thread::sleep_for(std::chrono::seconds(seconds));
    const double wall = std::chrono::duration<double>(Clock::now() - t0).count();
    return 100.0 * (cpuSeconds() - cpu0) / wall;
}

// Every event that waitState has taken from the queue, kept from one call to the next. A state
// that arrives while another one is awaited is therefore still found by a later wait.
// waitRegistered and idleWatching do not add the events they take.
std::vector<TorviEvent> drained;
// Each round empties the queue, searches everything drained so far and then sleeps for 20 ms, so a
// state can be noticed about that much late. False means that ms ran out first. Callers wait for
// state 5 after making a call and for state 6 after hanging up.
bool waitState(int call, int state, int ms) {
    const auto until = Clock::now() + std::chrono::milliseconds(ms);
    while (Clock::now() < until) {
        TorviEvent event{};
        while (ABI(api.torvi_poll_event(&event)))
            drained.push_back(event);
        for (const auto &e : drained)
            if (e.type == 2 && e.id == call && e.state == state)
                return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
}

// The first registration event of this account decides: state 1 gives true, any other state gives
// false at once without waiting for a retry. Events of other kinds or accounts are dropped.
// Without a matching event it gives up after ten seconds.
bool waitRegistered(int account) {
    const auto until = Clock::now() + std::chrono::seconds(10);
    while (Clock::now() < until) {
        TorviEvent event{};
        while (ABI(api.torvi_poll_event(&event)))
            if (event.type == 1 && event.id == account)
                return event.state == 1;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
}

// One sipp run of a scenario with its @NAME@ placeholders filled in; its
// process id. settleMs: how long it is given to start listening.
pid_t startSipp(const std::string &file, const bench::Fill &fill, int port,
                const std::vector<std::string> &extra, int settleMs = 400) {
    const std::string path = bench::scenarioFile(file, fill);
    if (path.empty())
        return -1;
    const pid_t pid = bench::spawnSipp(path, port, extra);
    if (settleMs == 0) {
        // Not waited for: the file goes once sipp has surely read it.
        std::thread([path] {
            std::this_thread::sleep_for(std::chrono::seconds(2));
            unlink(path.c_str());
        }).detach();
        return pid;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(settleMs));
    unlink(path.c_str());
    return pid;
}

// sipp answering with one codec and echoing the RTP; returns its process id.
pid_t startEchoPeer(int port, const std::string &pt, const std::string &codec) {
    // With "-m 1" sipp quits after one call, so each measurement needs a peer of its own. The
    // timeout ends a peer that outlives its measurement.
    return startSipp(BENCH_DIR "/uas_echo.xml", {{"@PT@", pt}, {"@CODEC@", codec}}, port,
                     {"-rtp_echo", "-m", "1", "-timeout", "120s"});
}

// Gives the codec whose id matches exactly priority 250 and each other listed one 0. The id
// includes clock rate and channels, as in "PCMA/8000/1". It is called before the call is made, so
// that the call is set up with this choice.
void enableOnly(const char *id) {
    TorviCodec codecs[64]{};
    const int count = ABI(api.torvi_enum_codecs(codecs, 64));
    for (int i = 0; i < count; ++i)
        ABI(api.torvi_set_codec_priority(codecs[i].id,
                                         std::strcmp(codecs[i].id, id) == 0 ? 250 : 0));
}

// The -1 values stay when the call did not connect, and main prints them unchanged.
struct CallFigures {
    double cpu = -1;
    long rss = -1;
};

// Sets the codec and starts the peer before calling, as the peer must already listen when the call
// goes out. codecId names the codec for the engine, while pt and rtpmap describe the same one to
// sipp, so the three must agree. Both branches go on to endPeer.
CallFigures measureCall(int account, int port, const char *codecId, const std::string &pt,
                        const std::string &rtpmap, int seconds) {
    CallFigures figures;
    enableOnly(codecId);
    const pid_t peer = startEchoPeer(port, pt, rtpmap);
    const std::string target = "sip:bench@127.0.0.1:" + std::to_string(port);
    const int call = ABI(api.torvi_make_call(account, target.c_str()));
    if (call >= 0 && waitState(call, 5, 10000)) {
        // Lets the work of setting up the call die down, so that the share covers the running
        // audio only.
        std::this_thread::sleep_for(std::chrono::seconds(1));
        figures.cpu = cpuShare(seconds);
        figures.rss = rssKb();
        ABI(api.torvi_hangup(call));
        // The result is not needed, as the figures are already taken; the wait lets the hang-up
        // finish before the peer is ended and the next call starts.
        waitState(call, 6, 5000);
    } else {
        std::printf("  call with %s did not connect\n", codecId);
    }
    endPeer(peer);
    return figures;
}

// From starting a caller (sipp, through kamailio) to the engine's
// incoming-call event; the call is then declined. busy: the engine has just
// been asked something, so it runs on its 20 ms cadence; otherwise it has
// idled for seconds. The two differ by what idling costs an incoming call
// (sipp's own start is in both). -1 when no call came.
double ringDelay(int port, bool busy) {
    if (busy) {
        TorviCodec codecs[64]{};
        ABI(api.torvi_enum_codecs(codecs, 64));
    } else {
        std::this_thread::sleep_for(std::chrono::seconds(5));
    }
    const auto t0 = Clock::now();
    const pid_t caller =
        startSipp(SIPP_DIR "/uac_invite.xml",
                  {{"@FROM@", "\"Ayşe Yılmaz\" <sip:2002@[local_ip]:[local_port]>"}}, port,
                  {"-s", std::getenv("TORVI_TEST_USER"), std::getenv("TORVI_TEST_REGISTRAR"), "-m",
                   "1", "-timeout", "20s"},
                  0);
    double ms = -1;
    const auto until = t0 + std::chrono::seconds(5);
    while (ms < 0 && Clock::now() < until) {
        TorviEvent event{};
        while (api.torvi_poll_event(&event)) {
            if (event.type == TORVI_EVENT_INCOMING_CALL) {
                ms = std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
                ABI(api.torvi_hangup(event.id));
            }
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    endPeer(caller);
    return ms;
}

double medianOf(std::vector<double> values) {
    if (values.empty())
        return -1;
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

struct StopFigures {
    double median = -1;
    double worst = -1;
    int count = 0;
};

// How long the caller of torvi_record_stop waits (the program calls it on
// its UI thread): recordings of 1.5 s during a PCMA call, stopped in turn.
StopFigures measureRecordStops(int account, int port, int rounds) {
    StopFigures figures;
    enableOnly("PCMA/8000/1");
    const pid_t peer = startEchoPeer(port, "8", "PCMA/8000");
    const std::string target = "sip:bench@127.0.0.1:" + std::to_string(port);
    const int call = ABI(api.torvi_make_call(account, target.c_str()));
    char folder[] = "/tmp/torvi-bench-rec-XXXXXX";
    std::vector<double> stops;
    // The conditions are tested in order, so the folder is created only once the call is up, and
    // the branch that removes it runs only if it exists.
    if (call >= 0 && waitState(call, 5, 10000) && mkdtemp(folder)) {
        // A round takes about 2.2 s, so the ten rounds main asks for need some 22 s, well within
        // the peer's 120 s timeout.
        for (int i = 0; i < rounds; ++i) {
            const std::string wav = std::string(folder) + "/" + std::to_string(i) + ".wav";
            if (api.torvi_record_start(call, wav.c_str()) != 0)
                break;
            std::this_thread::sleep_for(std::chrono::milliseconds(1500));
            // Timed by hand, because every round's time is needed for the median while timed keeps
            // only the slowest.
            const auto t0 = Clock::now();
            api.torvi_record_stop();
            stops.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
            std::this_thread::sleep_for(std::chrono::milliseconds(700));
            unlink(wav.c_str());
        }
        // rmdir removes only an empty folder, which is why each round deletes its own recording
        // first.
        rmdir(folder);
        ABI(api.torvi_hangup(call));
        waitState(call, 6, 5000);
    } else {
        std::printf("  the recorded call did not connect\n");
    }
    endPeer(peer);
    if (!stops.empty()) {
        // For an even count the median is the upper of the two middle values: of ten stops, the
        // sixth smallest. count can be below rounds when a recording failed to start, and without
        // any stop the -1 values remain.
        std::sort(stops.begin(), stops.end());
        figures.median = stops[stops.size() / 2];
        figures.worst = stops.back();
        figures.count = int(stops.size());
    }
    return figures;
}

// Idle with what a desk phone keeps up besides: two more lines whose servers
// (sipp) keep their voicemail subscriptions, one of them also serving five
// watched colleagues' dialog subscriptions. -1 when they could not be set up.
double idleWatching(int port, int seconds) {
    if (!api.torvi_watch_line)
        return -1;
    const std::vector<std::pair<std::string, std::string>> mwi{
        {"@GAP_MS@", "200"},
        {"@MESSAGE_ACCOUNT@", "sip:*97@127.0.0.1"},
        {"@NEW@", "1"},
        {"@OLD@", "2"},
        {"@NEW_URGENT@", "0"},
        {"@OLD_URGENT@", "0"},
        {"@UNSUBSCRIBE_WAIT_MS@", "600000"}};
    // "-m" is the number of SIP calls after which sipp quits. The second server takes five more
    // than this one, matching the five numbers watched below.
    const pid_t voicemail =
        startSipp(SIPP_DIR "/uas_mwi_server.xml", mwi, port, {"-m", "2", "-timeout", "600s"});
    const pid_t colleagues = startSipp(SIPP_DIR "/uas_dialog_server.xml",
                                       {{"@GAP_MS@", "200"},
                                        {"@CALLER@", "sip:5555@127.0.0.1"},
                                        {"@UNSUBSCRIBE_WAIT_MS@", "600000"}},
                                       port + 4, {"-m", "7", "-timeout", "600s"});
    const std::string first = "127.0.0.1:" + std::to_string(port);
    const std::string second = "127.0.0.1:" + std::to_string(port + 4);
    const int lineA = ABI(api.torvi_account_add(first.c_str(), "2001", "x", "", "udp", 0));
    // This line belongs to the second server, the one with the dialog scenario, so the watched
    // numbers must be added to lineB and not to lineA.
    const int lineB = ABI(api.torvi_account_add(second.c_str(), "2002", "x", "", "udp", 0));
    double cpu = -1;
    bool registeredA = false, registeredB = false;
    // The two registrations may arrive in either order, so each sets its own flag and a flag once
    // set stays set. The loop ends when both are there or after ten seconds.
    for (const auto until = Clock::now() + std::chrono::seconds(10);
         Clock::now() < until && !(registeredA && registeredB);) {
        TorviEvent event{};
        while (ABI(api.torvi_poll_event(&event))) {
            if (event.type == TORVI_EVENT_REGISTRATION && event.state == 1) {
                registeredA = registeredA || event.id == lineA;
                registeredB = registeredB || event.id == lineB;
            }
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    if (voicemail > 0 && colleagues > 0 && registeredA && registeredB) {
        for (const char *number : {"3001", "3002", "3003", "3004", "3005"})
            ABI(api.torvi_watch_line(lineB, number));
        // The subscriptions are taken out and their first NOTIFYs are over.
        std::this_thread::sleep_for(std::chrono::seconds(3));
        cpu = cpuShare(seconds);
    }
    kill(voicemail, SIGTERM);
    kill(colleagues, SIGTERM);
    endPeer(voicemail);
    endPeer(colleagues);
    return cpu;
}

} // namespace

int main(int argc, char **argv) {
    const int seconds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 10;
    const char *registrar = std::getenv("TORVI_TEST_REGISTRAR");
    const char *base = std::getenv("TORVI_TEST_PORT_BASE");
    if (!registrar || !base) {
        std::fprintf(stderr, "run through tests/engine/with-peers.sh\n");
        return 2;
    }
    const int port = std::atoi(base);

    const long rssBefore = rssKb();
    const long anonBefore = statusKb("RssAnon:");
    if (!api.load())
        return 1;
    const long rssLoaded = rssKb();
    std::printf("engine benchmark (%d s per measurement), %s\n", seconds, api.torvi_version());
    auto t0 = Clock::now();
    if (api.torvi_init(4, "") != 0) {
        std::fprintf(stderr, "torvi_init failed\n");
        return 1;
    }
    const double initMs = std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
    const int account =
        ABI(api.torvi_account_add(registrar, std::getenv("TORVI_TEST_USER"),
                                  std::getenv("TORVI_TEST_PASSWORD"), "Bench", "udp", 0));
    if (account < 0 || !waitRegistered(account)) {
        std::fprintf(stderr, "registration failed\n");
        api.torvi_shutdown();
        return 1;
    }
    // Over-long input must be refused within a frame: a stored line with a
    // 70,000-character domain once held the window in torvi_account_add.
    double hostileWorstMs = 0;
    std::string hostileWorst;
    {
        const double before = slowestMs;
        const std::string beforeName = slowestName;
        slowestMs = 0;
        const std::string huge(70000, 'd'), long16k(16000, 'd');
        ABI(api.torvi_account_add(huge.c_str(), "1001", "x", "", "udp", 0));
        ABI(api.torvi_account_add(long16k.c_str(), "1001", "x", "", "udp", 0));
        ABI(api.torvi_account_add("127.0.0.1", huge.c_str(), huge.c_str(), huge.c_str(), "udp", 0));
        ABI(api.torvi_make_call(account, huge.c_str()));
        if (api.torvi_watch_line)
            ABI(api.torvi_watch_line(account, huge.c_str()));
        hostileWorstMs = slowestMs;
        hostileWorst = slowestName;
        if (before > slowestMs) {
            slowestMs = before;
            slowestName = beforeName;
        }
    }
    std::this_thread::sleep_for(std::chrono::seconds(2));
    const double idleCpu = cpuShare(seconds);
    const long rssIdle = rssKb();
    const long anonIdle = statusKb("RssAnon:");

    const double watchingCpu = idleWatching(port + 10, seconds);

    std::vector<double> ringIdle, ringBusy;
    for (int i = 0; i < 3; ++i) {
        ringIdle.push_back(ringDelay(port + 20 + 4 * i, false));
        ringBusy.push_back(ringDelay(port + 40 + 4 * i, true));
    }

    const CallFigures pcma = measureCall(account, port, "PCMA/8000/1", "8", "PCMA/8000", seconds);
    const CallFigures opus =
        measureCall(account, port + 1, "opus/48000/2", "96", "opus/48000/2", seconds);
    const StopFigures stops = measureRecordStops(account, port + 2, 10);

    t0 = Clock::now();
    api.torvi_shutdown();
    const double shutdownMs = std::chrono::duration<double, std::milli>(Clock::now() - t0).count();

    std::printf("torvi_init:                    %8.1f ms\n", initMs);
    std::printf("torvi_shutdown (registered):   %8.1f ms\n", shutdownMs);
    std::printf("RSS before loading the engine: %8.1f MB\n", double(rssBefore) / 1024);
    std::printf("RSS with the engine loaded:    %8.1f MB (before torvi_init)\n",
                double(rssLoaded) / 1024);
    std::printf("RSS idle, registered:          %8.1f MB (engine alone: %.1f MB; target < 40)\n",
                double(rssIdle) / 1024, double(rssIdle - rssBefore) / 1024);
    std::printf("  of which own memory (RssAnon): %6.1f MB\n",
                double(anonIdle - anonBefore) / 1024);
    std::printf("RSS during a PCMA call:        %8.1f MB\n", double(pcma.rss) / 1024);
    std::printf("RSS during an opus call:       %8.1f MB\n", double(opus.rss) / 1024);
    std::printf("CPU idle, registered:          %8.2f %% of one core\n", idleCpu);
    if (watchingCpu >= 0)
        std::printf("CPU idle, voicemail on 2 more lines, 5 watched: %5.2f %% of one core (target: "
                    "no measurable change from the line above)\n",
                    watchingCpu);
    else
        std::printf("CPU idle with voicemail and watched lines: not measured (servers missing)\n");
    std::printf("incoming call, caller start to event: idle %.0f ms, busy %.0f ms (medians of "
                "3; target: idle within 20 ms of busy)\n",
                medianOf(ringIdle), medianOf(ringBusy));
    std::printf("CPU during a PCMA call:        %8.2f %% of one core (target < 5)\n", pcma.cpu);
    std::printf("CPU during an opus call:       %8.2f %% of one core\n", opus.cpu);
    std::printf("torvi_record_stop, caller waits: median %.2f ms, worst %.2f ms of %d "
                "(target < 16)\n",
                stops.median, stops.worst, stops.count);
    std::printf("slowest export here:           %8.2f ms (%s)\n", slowestMs, slowestName.c_str());
    std::printf("worst export, over-long input: %8.2f ms (%s; target < 16, one frame)\n",
                hostileWorstMs, hostileWorst.c_str());
    if (argc > 2) {
        std::ifstream latency(argv[2]);
        std::string line;
        if (std::getline(latency, line))
            std::printf("slowest export, integration:   %s ms (target < 20)\n", line.c_str());
        else
            std::printf("slowest export, integration:   not measured (run ctest first)\n");
    }
    return 0;
}
