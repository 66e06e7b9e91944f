#include "store/crash_point.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>

namespace sk {
namespace {

struct CrashConfig {
    long crashAt = 0;
    bool trace = false;
    long passed = 0;
};

CrashConfig& Config() {
    static CrashConfig config = [] {
        CrashConfig c;
        if (const char* at = std::getenv("SKIRMORA_CRASH_AT")) c.crashAt = std::strtol(at, nullptr, 10);
        if (const char* tr = std::getenv("SKIRMORA_CRASH_TRACE")) c.trace = tr[0] == '1';
        return c;
    }();
    return config;
}

} // namespace

void CrashPoint(const char* name) {
    CrashConfig& c = Config();
    if (c.crashAt == 0 && !c.trace) return;
    ++c.passed;
    if (c.trace) std::fprintf(stderr, "crash-point %ld %s\n", c.passed, name);
    if (c.passed == c.crashAt) _exit(86);
}

} // namespace sk
