// The two game types and the fixed file names of a game directory.
#pragma once

#include <optional>
#include <string_view>

namespace sk {

inline constexpr std::string_view kAdversarial = "Adversarial";
inline constexpr std::string_view kCooperative = "Cooperative";
inline constexpr std::string_view kAdversarialFile = "stats.log";
inline constexpr std::string_view kCooperativeFile = "coop_stats.log";
inline constexpr std::string_view kWorkFile = "work.dat";
inline constexpr std::string_view kResultsLog = "RSResults0.log";

// The stats file of a game type; the match is exact (length, characters, case).
inline std::optional<std::string_view> StatsFileOf(std::string_view gameType) {
    if (gameType == kAdversarial) return kAdversarialFile;
    if (gameType == kCooperative) return kCooperativeFile;
    return std::nullopt;
}

// The game type whose stats file has this name; nothing for any other name.
inline std::optional<std::string_view> GameTypeOfFile(std::string_view fileName) {
    if (fileName == kAdversarialFile) return kAdversarial;
    if (fileName == kCooperativeFile) return kCooperative;
    return std::nullopt;
}

} // namespace sk
