// What the engine benchmarks share: the engine opened as the program opens
// it (so that the memory it brings, its libraries included, shows in the
// figures), the process's memory, and sipp runs of the engine tests'
// scenarios with their @NAME@ placeholders filled in.
#pragma once

#include "torvi_sip.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

extern char **environ;

namespace bench {

struct EngineApi {
#define TORVI_FN(name) decltype(&::name) name = nullptr;
    TORVI_FN(torvi_init)
    TORVI_FN(torvi_shutdown)
    TORVI_FN(torvi_version)
    TORVI_FN(torvi_account_add)
    TORVI_FN(torvi_make_call)
    TORVI_FN(torvi_answer)
    TORVI_FN(torvi_hangup)
    TORVI_FN(torvi_set_hold)
    TORVI_FN(torvi_poll_event)
    TORVI_FN(torvi_enum_codecs)
    TORVI_FN(torvi_set_codec_priority)
    TORVI_FN(torvi_record_start)
    TORVI_FN(torvi_record_stop)
    TORVI_FN(torvi_watch_line)
#undef TORVI_FN
    // false (with the loader's word on the error output) when the library
    // or one of its functions is missing.
    bool load() {
        void *lib = dlopen("libtorvi_sip.so", RTLD_NOW | RTLD_LOCAL);
        if (!lib) {
            std::fprintf(stderr, "%s\n", dlerror());
            return false;
        }
        bool all = true;
#define TORVI_LOAD(name)                                                                           \
    name = reinterpret_cast<decltype(name)>(dlsym(lib, #name));                                    \
    all = all && name;
        TORVI_LOAD(torvi_init)
        TORVI_LOAD(torvi_shutdown)
        TORVI_LOAD(torvi_version)
        TORVI_LOAD(torvi_account_add)
        TORVI_LOAD(torvi_make_call)
        TORVI_LOAD(torvi_answer)
        TORVI_LOAD(torvi_hangup)
        TORVI_LOAD(torvi_set_hold)
        TORVI_LOAD(torvi_poll_event)
        TORVI_LOAD(torvi_enum_codecs)
        TORVI_LOAD(torvi_set_codec_priority)
        TORVI_LOAD(torvi_record_start)
        TORVI_LOAD(torvi_record_stop)
        TORVI_LOAD(torvi_watch_line)
#undef TORVI_LOAD
        return all;
    }
};

// A field of /proc/self/status in kB: VmRSS (everything resident, shared
// library pages included) or RssAnon (the process's own memory).
inline long statusKb(const char *field = "VmRSS:") {
    std::ifstream status("/proc/self/status");
    std::string line;
    const std::size_t length = std::strlen(field);
    while (std::getline(status, line))
        if (line.compare(0, length, field) == 0)
            return std::strtol(line.c_str() + length, nullptr, 10);
    return -1;
}

using Fill = std::vector<std::pair<std::string, std::string>>;

// A scenario file with its placeholders filled in, written to a new file in
// /tmp; its path, or an empty text when it could not be written.
inline std::string scenarioFile(const std::string &from, const Fill &fill) {
    std::ifstream in(from);
    std::stringstream text;
    text << in.rdbuf();
    std::string scenario = text.str();
    for (const auto &[key, value] : fill)
        for (auto at = scenario.find(key); at != std::string::npos; at = scenario.find(key))
            scenario.replace(at, key.size(), value);
    char path[] = "/tmp/torvi-bench-XXXXXX.xml";
    const int fd = mkstemps(path, 4);
    if (fd < 0)
        return {};
    const bool written = write(fd, scenario.data(), scenario.size()) == ssize_t(scenario.size());
    close(fd);
    return written ? path : std::string();
}

// sipp on the scenario file, on 127.0.0.1:port with its media 1000 above,
// reading nothing and printing nothing; its process id, or -1.
inline pid_t spawnSipp(const std::string &scenario, int port,
                       const std::vector<std::string> &extra) {
    const std::string p = std::to_string(port), mp = std::to_string(port + 1000);
    std::vector<std::string> args{"sipp", "-sf", scenario,    "-i",  "127.0.0.1", "-p",
                                  p,      "-mi", "127.0.0.1", "-mp", mp,          "-nostdin"};
    args.insert(args.end(), extra.begin(), extra.end());
    std::vector<char *> argv;
    for (auto &a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = -1;
    if (posix_spawnp(&pid, "sipp", &actions, nullptr, argv.data(), environ) != 0)
        pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    return pid;
}

// Waits up to tenths of a second for a peer to end, then ends it.
inline void endPeer(pid_t pid, int tenths = 50) {
    if (pid <= 0)
        return;
    for (int i = 0; i < tenths; ++i) {
        if (waitpid(pid, nullptr, WNOHANG) == pid)
            return;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    kill(pid, SIGTERM);
    waitpid(pid, nullptr, 0);
}

} // namespace bench
