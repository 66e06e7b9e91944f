// Merging one game's result into a stats file's records.
#pragma once

#include <bitset>
#include <deque>
#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "store/stats_file.h"

namespace sk {

// The merge of a whole log into one stats file. Each Merge_Player call has the effect of
// the record-by-record merge on the file: the first record with the player's name is
// updated in place, or the player is appended; a scan that would reach a trailing
// partial record fails with "Read beyond end of file".
//
// A log changes a handful of records of a file that may hold millions, so the file is
// never held in memory: it is read once, a buffer at a time, for the first record of each
// player of the log, and the new file is the old one copied by the kernel with the
// changed records written over it and the new ones after it.
class StatsMerge {
public:
    // `games` are the blocks that will be merged; they must outlive the merge. `stats`
    // is the stats file, or nothing when there is none yet.
    StatsMerge(StatsReader* stats, std::span<const TPlayerRec> games);

    // `current` holds one game on entry and the record as written on return. A game that
    // was not announced to the constructor costs a read of the file of its own.
    void Merge_Player(TPlayerRec& current);

    // Writes the new stats file into `out`, raising.
    void WriteTo(ScratchFile& out) const;

    // What WriteTo writes over the old file: records rewritten where they stand (by
    // index), and the records appended after it.
    [[nodiscard]] std::vector<std::pair<std::size_t, TPlayerRec>> Rewritten() const;
    [[nodiscard]] const std::vector<TPlayerRec>& Appended() const { return appended_; }

private:
    struct Slot {
        std::ptrdiff_t index = -1;    // of its first record in the file; -1 while there is none
        std::ptrdiff_t appended = -1; // in appended_, once merged as a new player
        bool changed = false;
        TPlayerRec rec;               // the record as it stands now
    };

    // Most records of a big file belong to nobody in the log; their length and first
    // byte turn them away before any hashing.
    static std::size_t QuickKey(std::string_view name) {
        return name.empty() ? 0 : (name.size() << 8) | static_cast<unsigned char>(name[0]);
    }

    StatsReader* stats_;
    // Hashes every lookup; the library's own string hash makes small maps compare
    // names one by one, which costs more on a file of 100,000 look-alike names.
    struct NameHash {
        std::size_t operator()(std::string_view name) const { return std::hash<std::string_view>{}(name); }
    };
    std::unordered_map<std::string_view, Slot, NameHash> slots_;
    std::bitset<(kNameMax + 1) << 8> wanted_;
    std::vector<TPlayerRec> appended_;
    std::deque<std::string> unannounced_; // the names the slots of unannounced games refer to
};

} // namespace sk
