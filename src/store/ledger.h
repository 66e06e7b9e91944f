// The ledger "stats-ledger.jsonl": every change of the game folder's stats files, one
// JSON object a line, appended in the same unit of work as the change itself.
//
// The stats files hold running totals and cannot say which games made them; the ledger
// can, so a game can be taken back and a lost or damaged stats file written anew.
//
// Keeping the two in step. Every entry carries the id of the operation that wrote it
// ("op", the id of its scratch files). An operation appends and flushes its entry after
// its new stats file is complete and named on disk and before anything that makes the
// change take effect (the claim of a poll, the rename of any other rewrite):
//   - a crash before the entry is on disk leaves a scratch file and no entry: recovery
//     removes the scratch file, as it always did;
//   - a crash after it leaves the entry with either its scratch file still there (the
//     change never took effect, so recovery takes the entry back: it is always the last
//     line, since nothing else writes while the folder is locked), or without it (the
//     change took effect, and the entry stays).
// A line cut short by a crash while being written ends the file without a newline;
// recovery cuts it off (its operation never took effect either). After a power cut the
// entry is never on disk without the scratch file's name: journalling file systems
// (ext4, XFS) commit folder changes in order, and the entry's flush commits the name too.
//
// Names are bytes: each byte is written as the character of its Latin-1 code (control
// characters, DEL and the C1 range as \u00XX escapes), so every name round-trips exactly.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "store/game_type.h"
#include "store/player_rec.h"
#include "store/stats_file.h"

namespace sk {

namespace fs = std::filesystem;

inline constexpr std::string_view kLedgerFile = "stats-ledger.jsonl";

// One player's result in one game, as the log gave it.
struct LedgerResult {
    std::string name;   // the record's name bytes (at most 50)
    std::string status; // the status value as read; "2" and "3" count as a death
    std::int32_t kills = 0;
    std::int32_t hit = 0;
    std::int32_t fired = 0;
    std::int32_t taken = 0;
};

enum class EntryKind { Game, Delete, Prune, Remove, Undo, Base };

struct LedgerEntry {
    EntryKind kind = EntryKind::Game;
    std::string type;                 // "Adversarial" or "Cooperative"
    std::string time;                 // UTC, "YYYY-MM-DDTHH:MM:SSZ"
    std::int64_t game = 0;            // Game: its id; Undo: the game taken back
    // Game: the players in log order; Undo: the results of that game taken back (the
    // players deleted or pruned since are passed over and listed in `names`).
    std::vector<LedgerResult> results;
    std::string sha256;               // Game: of the log's bytes, lower-case hex
    // Delete: the one name; Prune: the names of the records removed; Undo: the players
    // passed over.
    std::vector<std::string> names;
    std::string field;                // Prune: "games" or "skill"
    std::string threshold;            // Prune: the threshold text as typed
    std::vector<TPlayerRec> totals;   // Base: the first record of each name, in file order
    std::string op;                   // the id of the operation that wrote it
};

// The entry as one line, without its newline.
std::string FormatEntry(const LedgerEntry& entry);
// Nothing for a line that is not an entry of this format.
std::optional<LedgerEntry> ParseEntry(std::string_view line);

// The game's players of a log as the ledger keeps them, from the blocks the merge reads.
// `statuses` are the status values of the blocks, in the same order.
LedgerEntry GameEntry(std::string_view type, const std::vector<TPlayerRec>& blocks,
                      const std::vector<std::string>& statuses, std::string_view logBytes);

// The current time as an entry carries it.
std::string LedgerTime();

// The ledger of one game folder. Every call that writes must run inside the folder's
// FolderWork. Writing raises the file errors of the ledger file; a ledger that is a
// link, a fifo or anything but a regular file is refused rather than written through.
class Ledger {
public:
    explicit Ledger(const fs::path& dir);

    [[nodiscard]] fs::path File() const { return dir_ / kLedgerFile; }

    // Appends `entry` as one line and flushes it. A Game entry gets its id here: one
    // more than the last game's. `entry.time` is set when empty; `entry.op` must be set.
    void Append(LedgerEntry& entry);

