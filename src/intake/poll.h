// One poll of the results log, and the clean-up after a poll that was cut short.
//
// A poll reads and converts the whole log before it changes anything. When every block
// converts, the new stats file is written beside the old one and flushed; then the log
// is claimed (renamed to "<stats file>.claimed"), the new stats file is renamed into
// place and the claimed log is removed. Whatever instant a crash hits, the files left
// behind say how far the poll got, and RecoverInterrupted finishes or undoes it, so a
// game is counted exactly once.
#pragma once

#include <filesystem>
#include <string>

namespace sk {

struct PollResult {
    bool logRead = false;    // a log was there, readable, and has been consumed
    std::string gameType;    // ResultGameType of that log
    std::string statsFile;   // the file it was merged into; empty when it held no block
    int players = 0;         // blocks merged
};

// Read_Results: removes RSResults1.log to RSResults9.log, then reads, merges and
// removes RSResults0.log if it is there and finished. A log that another process still
// has open for writing is passed over quietly. Errors are raised and change nothing.
PollResult Read_Results(const std::filesystem::path& dir);

// Finishes or undoes a poll, ranking or pruning that a crash interrupted. For start-up,
// before the first command works on the directory.
void RecoverInterrupted(const std::filesystem::path& dir);

// The scratch names a poll uses for a stats file.
std::string MergeScratchName(std::string_view statsFile);
std::string ClaimedLogName(std::string_view statsFile);

} // namespace sk
