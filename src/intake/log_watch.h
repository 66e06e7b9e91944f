// Waiting for the game between two polls, without spinning.
//
// The recorder polls, then sleeps until something happens in the game directory (a file
// written and closed, created or renamed into it) or until a short time has passed,
// whichever comes first. The time limit covers file systems without change
// notification and logs that must settle before they count as finished.
#pragma once

#include <filesystem>

#include "store/stats_file.h"

namespace sk {

class LogWatch {
public:
    // Longest sleep between two polls when nothing is reported.
    static constexpr int kIdlePollMs = 200;

    explicit LogWatch(const std::filesystem::path& dir);

    // The descriptor that becomes readable when the directory changes; -1 when the
    // directory cannot be watched (polling on the time limit alone then).
    [[nodiscard]] int Fd() const { return fd_.Get(); }

    // Consumes the pending change reports.
    void Drain() const;

    // Sleeps until the directory changes, `otherFd` (if >= 0) becomes readable, or
    // `timeoutMs` passes. True when `otherFd` is readable.
    bool Wait(int timeoutMs, int otherFd = -1) const;

private:
    UniqueFd fd_;
};

} // namespace sk
