// prune TYPE --games N | --skill N: Delete Players with N or less games played or skill points.
#include <iostream>

#include "cli/cli.h"
#include "maintenance/prune_players.h"
#include "store/game_type.h"

namespace sk::cli {

int RunPrune(const Context& ctx) {
    std::string type;
    std::optional<PruneBy> by;
    std::string threshold;
    for (std::size_t i = 0; i < ctx.args.size(); ++i) {
        const std::string& a = ctx.args[i];
        if (a == "--games" || a == "--skill") {
            if (by) throw UsageError("prune takes one of --games and --skill");
            // The text is taken as the edit's text: a sign, blanks and hex prefixes included.
            if (i + 1 >= ctx.args.size()) throw UsageError(a + " needs a number");
            by = a == "--games" ? PruneBy::GamesPlayed : PruneBy::SkillPoints;
            threshold = ctx.args[++i];
        } else if (type.empty()) {
            type = GameTypeArg(a);
        } else {
            throw UsageError("prune takes one game type");
        }
    }
    if (type.empty() || !by) throw UsageError("prune needs a game type and --games N or --skill N");

    const PruneResult r = Prune_Players(ctx.dir / *StatsFileOf(type), *by, threshold, NoProgress());
    if (r.status == PruneStatus::NotRun) {
        std::cout << (threshold.empty() ? "no threshold given" : "no stats file that can be opened for update")
                  << ": nothing pruned\n";
    } else {
        std::cout << "removed " << r.examined - r.kept << " of " << r.examined << " records, kept " << r.kept << "\n";
    }
    return 0;
}

} // namespace sk::cli
