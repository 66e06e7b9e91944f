// One poll of the results log.
//
// A poll runs inside the game folder's unit of work (store/game_folder.h): it holds the
// folder's lock from its first look at the log to its last rename, and finds the folder
// recovered. It reads and converts the whole log before it changes anything. When every
// block converts, the new stats file is written beside the old one, flushed and named
// "<stats file>.skirmora-<id>.merge"; then the log is claimed (renamed to
// "<stats file>.skirmora-<id>.claimed", the same id), the new stats file is renamed into
// place and the claimed log is removed. Whatever instant a crash hits, the files left
// behind say how far that poll got, and the next holder of the lock finishes or undoes
// it, so a game is counted exactly once.
#pragma once

#include <filesystem>
#include <string>

#include "store/game_folder.h"

namespace sk {

struct PollResult {
    bool logRead = false;    // a log was there, readable, and has been consumed
    std::string gameType;    // ResultGameType of that log
    std::string statsFile;   // the file it was merged into; empty when it held no block
    int players = 0;         // blocks merged
    // The log could not be merged for what it holds (a value that is not an integer, an
    // unknown game type) and was set aside: the message, which names where it was kept.
    std::string rejected;
    // RSResults0.log is there but is no regular file (a fifo, a folder, a device): the
    // message. Nothing was read or changed.
    std::string notAFile;
};

// Read_Results: removes RSResults1.log to RSResults9.log, then reads, merges and
// removes RSResults0.log if it is there and finished. A log that the game still writes,
// or wants to write again while it is being read, is passed over quietly and left for the
// next poll. A log whose contents cannot be merged is renamed to
// "RSResults0-rejected-YYYYMMDD-HHMMSS.log" ("-2", "-3"... on a clash) and reported in
// `rejected`. Errors of the stats file are raised and change nothing.
PollResult Read_Results(const std::filesystem::path& dir);

// "The results log was kept as NAME.", the end of every report of a set-aside log.
std::string KeptAsText(const std::string& name);

} // namespace sk
