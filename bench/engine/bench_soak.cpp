// The real engine over a long day of use, compressed: does its memory stay
// flat? Run through tests/engine/with-peers.sh with
// TORVI_TEST_REGISTRATION_EXPIRES set (kamailio then grants registrations
// that short, so the line refreshes its registration every few seconds).
//
// One cycle is one minute of use: a call out (sipp answers), held and
// resumed, hung up; a call in (sipp calls the line through kamailio),
// answered, held and resumed, hung up; and the line's registration refreshed
// about twice. A cycle takes `period` seconds of real time, so one hour of
// use is 60 cycles. After the first ten cycles (the caches and pools that
// fill once are full by then) the process's memory is sampled after every
// cycle, and the slope of a straight line through the samples is printed
// per hour of use against the target: under 100 kB an hour.
//
// Usage: bench_soak [minutes of use, default 40] [seconds per minute, default 6]
#include "bench_peers.h"

#include <dirent.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <malloc.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

extern char **environ;

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

constexpr int kWarmUpMinutes = 10;
constexpr double kTargetKbPerHour = 100;

bench::EngineApi api;
using bench::endPeer;
using bench::scenarioFile;
using bench::statusKb;

// What malloc has handed out and not had back, in kB: the heap as the
// engine and its libraries use it, without the pages malloc keeps cached.
long heapKb() {
    const struct mallinfo2 info = mallinfo2();
    return long((info.uordblks + info.hblkhd) / 1024);
}

int openFiles() {
    DIR *dir = opendir("/proc/self/fd");
    if (!dir)
        return -1;
    int count = 0;
    while (const dirent *entry = readdir(dir))
        if (entry->d_name[0] != '.')
            ++count;
    closedir(dir);
    return count - 1; // the directory being read
}

struct Sample {
    double minute;
    long rss, heap;
    int files;
};

// Slope of the least-squares line through (minute, value), per hour.
double slopePerHour(const std::vector<Sample> &samples, long Sample::*field) {
    const double n = double(samples.size());
    if (n < 2)
        return 0;
    double sx = 0, sy = 0, sxx = 0, sxy = 0;
    for (const Sample &s : samples) {
        const double y = double(s.*field);
        sx += s.minute;
        sy += y;
        sxx += s.minute * s.minute;
        sxy += s.minute * y;
    }
    const double d = n * sxx - sx * sx;
    return d == 0 ? 0 : 60.0 * (n * sxy - sx * sy) / d;
}

// The events of the current step; cleared as each step begins, so that the
// benchmark's own memory stays the same from cycle to cycle.
std::vector<TorviEvent> seen;

bool waitFor(const std::function<bool(const TorviEvent &)> &match, std::chrono::milliseconds ms) {
    const auto until = Clock::now() + ms;
    for (;;) {
        TorviEvent event{};
        while (api.torvi_poll_event(&event))
            seen.push_back(event);
        for (const TorviEvent &e : seen)
            if (match(e))
                return true;
        if (Clock::now() > until)
            return false;
        std::this_thread::sleep_for(10ms);
    }
}

bool waitState(int call, int state, std::chrono::milliseconds ms = 5000ms) {
    return waitFor(
        [&](const TorviEvent &e) {
            return e.type == TORVI_EVENT_CALL_STATE && e.id == call && e.state == state;
        },
        ms);
}

bool waitHold(int call, int held) {
    return waitFor(
        [&](const TorviEvent &e) {
            return e.type == TORVI_EVENT_HOLD && e.id == call && e.state == held && e.code == 0;
        },
        5000ms);
}

pid_t startSipp(const std::string &scenario, int port, const std::vector<std::string> &extra) {
    std::vector<std::string> args{"-m", "1", "-timeout", "20s"};
    args.insert(args.end(), extra.begin(), extra.end());
    return bench::spawnSipp(scenario, port, args);
}

