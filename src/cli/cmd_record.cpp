// record: the recorder without a window. Polls until SIGINT or SIGTERM, then polls once
// more, so a game finished at that moment is still counted.
//
// One line per merged game on stdout; one line per set-aside log, per log that is no
// file, and the error that stops it on stderr. Under systemd (JOURNAL_STREAM set) the
// lines carry no time of their own: the journal stamps each one.
#include <signal.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include <cstdlib>
#include <ctime>
#include <iostream>

#include "cli/cli.h"
#include "intake/log_watch.h"
#include "intake/poll.h"

namespace sk::cli {
namespace {

class Reporter {
public:
    Reporter() : stamped_(std::getenv("JOURNAL_STREAM") == nullptr) {}

    void Report(const PollResult& r) {
        if (!r.notAFile.empty()) {
            // Said once: the recorder looks again every fraction of a second.
            if (r.notAFile != lastNotice_) std::cerr << Stamp() << r.notAFile << std::endl;
            lastNotice_ = r.notAFile;
            return;
        }
        lastNotice_.clear();
        if (!r.rejected.empty()) {
            std::cerr << Stamp() << r.rejected << std::endl;
            return;
        }
        if (!r.logRead) return;
        std::cout << Stamp() << (r.gameType.empty() ? "(no game type)" : r.gameType) << "  " << r.players
                  << (r.players == 1 ? " player" : " players");
        if (!r.statsFile.empty()) std::cout << " merged into " << r.statsFile;
        std::cout << std::endl;
    }

private:
    [[nodiscard]] std::string Stamp() const {
        if (!stamped_) return {};
        char when[32];
        const std::time_t now = std::time(nullptr);
        std::tm local{};
        ::localtime_r(&now, &local);
        std::strftime(when, sizeof when, "%Y-%m-%d %H:%M:%S  ", &local);
        return when;
    }

    bool stamped_;
    std::string lastNotice_;
};

} // namespace

int RunRecord(const Context& ctx) {
    if (!ctx.args.empty()) throw UsageError("record takes no arguments");
    sigset_t stop;
    sigemptyset(&stop);
    sigaddset(&stop, SIGINT);
    sigaddset(&stop, SIGTERM);
    sigprocmask(SIG_BLOCK, &stop, nullptr);
    const UniqueFd signals(::signalfd(-1, &stop, SFD_CLOEXEC | SFD_NONBLOCK));

    RecoverInterrupted(ctx.dir);
    const LogWatch watch(ctx.dir);
    std::cerr << "Recording player stats in " << std::filesystem::absolute(ctx.dir).string()
              << " (Ctrl-C stops)" << std::endl;
    Reporter reporter;
    for (;;) {
        reporter.Report(Read_Results(ctx.dir));
        if (watch.Wait(LogWatch::kIdlePollMs, signals.Get())) break;
    }
    reporter.Report(Read_Results(ctx.dir));
    return 0;
}

} // namespace sk::cli
