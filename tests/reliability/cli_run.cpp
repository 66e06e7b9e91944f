/*
 * Starts the command-line program from tests. RunCli runs it to completion, and CliProcess runs it
 * in the background. RunCli collects stdout and stderr through a pipe while the child runs, and
 * CliProcess sends them to a temporary file that is read only in Wait. HoldAt hands the program
 * two environment variables naming a step and a file. Reached polls for that file to appear, and
 * Release deletes it. A child that fails before or at exec exits with its own code from 120 to
 * 123, so a failed set-up can be told apart.
 */
#include "reliability/cli_run.h"

#include <fcntl.h>
#include <grp.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <utility>

namespace sk::test {

CliOutcome RunCli(const std::filesystem::path& dir, const std::vector<std::string>& args, const CliLimits& limits) {
    // `-C` and the directory always come before the test's own arguments.
    std::vector<std::string> argv = {SKIRMORA_CLI, "-C", dir.string()};
    argv.insert(argv.end(), args.begin(), args.end());
    std::vector<char*> cargv;
    for (std::string& a : argv)
        cargv.push_back(a.data());
    cargv.push_back(nullptr);

    int fds[2];
    // A pipe failure returns a default outcome with no output.
    if (::pipe(fds) != 0) return {};
    const pid_t pid = ::fork();
    // Stdout and stderr share one pipe, so the output holds both, interleaved as the program wrote
    // them.
    if (pid == 0) {
        ::dup2(fds[1], 1);
        ::dup2(fds[1], 2);
        ::close(fds[0]);
        ::close(fds[1]);
        if (limits.maxFileBytes != RLIM_INFINITY) {
            const rlimit lim{limits.maxFileBytes, limits.maxFileBytes};
            if (::setrlimit(RLIMIT_FSIZE, &lim) != 0) ::_exit(120);
        }
        // Root ignores permission bits; the program is meant to meet them as a user does.
        if (limits.asNobody && ::geteuid() == 0) {
            if (::setgroups(0, nullptr) != 0 || ::setresgid(65534, 65534, 65534) != 0 ||
                ::setresuid(65534, 65534, 65534) != 0)
                ::_exit(121);
        }
        ::execv(cargv[0], cargv.data());
        ::_exit(122);
    }
    ::close(fds[1]);
    CliOutcome out;
    char buf[4096];
    for (;;) {
        const ssize_t n = ::read(fds[0], buf, sizeof buf);
        // A read interrupted by a signal is retried, so it does not end the output early.
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        out.output.append(buf, static_cast<std::size_t>(n));
    }
    ::close(fds[0]);
    int status = 0;
    // waitpid is retried on EINTR so that status is filled in before it is decoded.
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    if (WIFEXITED(status)) out.status = WEXITSTATUS(status);
    if (WIFSIGNALED(status)) out.signal = WTERMSIG(status);
    return out;
}

// The child keeps the test's working directory, and `-C` points the program at `dir`.
CliProcess::CliProcess(const std::filesystem::path& dir, const std::vector<std::string>& args,
                       const std::vector<std::string>& env) {
    std::vector<std::string> argv = {SKIRMORA_CLI, "-C", dir.string()};
    argv.insert(argv.end(), args.begin(), args.end());
    Start(std::filesystem::current_path(), argv, env);
}

// Runs any program given by a full argv, with `dir` as its working directory, instead of the
// command-line program.
CliProcess CliProcess::Program(const std::filesystem::path& dir, const std::vector<std::string>& argv,
                               const std::vector<std::string>& env) {
    CliProcess p;
    p.Start(dir, argv, env);
    return p;
}

// The moved-from object gets pid -1 and an empty output path, so its destructor neither kills nor
// unlinks anything.
CliProcess::CliProcess(CliProcess&& other) noexcept
    : pid_(std::exchange(other.pid_, -1)), output_(std::move(other.output_)) {}

void CliProcess::Start(const std::filesystem::path& cwd, const std::vector<std::string>& argv,
                       const std::vector<std::string>& env) {
    // mkstemp replaces the X's with a unique name and creates the file open, and the child
    // inherits that descriptor as its stdout and stderr.
    char name[] = "/tmp/skirmora-cli-out-XXXXXX";
    const int fd = ::mkstemp(name);
    output_ = name;
    std::vector<std::string> args = argv;
    std::vector<char*> cargv;
    for (std::string& a : args)
        cargv.push_back(a.data());
    cargv.push_back(nullptr);
    pid_ = ::fork();
    if (pid_ == 0) {
        ::dup2(fd, 1);
        ::dup2(fd, 2);
        // putenv keeps the pointer it is given, so each string is duplicated to stay valid until
        // exec.
        for (const std::string& e : env)
            ::putenv(::strdup(e.c_str()));
        if (::chdir(cwd.c_str()) != 0) ::_exit(123);
        ::execv(cargv[0], cargv.data());
        ::_exit(122);
    }
    ::close(fd);
}

// A child that was never waited for is killed and reaped here, so a failing test leaves no process
// running.
CliProcess::~CliProcess() {
    if (pid_ > 0) {
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
    }
    if (!output_.empty()) ::unlink(output_.c_str());
}

void CliProcess::Signal(int sig) const { ::kill(pid_, sig); }

CliOutcome CliProcess::Wait() {
    CliOutcome out;
    int status = 0;
    while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
    }
    // Resetting pid keeps the destructor from signalling a process id that may already have been
    // reused.
    pid_ = -1;
    if (WIFEXITED(status)) out.status = WEXITSTATUS(status);
    if (WIFSIGNALED(status)) out.signal = WTERMSIG(status);
    const int fd = ::open(output_.c_str(), O_RDONLY | O_CLOEXEC);
    char buf[4096];
    for (ssize_t n = 0; fd >= 0 && (n = ::read(fd, buf, sizeof buf)) > 0;)
        out.output.append(buf, static_cast<std::size_t>(n));
    if (fd >= 0) ::close(fd);
    return out;
}

HoldAt::HoldAt(std::string step) : step_(std::move(step)) {
    char name[] = "/tmp/skirmora-hold-XXXXXX";
    // The file itself does not exist yet; only the program creates it. The destructor removes the
    // whole directory.
    file_ = ::mkdtemp(name);
    file_ /= "held";
}

HoldAt::~HoldAt() {
    std::error_code ec;
    std::filesystem::remove_all(file_.parent_path(), ec);
}

std::vector<std::string> HoldAt::Env() const {
    return {"SKIRMORA_HOLD_AT=" + step_, "SKIRMORA_HOLD_FILE=" + file_.string()};
}

// Polls every 2 ms and returns false once `seconds` have passed without the file appearing.
bool HoldAt::Reached(int seconds) const {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (!std::filesystem::exists(file_)) {
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

// Removing the file is the program's cue to continue; a file that is already gone is ignored.
void HoldAt::Release() const {
    std::error_code ec;
    std::filesystem::remove(file_, ec);
}

} // namespace sk::test
