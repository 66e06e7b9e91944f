// remove TYPE [--yes]: Delete Player Stats File.
#include <unistd.h>

#include <iostream>
#include <string>

#include "cli/cli.h"
#include "maintenance/remove_stats_file.h"
#include "store/game_type.h"

namespace sk::cli {

int RunRemove(const Context& ctx) {
    const auto [type, yes] = GameTypeAndFlag("remove", ctx.args, "--yes");

    if (!yes) {
        // Without a person to ask, a whole file of statistics is not removed on a guess.
        if (!::isatty(STDIN_FILENO)) {
            std::cerr << "skirmora-stats-cli: remove needs --yes when it cannot ask on a terminal\n";
            return 1;
        }
        std::cerr << RemoveStatsFileQuestion(type) << " [y/N] " << std::flush;
        std::string answer;
        std::getline(std::cin, answer);
        if (answer != "y" && answer != "Y" && answer != "yes" && answer != "Yes") {
            std::cout << "nothing deleted\n";
            return 0;
        }
    }
    Delete_Stats_File(ctx.dir / *StatsFileOf(type));
    std::cout << RemoveStatsFileNotice(type) << "\n";
    return 0;
}

} // namespace sk::cli
