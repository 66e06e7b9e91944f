// The ranking pass: rewrites a stats file in descending skill order.
//
// Every record with a Name comes back, whatever its SkillPoints (the whole int32 range
// is ranked), highest first, ties in their stored order; deleted records are dropped.
// Each record keeps the bytes it was read with, except for what Recompute_Skill derives.
// The new file is written to a scratch file beside the stats file, flushed and renamed
// over it, so a failure at any step leaves the stats file exactly as it was.
#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <string_view>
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

// What the pass tells a caller that keeps no copy of the ranking.
struct RankedFile {
    std::size_t count = 0;      // records ranked
    std::size_t widestName = 0; // the widest of their names, as the caller's NameWidth measures
};
// How wide a name is shown; measured while the pass reads every record anyway, so that a
// caller laying out a table needs no pass of its own.
using NameWidth = std::size_t (*)(std::string_view name);
// Receives the ranking slice by slice, in rank order, as each slice is written to the
// scratch file (so before the new file is in place: a later failure still raises). The
// RankedFile is complete from the first call on.
using RankedSlices = std::function<void(std::span<const TPlayerRec> slice, const RankedFile& ranked)>;

// The same pass for a caller that keeps no copy: it takes the ranking slice by slice as
// it is written.
std::optional<RankedFile> RankInPlace(const std::filesystem::path& statsFile, Progress& progress,
                                      NameWidth nameWidth = nullptr, const RankedSlices& slices = {});
RankedFile RankInPlace(const std::filesystem::path& statsFile, const StatsMap& stats, Progress& progress,
                       NameWidth nameWidth = nullptr, const RankedSlices& slices = {});

} // namespace sk
