// Writes results logs the way the game does: a label before each value, one character
// after it, CR LF line ends.
#pragma once

#include <string>
#include <vector>

namespace sk::test {

struct GameResult {
    std::string status = "1"; // 0 and 1 survived, 2 and 3 died
    std::string name;
    std::string kills = "0";
    std::string hits = "0";
    std::string fired = "0";
    std::string taken = "0";
};

// The whole log: header with the game type, then one 12-line block per result.
std::string ResultsLogText(const std::string& gameType, const std::vector<GameResult>& results,
                           const std::string& lineEnd = "\r\n");

} // namespace sk::test
