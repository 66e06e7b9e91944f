// Merging one game's result into a stats file's records.
#pragma once

#include <span>
#include <string_view>
#include <unordered_map>

#include "store/stats_file.h"

namespace sk {

// The merge of a whole log into one stats file, in memory. Each Merge_Player call has
// the effect of the record-by-record merge on the file: the first record with the
// player's name is updated in place, or the player is appended; a scan that would reach
// a trailing partial record fails with "Read beyond end of file".
class StatsMerge {
public:
    // `games` are the blocks that will be merged; their names are looked up in one pass.
    StatsMerge(StatsImage& image, std::span<const TPlayerRec> games);

    // `current` holds one game on entry and the record as written on return.
    void Merge_Player(TPlayerRec& current);

private:
    StatsImage& image_;
    // Hashes every lookup; the library's own string hash makes small maps compare
    // names one by one, which costs more on a file of 100,000 look-alike names.
    struct NameHash {
        std::size_t operator()(std::string_view name) const { return std::hash<std::string_view>{}(name); }
    };
    // Name -> index of its first record, or -1 while the file holds none.
    std::unordered_map<std::string_view, std::ptrdiff_t, NameHash> first_;
};

} // namespace sk
