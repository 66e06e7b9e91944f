// A results log as the game writes it (labels before the values, one character after
// each value, CR LF line ends), for the benchmarks that feed the recorder or a poll.
#pragma once

#include <string>
#include <vector>

namespace bench {

// Every player died once, with 3 kills, 40 % hits, 120 rounds fired and 9 taken.
inline std::string ResultsLogText(const std::vector<std::string>& names) {
    std::string t = "GameTypeAdversarial;\r\n";
    for (int i = 0; i < 6; ++i)
        t += "header\r\n";
    for (const std::string& name : names) {
        t += "[Player]\r\nSquad\r\nKit\r\nPlayerStatus    2;\r\n";
        t += "PlayerName     " + name + ";\r\n";
        t += "PlayerKills        3;\r\nHitPercentage     40;\r\n";
        t += "PlayerRoundsFired      120;\r\nPlayerRoundsTaken      9;\r\nMedals\r\nObjectives\r\n[End]\r\n";
    }
    return t;
}

// The recorder figures' game n: 16 of 40 recurring players.
inline std::string RecurringGame(int game) {
    std::vector<std::string> names;
    for (int p = 0; p < 16; ++p)
        names.push_back("P" + std::to_string((game * 7 + p) % 40));
    return ResultsLogText(names);
}

} // namespace bench
