// Delete Player Stats File: removing a game type's stats file after the user agreed.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace sk {

// The confirmation question and the notice that follows a Yes, for a game type.
std::string RemoveStatsFileQuestion(std::string_view gameType);
std::string RemoveStatsFileNotice(std::string_view gameType);

// Removes the stats file; a failure (no such file, no permission) is ignored and
// reported to nobody, and the notice is shown all the same.
void Delete_Stats_File(const std::filesystem::path& statsFile);

} // namespace sk
