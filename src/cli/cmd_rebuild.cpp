// rebuild TYPE: writes the stats file anew from the ledger.
#include <iostream>

#include "cli/cli.h"
#include "maintenance/ledger_commands.h"
#include "store/game_type.h"

namespace sk::cli {

int RunRebuild(const Context& ctx) {
    if (ctx.args.size() != 1) throw UsageError("rebuild takes one game type");
    const std::string type = GameTypeArg(ctx.args[0]);
    const RebuildResult r = RebuildStats(ctx.dir, type);
    std::cout << "wrote " << r.players << (r.players == 1 ? " player" : " players") << " to " << *StatsFileOf(type);
    if (r.keptAs) std::cout << "; the old file was kept as " << *r.keptAs;
    std::cout << "\n";
    return 0;
}

} // namespace sk::cli
