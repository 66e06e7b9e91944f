// What the ledger answers and does: the history of games, taking a game back, checking a
// stats file against the ledger and writing it anew from the ledger. Each runs inside
// the game folder's unit of work, like every change of its files.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "store/ledger.h"

namespace sk {

struct HistoryGame {
    LedgerEntry game;    // a Game entry; with a player asked for, its results are that player's only
    bool undone = false; // taken back since
};

// The games of `type`, newest first: the last `last` of them (0: all), only those of
// `player` when one is given. Reads back from the ledger's end only as far as needed.
std::vector<HistoryGame> GameHistory(const std::filesystem::path& dir, std::string_view type, std::size_t last,
                                     std::optional<std::string_view> player);

struct UndoResult {
    std::string type;                   // the game's type
    std::vector<std::string> takenBack; // players whose totals lost the game, in log order
    std::vector<std::string> passedOver; // deleted, pruned or removed since, or without a record now
};

// Takes game `id` back from its stats file, atomically, and writes an Undo entry.
// Raises when the ledger has no such game or it was taken back before, and the stats
// file's own errors (a damaged or missing file while the ledger says it is there).
UndoResult UndoGame(const std::filesystem::path& dir, std::int64_t id);

struct PlayerDifference {
    std::string name;
    std::optional<TPlayerRec> file;   // its first record in the stats file
    std::optional<TPlayerRec> ledger; // its record as the ledger describes it
};

struct VerifyResult {
    std::vector<PlayerDifference> differences; // in stats file order, then the ledger's
    bool partialRecord = false;                // the stats file ends in a partial record
    [[nodiscard]] bool Agree() const { return differences.empty() && !partialRecord; }
};

// Replays the ledger and compares every named player's totals (kills, deaths, games,
// hit total, rounds fired and taken) with the stats file; record order is not compared.
VerifyResult VerifyStats(const std::filesystem::path& dir, std::string_view type);

struct RebuildResult {
    std::size_t players = 0;             // records written
    std::optional<std::string> keptAs;   // the name the old file was kept under
};

// Writes the stats file the ledger describes (records in order of first appearance),
// atomically, over whatever is there; the old file is kept as "<stats file>.before-rebuild".
// Raises when the ledger holds nothing of `type` (never recorded, or removed since).
RebuildResult RebuildStats(const std::filesystem::path& dir, std::string_view type);

} // namespace sk
