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

// skirmora-stats-cli (or another program) running beside the test, with extra environment
// variables; its stdout and stderr go to a file that Wait() reads.
class CliProcess {
public:
    CliProcess(const std::filesystem::path& dir, const std::vector<std::string>& args,
               const std::vector<std::string>& env = {});
    // Runs `argv` in the folder `dir` (its current directory).
    static CliProcess Program(const std::filesystem::path& dir, const std::vector<std::string>& argv,
                              const std::vector<std::string>& env = {});
    CliProcess(CliProcess&& other) noexcept;
    CliProcess(const CliProcess&) = delete;
    CliProcess& operator=(const CliProcess&) = delete;
    ~CliProcess();

    void Signal(int sig) const;
    CliOutcome Wait();
    [[nodiscard]] pid_t Pid() const { return pid_; }

private:
    CliProcess() = default;
    void Start(const std::filesystem::path& cwd, const std::vector<std::string>& argv,
               const std::vector<std::string>& env);
    pid_t pid_ = -1;
    std::filesystem::path output_;
};

// Holds a command at a named step (SKIRMORA_HOLD_AT): Env() goes to the command, Reached()
// waits until it stands there, Release() lets it go on.
class HoldAt {
public:
    explicit HoldAt(std::string step);
    ~HoldAt();
    HoldAt(const HoldAt&) = delete;
    HoldAt& operator=(const HoldAt&) = delete;

    [[nodiscard]] std::vector<std::string> Env() const;
    // False when the command has not got there within `seconds`.
    [[nodiscard]] bool Reached(int seconds = 30) const;
    void Release() const;

private:
    std::string step_;
    std::filesystem::path file_;
};

} // namespace sk::test
