// poll: one poll of the results log.
#include <iostream>

#include "cli/cli.h"
#include "intake/poll.h"

namespace sk::cli {

int RunPoll(const Context& ctx) {
    if (!ctx.args.empty()) throw UsageError("poll takes no arguments");
    const PollResult r = Read_Results(ctx.dir);
    // When both messages are set, only the rejection is printed; either one gives exit status 1.
    if (!r.rejected.empty() || !r.notAFile.empty()) {
        std::cerr << "skirmora-stats-cli: " << (r.rejected.empty() ? r.notAFile : r.rejected) << "\n";
        return 1;
    }
    if (r.logRead && !r.statsFile.empty()) {
        std::cout << "merged " << r.players << (r.players == 1 ? " player" : " players") << " into " << r.statsFile
                  << " (" << r.gameType << ")\n";
    } else if (r.logRead) {
        std::cout << "removed a results log without players\n";
    }
    return 0;
}

} // namespace sk::cli
