// Delete Players: pruning a stats file by games played or by skill points.
#pragma once

#include <cstddef>
#include <filesystem>
#include <string_view>

#include "store/progress.h"

namespace sk {

enum class PruneBy {
    GamesPlayed, // "Delete Players With N or Less Games Played"
    SkillPoints, // "Delete Players With N or Less Skill Points"
};

enum class PruneStatus {
    NotRun, // empty threshold text, or no stats file that opens for update: nothing happened
    Pruned, // ran to the end: the front end empties the threshold edit
};

struct PruneResult {
    PruneStatus status = PruneStatus::NotRun;
    std::size_t examined = 0; // records in the file
    std::size_t kept = 0;     // records written back
};

// Keeps the records whose field is greater than the threshold (signed comparison),
// in their order and with their bytes; deleted records are tested like any other.
//
// The threshold text is converted by the integer text rule when the first record is
// tested, so a file without records never converts it (and is still rewritten, empty).
// An invalid text with records raises "'<text>' is not a valid integer value".
//
// The kept records go to a scratch file beside the stats file, which is flushed and
// renamed over it: any failure (the threshold, a damaged file, a full disk) leaves the
// stats file exactly as it was and leaves no scratch file.
//
// Progress: SetPosition(0), SetMaximum(record count), then the position advances per
// record, with Breathe() about every 20 ms.
PruneResult Prune_Players(const std::filesystem::path& statsFile, PruneBy by, std::string_view thresholdText,
                          Progress& progress);

} // namespace sk
