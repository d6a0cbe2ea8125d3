#pragma once
// A table of named cases for the Windows test programs, which run under Wine
// without Qt. Each case returns an empty text when it holds, otherwise what
// was seen; the run prints one line per case and closes with
// "N passed, N failed". The exit code is 0 only when every case passed.

#include <cstdio>
#include <initializer_list>
#include <string>

namespace windows_cases {

struct Case {
    const char *name;
    std::string (*check)();
};

inline int runCases(const char *program, std::initializer_list<Case> cases) {
    int passed = 0;
    int failed = 0;
    for (const Case &c : cases) {
        const std::string problem = c.check();
        if (problem.empty()) {
            ++passed;
            std::printf("PASS   %s: %s\n", program, c.name);
        } else {
            ++failed;
            std::printf("FAIL!  %s: %s: %s\n", program, c.name, problem.c_str());
        }
    }
    std::printf("%d passed, %d failed\n", passed, failed);
    std::fflush(stdout);
    return failed == 0 && passed > 0 ? 0 : 1;
}

} // namespace windows_cases
