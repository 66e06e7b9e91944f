// Runs the built skirmora-stats-cli in a child process, optionally under a file size
// limit or as an unprivileged user, and reports how it ended.
#pragma once

#include <sys/resource.h>

#include <filesystem>
#include <string>
#include <vector>

namespace sk::test {

struct CliLimits {
    rlim_t maxFileBytes = RLIM_INFINITY; // RLIMIT_FSIZE: a write past it fails ("Disk full")
    bool asNobody = false;               // drop to uid/gid 65534 first when running as root
};

struct CliOutcome {
    int status = -1;    // exit status; -1 when it did not exit normally
    int signal = 0;     // the signal that ended it, if any
    std::string output; // stdout and stderr together
};

CliOutcome RunCli(const std::filesystem::path& dir, const std::vector<std::string>& args, const CliLimits& limits = {});

} // namespace sk::test
