// list TYPE [--json]: the player list and its totals.
#include <iostream>

#include "cli/cli.h"
#include "maintenance/player_list.h"
#include "store/error.h"
#include "store/game_type.h"

namespace sk::cli {

int RunList(const Context& ctx) {
    const auto [type, json] = GameTypeAndFlag("list", ctx.args, "--json");

    PlayerListing listing;
    // When ListPlayers finds nothing, the default-constructed listing is printed instead.
    if (auto found = ListPlayers(ctx.dir / *StatsFileOf(type))) listing = std::move(*found);
    // This check comes before any output, so a failing listing prints no partial list.
    if (listing.error) throw StatsError(*listing.error);

    if (json) {
        std::cout << "{\"game_type\": " << JsonString(type) << ", \"players\": [";
        for (std::size_t i = 0; i < listing.names.size(); ++i) {
            // Names are stored as Latin-1 bytes. JSON gets them converted to UTF-8 and escaped by
            // JsonString, while the text output below uses ShowName.
            std::cout << (i ? ", " : "") << JsonString(Latin1ToUtf8(listing.names[i]));
        }
        std::cout << "], \"total_players\": " << listing.players << ", \"total_kills\": " << listing.kills
                  << ", \"total_deaths\": " << listing.deaths << "}\n";
    } else {
        for (const std::string& name : listing.names)
            std::cout << ShowName(name) << "\n";
        std::cout << "Total Players: " << listing.players << "\n"
                  << "Total Kills: " << listing.kills << "\n"
                  << "Total Deaths: " << listing.deaths << "\n";
    }
    return 0;
}

} // namespace sk::cli
