#include "reliability/cli_run.h"

#include <grp.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

namespace sk::test {

CliOutcome RunCli(const std::filesystem::path& dir, const std::vector<std::string>& args, const CliLimits& limits) {
    std::vector<std::string> argv = {SKIRMORA_CLI, "-C", dir.string()};
    argv.insert(argv.end(), args.begin(), args.end());
    std::vector<char*> cargv;
    for (std::string& a : argv)
        cargv.push_back(a.data());
    cargv.push_back(nullptr);

    int fds[2];
    if (::pipe(fds) != 0) return {};
    const pid_t pid = ::fork();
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
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        out.output.append(buf, static_cast<std::size_t>(n));
    }
    ::close(fds[0]);
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    if (WIFEXITED(status)) out.status = WEXITSTATUS(status);
    if (WIFSIGNALED(status)) out.signal = WTERMSIG(status);
    return out;
}

} // namespace sk::test
