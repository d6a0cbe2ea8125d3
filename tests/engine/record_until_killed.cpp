// A program that records a call until it is killed, for the test of what a
// crash leaves behind. Run through with-peers.sh (it registers the test
// account).
//
//   record_until_killed URI WAV   calls URI, records to WAV, prints
//                                 "recording" once it does, then waits
//   record_until_killed --start   starts the engine and stops it again
#include "torvi_sip.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;

bool waitFor(int type, int id, int state, int seconds) {
    const auto until = Clock::now() + std::chrono::seconds(seconds);
    while (Clock::now() < until) {
        TorviEvent event{};
        while (torvi_poll_event(&event))
            if (event.type == type && event.id == id)
                if (event.state == state || type == TORVI_EVENT_REGISTRATION)
                    return event.state == state;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
}

const char *env(const char *name) {
    const char *value = std::getenv(name);
    return value ? value : "";
}

} // namespace

int main(int argc, char **argv) {
    if (torvi_init(4, "") != TORVI_RESULT_OK) {
        std::fprintf(stderr, "torvi_init failed\n");
        return 1;
    }
    if (argc == 2 && std::strcmp(argv[1], "--start") == 0) {
        torvi_shutdown();
        return 0;
    }
    if (argc != 3) {
        std::fprintf(stderr, "usage: record_until_killed URI WAV | --start\n");
        return 2;
    }
    const int account = torvi_account_add(env("TORVI_TEST_REGISTRAR"), env("TORVI_TEST_USER"),
                                          env("TORVI_TEST_PASSWORD"), "Kayit", "udp", 0);
    if (account < 0 ||
        !waitFor(TORVI_EVENT_REGISTRATION, account, TORVI_REGISTRATION_REGISTERED, 15)) {
        std::fprintf(stderr, "not registered\n");
        return 1;
    }
    const int call = torvi_make_call(account, argv[1]);
    if (call < 0 || !waitFor(TORVI_EVENT_CALL_STATE, call, TORVI_CALL_STATE_CONFIRMED, 15)) {
        std::fprintf(stderr, "the call did not connect\n");
        return 1;
    }
    const int started = torvi_record_start(call, argv[2]);
    if (started != TORVI_RESULT_OK) {
        std::fprintf(stderr, "torvi_record_start: %d\n", started);
        return 1;
    }
    std::printf("recording\n");
    std::fflush(stdout);
    for (;;)
        std::this_thread::sleep_for(std::chrono::seconds(1));
}
