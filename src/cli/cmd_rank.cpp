// rank TYPE [--json]: the ranking pass, then the ranking as the rankings window shows it.
#include <algorithm>
#include <iomanip>
#include <iostream>

#include "cli/cli.h"
#include "maintenance/player_list.h"
#include "ranking/rank_players.h"
#include "store/game_type.h"

namespace sk::cli {

int RunRank(const Context& ctx) {
    const auto [type, json] = GameTypeAndFlag("rank", ctx.args, "--json");

    const std::string statsName(*StatsFileOf(type));
    std::vector<TPlayerRec> ranking;
    if (auto ranked = Rank_Players(ctx.dir / statsName, NoProgress())) {
        ranking = std::move(*ranked);
    } else if (!json) {
        std::cerr << "no " << statsName << " that can be opened for update: nothing ranked\n";
    }

    if (json) {
        std::cout << "{\"game_type\": " << JsonString(type) << ", \"ranking\": [";
        for (std::size_t i = 0; i < ranking.size(); ++i) {
            const TPlayerRec& r = ranking[i];
            std::cout << (i ? ", " : "") << "{\"rank\": " << i + 1
                      << ", \"name\": " << JsonString(Latin1ToUtf8(r.Name()))
                      << ", \"skill_points\": " << r.SkillPoints << ", \"kills\": " << r.Kills
                      << ", \"deaths\": " << r.Deaths << ", \"rounds_fired\": " << r.RoundsFired
                      << ", \"rounds_taken\": " << r.RoundsTaken << ", \"hit_average\": " << r.HitAverage
                      << ", \"games_played\": " << r.GamesPlayed << "}";
        }
        std::cout << "]}\n";
        return 0;
    }

    std::vector<std::string> shown;
    shown.reserve(ranking.size());
    std::size_t nameWidth = 4;
    for (const TPlayerRec& r : ranking) {
        shown.push_back(ShowName(std::string(r.Name())));
        nameWidth = std::max(nameWidth, ShownWidth(shown.back()));
    }
    const auto pad = [](std::size_t n) { return std::string(n, ' '); };
    std::cout << std::setw(6) << "Rank"
              << "  Name" << pad(nameWidth - 4)
              << "  Skill Points        Kills       Deaths Rounds Fired Rounds Taken  Hit Average Games Played\n";
    for (std::size_t i = 0; i < ranking.size(); ++i) {
        const TPlayerRec& r = ranking[i];
        std::cout << std::setw(6) << i + 1 << "  " << shown[i] << pad(nameWidth - ShownWidth(shown[i])) << std::setw(14) << r.SkillPoints << std::setw(13) << r.Kills
                  << std::setw(13) << r.Deaths << std::setw(13) << r.RoundsFired << std::setw(13) << r.RoundsTaken
                  << std::setw(13) << r.HitAverage << std::setw(13) << r.GamesPlayed << "\n";
    }
    return 0;
}

} // namespace sk::cli