// Holds and resumes a connected call, then hangs it up; false at the
// first step that did not happen.
bool holdResumeHangUp(int call, const char *&failed) {
    std::this_thread::sleep_for(500ms);
    seen.clear();
    if (api.torvi_set_hold(call, 1) != 0 || !waitHold(call, 1)) {
        failed = "hold";
        return false;
    }
    std::this_thread::sleep_for(300ms);
    seen.clear();
    if (api.torvi_set_hold(call, 0) != 0 || !waitHold(call, 0)) {
        failed = "resume";
        return false;
    }
    std::this_thread::sleep_for(300ms);
    seen.clear();
    if (api.torvi_hangup(call) != 0 || !waitState(call, TORVI_CALL_STATE_DISCONNECTED)) {
        failed = "hang-up";
        return false;
    }
    return true;
}

struct Peers {
    std::string callee, caller;
    std::string user, registrar;
    int portBase = 0;
    int turn = 0;
    // Ports of their own for each peer, several apart, so that a late
    // retransmission for one peer never reaches the next.
    int nextPort() { return portBase + 4 * (turn++ % 20); }
};

bool callOut(int account, Peers &peers, const char *&failed) {
    const int port = peers.nextPort();
    const pid_t callee = startSipp(peers.callee, port, {});
    std::this_thread::sleep_for(300ms); // the socket is bound
    const std::string target = "sip:soak@127.0.0.1:" + std::to_string(port);
    seen.clear();
    const int call = api.torvi_make_call(account, target.c_str());
    bool ok = call >= 0 && waitState(call, TORVI_CALL_STATE_CONFIRMED);
    if (!ok) {
        failed = "outgoing call";
        if (call >= 0) {
            api.torvi_hangup(call);
            waitState(call, TORVI_CALL_STATE_DISCONNECTED);
        }
    } else {
        ok = holdResumeHangUp(call, failed);
    }
    endPeer(callee, 30);
    return ok;
}

// Now and then (about once in ten minutes of use) an incoming call does not
// reach the line; probably the 3 s registration lapsing just before its
// refresh, kamailio counting lifetimes in whole seconds. Such a call is
// placed once more; what still fails counts as a failed cycle.
int incomingRetries = 0;

bool callIn(Peers &peers, const char *&failed) {
    int call = -1;
    pid_t caller = -1;
    bool rang = false;
    for (int attempt = 0; attempt < 2 && !rang; ++attempt) {
        if (attempt > 0) {
            ++incomingRetries;
            endPeer(caller, 30);
        }
        seen.clear();
        caller = startSipp(peers.caller, peers.nextPort(), {"-s", peers.user, peers.registrar});
        rang = waitFor(
            [&](const TorviEvent &e) {
                if (e.type != TORVI_EVENT_INCOMING_CALL)
                    return false;
                call = e.id;
                return true;
            },
            2500ms);
    }
    bool ok = rang && api.torvi_answer(call) == 0 && waitState(call, TORVI_CALL_STATE_CONFIRMED);
    if (!ok) {
        failed = rang ? "answer of the incoming call" : "incoming call";
        if (call >= 0) {
            api.torvi_hangup(call);
            waitState(call, TORVI_CALL_STATE_DISCONNECTED);
        }
    } else {
        ok = holdResumeHangUp(call, failed);
    }
    endPeer(caller, 30);
    return ok;
}

// REGISTER requests kamailio accepted, from its log.
int registrations() {
    const char *logs = std::getenv("TORVI_TEST_PEER_LOGS");
    std::ifstream log(std::string(logs ? logs : "/nonexistent") + "/kamailio.log");
    std::string line;
    int count = 0;
    while (std::getline(log, line))
        if (line.find("REGISTER saved") != std::string::npos)
            ++count;
    return count;
}

} // namespace

