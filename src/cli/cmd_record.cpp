// record: the recorder without a window. Polls until SIGINT or SIGTERM, then polls once
// more, so a game finished at that moment is still counted.
#include <signal.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include <ctime>
#include <iostream>

#include "cli/cli.h"
#include "intake/log_watch.h"
#include "intake/poll.h"

namespace sk::cli {
namespace {

void Report(const PollResult& r) {
    if (!r.logRead) return;
    char when[32];
    const std::time_t now = std::time(nullptr);
    std::strftime(when, sizeof when, "%Y-%m-%d %H:%M:%S", std::localtime(&now));
    std::cout << when << "  " << (r.gameType.empty() ? "(no game type)" : r.gameType) << "  " << r.players
              << (r.players == 1 ? " player" : " players");
    if (!r.statsFile.empty()) std::cout << " merged into " << r.statsFile;
    std::cout << std::endl;
}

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
    for (;;) {
        Report(Read_Results(ctx.dir));
        if (watch.Wait(LogWatch::kIdlePollMs, signals.Get())) break;
    }
    Report(Read_Results(ctx.dir));
    return 0;
}

} // namespace sk::cli