    // Takes back the last line when operation `op` wrote it (its change did not take
    // effect). Raising.
    void Retract(std::string_view op);

    // Before a change of `type`'s stats file: when the ledger holds no entry of that type
    // since its last Remove (a folder from before the ledger, a file copied in after a
    // removal) and the stats file is there, a Base entry of its totals is due, so that
    // history starts from what was there. It is read from the file and written just
    // before the change's own entry, or by WriteBase, while the file is still as it was:
    // an operation that fails or changes nothing before then neither reads the file for
    // it nor leaves the ledger other than it was. A file that does not open for update is
    // left to the operation's own open.
    void Meet(std::string_view type, const fs::path& statsFile);
    void WriteBase();

    // Puts `scratch` in place of its target with `entry` (written by the scratch file's
    // operation) in the ledger: names it "new", appends the entry, renames it. Should the
    // rename fail, the entry is taken back. `step` names the crash points, "STEP: new
    // file written" and "STEP: ledger written".
    void Replace(ScratchFile& scratch, LedgerEntry entry, std::string_view step);

    // The kind of the last entry of `type`, reading back from the end only as far as it
    // lies; nothing when there is none.
    [[nodiscard]] std::optional<EntryKind> LastKindOf(std::string_view type) const;

private:
    void AppendLine(LedgerEntry& entry);

    struct PendingBase {
        std::string type;
        fs::path statsFile;
    };

    fs::path dir_;
    std::optional<PendingBase> base_; // found due by Meet, not written yet
};

// What the first bytes of an entry's line say: its kind ("game", "undo"...), its type, and
// for a game or an undo the game's id.
struct LedgerHead {
    std::string kind;
    std::string type;
    std::int64_t game = 0;
};

// Reads the ledger of `dir` from its newest entry back; `visit` returns false to stop.
// Lines whose head `wanted` refuses (when given), and lines without the text `holding`
// (when given), are passed over unparsed, the first without being read whole. A line
// that is not an entry raises an error naming the byte it starts at. A missing ledger
// reads as empty.
void ReadLedgerBackward(const fs::path& dir, const std::function<bool(const LedgerEntry&)>& visit,
                        const std::function<bool(const LedgerHead&)>& wanted = {}, std::string_view holding = {});

// A text as the ledger writes it, quotes included: what a line holding it contains.
std::string LedgerText(std::string_view bytes);
// Front to back; a line that is not an entry raises an error naming its line number.
void ReadLedgerForward(const fs::path& dir, const std::function<void(const LedgerEntry&)>& visit);

// For recovery, which runs before anything reads or writes the ledger: cuts off a last
// line that a crash left without its newline (its operation never took effect either).
// Cheap when there is nothing to cut: one byte is read.
void CutTornLedgerLine(const fs::path& dir);
// The operation that wrote the last entry; empty when there is none.
std::string LastLedgerOp(const fs::path& dir);

// Takes one game's result back from a player's record: the sums less the game's, one
// game fewer, and the derived values as a merge makes them while games are left.
void TakeBack(TPlayerRec& rec, const LedgerResult& result);

// The stats file of one game type as the ledger describes it: the named players in
// order of first appearance, with their totals and derived values as merges make them.
class LedgerReplay {
public:
    explicit LedgerReplay(std::string_view type) : type_(type) {}

    // Applies one entry of any type (other types' entries are passed over).
    void Apply(const LedgerEntry& entry);
    [[nodiscard]] std::vector<TPlayerRec> Records() const;
    // The current record of `name`, nothing when no live record carries it.
    [[nodiscard]] const TPlayerRec* Find(std::string_view name) const;
    // True once the ledger holds anything of this type since its last Remove.
    [[nodiscard]] bool Live() const { return live_; }

private:
    void Forget(std::string_view name);

    std::string type_;
    bool live_ = false;
    std::vector<TPlayerRec> records_; // deleted ones have NameLen 0
    std::unordered_map<std::string, std::size_t> index_;
};

} // namespace sk