int main(int argc, char **argv) {
    const int minutes =
        argc > 1 ? std::clamp(std::atoi(argv[1]), kWarmUpMinutes + 2, 100000) : kWarmUpMinutes + 30;
    const int period = argc > 2 ? std::clamp(std::atoi(argv[2]), 4, 60) : 6;
    const char *registrar = std::getenv("TORVI_TEST_REGISTRAR");
    const char *base = std::getenv("TORVI_TEST_PORT_BASE");
    const char *expires = std::getenv("TORVI_TEST_REGISTRATION_EXPIRES");
    if (!registrar || !base) {
        std::fprintf(stderr, "run through tests/engine/with-peers.sh\n");
        return 2;
    }
    Peers peers;
    peers.user = std::getenv("TORVI_TEST_USER");
    peers.registrar = registrar;
    peers.portBase = std::atoi(base);
    peers.callee = scenarioFile(SIPP_DIR "/uas_answer.xml", {{"@LATE_BYE_WAIT_MS@", "200"}});
    peers.caller = scenarioFile(BENCH_DIR "/uac_soak.xml", {});
    if (peers.callee.empty() || peers.caller.empty() || !api.load())
        return 1;
    if (api.torvi_init(4, "") != 0) {
        std::fprintf(stderr, "torvi_init failed\n");
        return 1;
    }
    std::printf("engine soak: %d minutes of use, one minute = %d s (a call out and a call in, "
                "each held and resumed; registration granted for %s s), %s\n",
                minutes, period, expires ? expires : "kamailio's default", api.torvi_version());
    std::fflush(stdout);
    const int account = api.torvi_account_add(registrar, peers.user.c_str(),
                                              std::getenv("TORVI_TEST_PASSWORD"), "Soak", "udp", 0);
    if (account < 0 || !waitFor(
                           [&](const TorviEvent &e) {
                               return e.type == TORVI_EVENT_REGISTRATION && e.id == account &&
                                      e.state == TORVI_REGISTRATION_REGISTERED;
                           },
                           10000ms)) {
        std::fprintf(stderr, "registration failed\n");
        api.torvi_shutdown();
        return 1;
    }

    std::vector<Sample> samples;
    samples.reserve(std::size_t(minutes));
    int failures = 0;
    const char *lastFailure = "";
    const Sample start{0, statusKb("VmRSS:"), heapKb(), openFiles()};
    const int registrationsBefore = registrations();
    for (int minute = 1; minute <= minutes; ++minute) {
        const auto until = Clock::now() + std::chrono::seconds(period);
        const char *failed = nullptr;
        if (!callOut(account, peers, failed) || !callIn(peers, failed)) {
            if (++failures <= 10)
                std::printf("  minute %4d: the %s did not happen\n", minute, failed);
            lastFailure = failed;
        }
        seen.clear();
        std::this_thread::sleep_until(until);
        const Sample now{double(minute), statusKb("VmRSS:"), heapKb(), openFiles()};
        if (minute >= kWarmUpMinutes)
            samples.push_back(now);
        if (minute % 10 == 0 || minute == minutes) {
            std::printf("  minute %4d: RSS %7.1f MB, heap in use %7.1f MB, open files %d\n", minute,
                        double(now.rss) / 1024, double(now.heap) / 1024, now.files);
            std::fflush(stdout);
        }
    }
    const int refreshed = registrations() - registrationsBefore;
    api.torvi_shutdown();
    unlink(peers.callee.c_str());
    unlink(peers.caller.c_str());

    const Sample &first = samples.front(), &last = samples.back();
    const double hours = (last.minute - first.minute) / 60.0;
    std::printf("after %d minutes of use (%.2f hours measured after the first %d minutes):\n",
                minutes, hours, kWarmUpMinutes);
    std::printf("  RSS:          %7.1f MB at the start, %7.1f MB at minute %d, %7.1f MB at the "
                "end\n",
                double(start.rss) / 1024, double(first.rss) / 1024, kWarmUpMinutes,
                double(last.rss) / 1024);
    std::printf("  open files:   %d at the start, %d at minute %d, %d at the end (%+.1f per "
                "hour)\n",
                start.files, first.files, kWarmUpMinutes, last.files,
                hours > 0 ? double(last.files - first.files) / hours : 0.0);
    std::printf("  registrations refreshed: %d (%.1f per minute of use), incoming calls placed "
                "again: %d, failed cycles: %d%s%s\n",
                refreshed, double(refreshed) / minutes, incomingRetries, failures,
                failures ? ", last: " : "", lastFailure);
    std::printf("RSS growth per hour of use:  %8.1f kB (target < %.0f)\n",
                slopePerHour(samples, &Sample::rss), kTargetKbPerHour);
    std::printf("heap growth per hour of use: %8.1f kB (target < %.0f)\n",
                slopePerHour(samples, &Sample::heap), kTargetKbPerHour);
    return failures > minutes / 10 ? 1 : 0;
}
