/*
 * Test hooks driven by environment variables read on first use: each CrashPoint call counts the
 * named points passed and may print that count and name to stderr, end the process with exit code
 * 86 at a chosen count, or pause once at a chosen name until a file is removed.
 */
#include "store/crash_point.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

namespace sk {
namespace {

struct CrashConfig {
    long crashAt = 0;
    bool trace = false;
    const char* holdAt = nullptr;
    const char* holdFile = nullptr;
    long passed = 0;
};

CrashConfig& Config() {
    static CrashConfig config = [] {
        CrashConfig c;
        if (const char* at = std::getenv("SKIRMORA_CRASH_AT")) c.crashAt = std::strtol(at, nullptr, 10);
        if (const char* tr = std::getenv("SKIRMORA_CRASH_TRACE")) c.trace = tr[0] == '1';
        c.holdAt = std::getenv("SKIRMORA_HOLD_AT");
        c.holdFile = std::getenv("SKIRMORA_HOLD_FILE");
        // A hold needs both variables; with only one set, neither is kept.
        if (!c.holdAt || !c.holdFile) c.holdAt = c.holdFile = nullptr;
        return c;
    }();
    return config;
}

// Announces the hold by creating the file, then waits for the test to remove it.
void Hold(const char* file) {
    // With O_EXCL, a file that already exists makes the open fail, and the wait still goes ahead.
    const int fd = ::open(file, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd >= 0) ::close(fd);
    const timespec pause{0, 2'000'000};
    while (::access(file, F_OK) == 0)
        ::nanosleep(&pause, nullptr);
}

} // namespace

void CrashPoint(const char* name) {
    CrashConfig& c = Config();
    // With nothing configured, a point returns before counting, so the count only runs when some
    // hook is set.
    if (c.crashAt == 0 && !c.trace && !c.holdAt) return;
    ++c.passed;
    if (c.trace) std::fprintf(stderr, "crash-point %ld %s\n", c.passed, name);
    // _exit runs no destructors and flushes no stdio buffers.
    if (c.passed == c.crashAt) _exit(86);
    if (c.holdAt && std::strcmp(c.holdAt, name) == 0) {
        c.holdAt = nullptr; // once per process
        Hold(c.holdFile);
    }
}

} // namespace sk
