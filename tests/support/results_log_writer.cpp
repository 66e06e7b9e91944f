#include "support/results_log_writer.h"

namespace sk::test {

std::string ResultsLogText(const std::string& gameType, const std::vector<GameResult>& results,
                           const std::string& lineEnd) {
    // Prefix widths are fixed by the reader: the value starts right after them, and the
    // one character closing each value is a ';'.
    std::string t;
    auto line = [&](const std::string& s) { t += s + lineEnd; };
    line("GameType" + gameType + ";");      // 8 characters, then the value
    line("Map     Hollow Ridge");
    line("Started 2026-12-16 20:14");
    line("Length  00:24:10");
    line("Squads  2");
    line("Server  lan");
    line("--------");
    for (const GameResult& r : results) {
        line("[Player]");
        line("Squad           1");
        line("Kit             Rifleman");
        line("PlayerStatus    " + r.status + ";");   // 16
        line("PlayerName     " + r.name + ";");      // 15
        line("PlayerKills        " + r.kills + ";"); // 19
        line("HitPercentage     " + r.hits + ";");   // 18
        line("PlayerRoundsFired      " + r.fired + ";"); // 23
        line("PlayerRoundsTaken      " + r.taken + ";"); // 23
        line("Medals          0");
        line("Objectives      0");
        line("[End]");
    }
    return t;
}

} // namespace sk::test
