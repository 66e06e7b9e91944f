// delete TYPE NAME: Delete Player for the name given.
#include <iostream>

#include "cli/cli.h"
#include "maintenance/delete_player.h"
#include "maintenance/player_list.h"
#include "store/game_type.h"

namespace sk::cli {

int RunDelete(const Context& ctx) {
    if (ctx.args.size() != 2) throw UsageError("delete takes a game type and a player name");
    const std::string type = GameTypeArg(ctx.args[0]);
    const std::string& shown = ctx.args[1];

    // The name is typed as `list` shows it: each character stands for its Latin-1 byte.
    // One outside Latin-1 can be the name of no record.
    const std::optional<std::string> name = Utf8ToLatin1(shown);
    std::optional<int> deleted;
    if (name) deleted = Delete_Player(ctx.dir / *StatsFileOf(type), std::string_view(*name));

    if (deleted && *deleted > 0) {
        std::cout << "deleted " << *deleted << (*deleted == 1 ? " record" : " records") << " of '" << shown << "'\n";
    } else {
        std::cout << "no record of " << type << " carries the name '" << shown << "'\n";
    }
    return 0;
}

} // namespace sk::cli
