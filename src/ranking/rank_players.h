// The ranking pass: rewrites a stats file in descending skill order.
//
// Every record with a Name comes back, whatever its SkillPoints (the whole int32 range
// is ranked), highest first, ties in their stored order; deleted records are dropped.
// Each record keeps the bytes it was read with, except for what Recompute_Skill derives.
// The new file is written to a scratch file beside the stats file, flushed and renamed
// over it, so a failure at any step leaves the stats file exactly as it was.
#pragma once

#include <filesystem>
#include <optional>
#include <span>
#include <vector>

#include "store/player_rec.h"
#include "store/progress.h"
#include "store/stats_file.h"

namespace sk {

// The order alone, without any file: the records with a Name, each after Recompute_Skill,
// stably sorted by SkillPoints, highest first. Raises "Division by zero" (or "Integer
// overflow") for a damaged record.
std::vector<TPlayerRec> RankRecords(std::span<const TPlayerRec> records);

// Ranks a stats file that the caller's tested open has already mapped (StatsMap::Open)
// and writes the ranking over it. The caller holds the folder's FolderWork from before
// that open, so that no other process replaces the file in between. Returns the ranking
// as now stored (the caller's RankBuf).
// Progress: SetMaximum(record count), then positions that follow each ranked record's
// former place (index + 1), with Breathe() about every 20 ms, also while the order is
// worked out. Raises the file error, "Read beyond end of file" for a damaged file,
// "Division by zero" for a damaged record.
std::vector<TPlayerRec> Rank_Players(const std::filesystem::path& statsFile, const StatsMap& stats,
                                     Progress& progress);

// The tested open followed by the pass. Nothing (and nothing changed) when the stats file
// is missing or cannot be opened for reading and writing, which the callers take quietly.
std::optional<std::vector<TPlayerRec>> Rank_Players(const std::filesystem::path& statsFile, Progress& progress);

// The same pass for a caller that reads the ranking back from the file it was written to
// (StatsReader::OpenWritten) rather than hold a copy: returns the number of records
// ranked. The caller holds the folder's FolderWork until it has read them.
std::optional<std::size_t> RankInPlace(const std::filesystem::path& statsFile, Progress& progress);
std::size_t RankInPlace(const std::filesystem::path& statsFile, const StatsMap& stats, Progress& progress);

} // namespace sk
