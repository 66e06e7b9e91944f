/*
 * Runs a callable in a forked child and returns the message the child sends back through a pipe.
 * The child runs SetUpProcess, then an optional restriction, then the callable, and writes an
 * empty message when the callable returns, or the exception's text when it throws. The parent
 * reads the pipe to its end, reaps the child and returns the message, or "<child died>" when the
 * child did not exit normally. Limits and user changes happen only in the child, so the test
 * process keeps its own.
 */
#include "ranking/in_child.h"

#include <grp.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <stdexcept>

#include "store/error.h"
#include "store/process_setup.h"

namespace sk::test {
namespace {

constexpr uid_t kNobody = 65534;

// `prepare` runs after SetUpProcess and before `run`; when it returns false, `run` is skipped and
// the set-up failure text is reported instead.
std::string Fork(const std::function<bool()>& prepare, const std::function<void()>& run) {
    int fds[2];
    if (::pipe(fds) != 0) throw std::runtime_error("pipe failed");
    const pid_t pid = ::fork();
    if (pid < 0) throw std::runtime_error("fork failed");
    if (pid == 0) {
        ::close(fds[0]);
        std::string report;
        sk::SetUpProcess();
        if (!prepare()) {
            report = "<child set-up failed>";
        } else {
            try {
                run();
            } catch (const StatsError& e) {
                report = e.what();
            } catch (const std::exception& e) {
                report = std::string("<other exception> ") + e.what();
            }
        }
        (void)!::write(fds[1], report.data(), report.size());
        ::_exit(0);
    }
    ::close(fds[1]);
    std::string report;
    char buf[512];
    // The read loop ends only when every write end is closed. The parent closed its copy above,
    // and the child's copy closes at _exit, so end of file means the child has finished writing.
    for (ssize_t n; (n = ::read(fds[0], buf, sizeof buf)) > 0;)
        report.append(buf, static_cast<std::size_t>(n));
    ::close(fds[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    if (!WIFEXITED(status)) return "<child died>";
    return report;
}

} // namespace

std::string InChild(const std::function<void()>& run) {
    return Fork([] { return true; }, run);
}

std::string WithFileSizeLimit(rlim_t maxBytes, const std::function<void()>& run) {
    return Fork(
        [maxBytes] {
            const rlimit limit{maxBytes, maxBytes};
            return ::setrlimit(RLIMIT_FSIZE, &limit) == 0;
        },
        run);
}

std::string AsUnprivilegedUser(const std::function<void()>& run) {
    return Fork(
        [] {
            if (::geteuid() != 0) return true;
            // Groups go first and the user id last: once setresuid leaves root, the process can no
            // longer change its groups or group ids.
            return ::setgroups(0, nullptr) == 0 && ::setresgid(kNobody, kNobody, kNobody) == 0 &&
                   ::setresuid(kNobody, kNobody, kNobody) == 0;
        },
        run);
}

} // namespace sk::test
