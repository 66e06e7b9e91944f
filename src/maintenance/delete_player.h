// Delete Player: blanking every record of one name in place.
#pragma once

#include <filesystem>
#include <optional>
#include <string_view>

namespace sk {

// Turns every record whose Name equals `name` exactly (same length and bytes, case
// counts) into a deleted record where it stands: Name length 0, Kills, Deaths,
// HitAverage, HitTotal and SkillPoints 0, GamesPlayed 1; every other byte (the old name
// characters, the alignment byte, RoundsFired, RoundsTaken) stays as it was read. The
// file keeps its size and order.
//
// Returns nothing when the tested open fails (missing or read-only file: nothing
// happens, nothing is shown); otherwise the number of records deleted. Without a name
// (nothing selected in the list) the file is opened and closed unchanged.
//
// The change is atomic: the new file is written to a scratch file beside the old one,
// flushed and renamed into place. A damaged file (a trailing partial record) therefore
// fails with "Read beyond end of file" before anything changed, where deleting record by
// record would have blanked the matches and then failed part way.
std::optional<int> Delete_Player(const std::filesystem::path& statsFile, std::optional<std::string_view> name);

} // namespace sk
