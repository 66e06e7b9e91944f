// verify TYPE: the stats file against the ledger, player by player.
#include <iostream>
#include <sstream>

#include "cli/cli.h"
#include "maintenance/ledger_commands.h"
#include "store/game_type.h"

namespace sk::cli {
namespace {

// Formats one side of a difference. An empty optional means that side holds no record of the
// player, so a player only in the ledger shows "no record" for the file.
std::string Totals(const std::optional<TPlayerRec>& rec) {
    if (!rec) return "no record";
    std::ostringstream out;
    out << "kills " << rec->Kills << ", deaths " << rec->Deaths << ", games " << rec->GamesPlayed << ", hit "
        << rec->HitTotal << ", fired " << rec->RoundsFired << ", taken " << rec->RoundsTaken;
    return out.str();
}

} // namespace

int RunVerify(const Context& ctx) {
    if (ctx.args.size() != 1) throw UsageError("verify takes one game type");
    const std::string type = GameTypeArg(ctx.args[0]);
    const VerifyResult r = VerifyStats(ctx.dir, type);
    // The dereference is safe only because GameTypeArg has already thrown for any type that maps
    // to no stats file.
    const std::string file(*StatsFileOf(type));
    if (r.partialRecord) std::cout << file << " ends in a partial record\n";
    for (const PlayerDifference& d : r.differences) {
        std::cout << ShowName(d.name) << ": " << file << " has " << Totals(d.file) << "; the ledger has "
                  << Totals(d.ledger) << "\n";
    }
    // A difference or a partial record gives exit status 1 after the lines above, so scripts can
    // test it. The agreement line is printed only with status 0.
    if (!r.Agree()) return 1;
    std::cout << file << " agrees with the ledger\n";
    return 0;
}

} // namespace sk::cli
