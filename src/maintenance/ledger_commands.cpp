/*
 * Answers questions about a game folder's ledger and changes stats files to match it, each call
 * holding the folder's unit of work for its whole run. GameHistory and UndoGame read the ledger
 * from its end, with a head filter that decides which entries are parsed whole, and stop once they
 * have what they need. VerifyStats and RebuildStats first bring the ledger up to the stats file
 * and then replay it forward into per-player totals. Changed stats files go to a scratch file that
 * is renamed over the old one; UndoGame does this through the ledger's Replace, together with its
 * Undo entry.
 */
#include "maintenance/ledger_commands.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>

#include <map>
#include <set>
#include <unordered_map>
#include <unordered_set>

#include "store/crash_point.h"
#include "store/error.h"
#include "store/game_folder.h"
#include "store/game_type.h"

namespace sk {
namespace {

namespace fs = std::filesystem;

// Raises for a type that has no stats file name, so an unknown type fails before any file is
// touched.
fs::path StatsPathOf(const fs::path& dir, std::string_view type) {
    const auto name = StatsFileOf(type);
    if (!name) throw StatsError("'" + std::string(type) + "' is not a valid game type");
    return dir / *name;
}

// HitAverage and SkillPoints are not compared, only these six totals.
bool SameTotals(const TPlayerRec& a, const TPlayerRec& b) {
    return a.Kills == b.Kills && a.Deaths == b.Deaths && a.GamesPlayed == b.GamesPlayed && a.HitTotal == b.HitTotal &&
           a.RoundsFired == b.RoundsFired && a.RoundsTaken == b.RoundsTaken;
}

// The ledger's account of `type`, starting from the stats file itself when the ledger
// has not met it yet.
LedgerReplay Replay(const fs::path& dir, std::string_view type, const fs::path& statsFile) {
    Ledger ledger(dir);
    ledger.Meet(type, statsFile);
    ledger.WriteBase();
    LedgerReplay replay(type);
    ReadLedgerForward(dir, [&](const LedgerEntry& e) { replay.Apply(e); });
    return replay;
}

} // namespace

std::vector<HistoryGame> GameHistory(const fs::path& dir, std::string_view type, std::size_t last,
                                     std::optional<std::string_view> player) {
    const FolderWork work(dir);
    std::vector<HistoryGame> games;
    std::unordered_set<std::int64_t> undone; // an undo comes after its game: met first going back
    ReadLedgerBackward(dir, [&](const LedgerEntry& e) {
        if (e.type != type) return true;
        if (e.kind == EntryKind::Undo) undone.insert(e.game);
        if (e.kind != EntryKind::Game) return true;
        HistoryGame game{e, undone.contains(e.game)};
        if (player) {
            // With a player asked for, games without a result of theirs are skipped and count
            // nothing toward last.
            std::erase_if(game.game.results, [&](const LedgerResult& r) { return r.name != *player; });
            if (game.game.results.empty()) return true;
        }
        games.push_back(std::move(game));
        // Returning false stops the backward read: with last 3, it ends once the third matching
        // game is kept.
        return last == 0 || games.size() < last;
    }, [&](const LedgerHead& head) { return head.type == type && (head.kind == "game" || head.kind == "undo"); },
    player ? LedgerText(*player) : std::string());
    return games;
}

UndoResult UndoGame(const fs::path& dir, std::int64_t id) {
    const FolderWork work(dir);

    // Back from the end to the game: on the way, what happened to its players since.
    std::optional<LedgerEntry> game;
    bool takenBack = false;
    std::map<std::string, std::set<std::string>> gone; // by type: deleted and pruned names
    std::set<std::string> restarted;                     // types removed or based anew since
    ReadLedgerBackward(dir, [&](const LedgerEntry& e) {
        switch (e.kind) {
        case EntryKind::Game:
            if (e.game != id) return true;
            game = e;
            // Reaching the game ends the read, since entries older than the game cannot have
            // touched its players since.
            return false;
        case EntryKind::Undo:
            if (e.game == id) takenBack = true;
            break;
        case EntryKind::Delete:
        case EntryKind::Prune:
            gone[e.type].insert(e.names.begin(), e.names.end());
            break;
        case EntryKind::Remove:
        case EntryKind::Base:
            restarted.insert(e.type);
            break;
        }
        return true;
    }, [&](const LedgerHead& head) {
        // Only the game itself and the names deleted or pruned since need reading whole;
        // the head says all else (a base entry may be a line of megabytes).
        if (head.kind == "game") return head.game == id;
        // Undo, remove and base entries are settled from the head alone and never parsed whole.
        if (head.kind == "undo") {
            if (head.game == id) takenBack = true;
            return false;
        }
        if (head.kind == "remove" || head.kind == "base") {
            restarted.insert(head.type);
            return false;
        }
        return true;
    });
    // Both checks come after the whole read, because takenBack may have been set by an Undo met
    // before the game.
    if (!game) throw StatsError("The ledger holds no game " + std::to_string(id) + ".");
    if (takenBack) throw StatsError("Game " + std::to_string(id) + " has already been taken back.");

    UndoResult result;
    result.type = game->type;
    const fs::path statsFile = StatsPathOf(dir, game->type);
    LedgerEntry entry;
    entry.kind = EntryKind::Undo;
    entry.type = game->type;
    entry.game = id;

    // The results that may come off: those of players still there since the game.
    std::unordered_map<std::string, std::vector<const LedgerResult*>> wanted;
    // A remove or base since the game makes every one of its results pass over; otherwise only
    // deleted or pruned names do. A player with two results in the game collects both.
    const bool restartedSince = restarted.contains(game->type);
    const std::set<std::string>& goneSince = gone[game->type];
    for (const LedgerResult& r : game->results) {
        if (!restartedSince && !goneSince.contains(r.name)) wanted[r.name].push_back(&r);
    }

    std::optional<StatsReader> stats;
    std::optional<ScratchFile> scratch;
    std::set<std::string> found;
    // When nothing is wanted the stats file is not opened at all, so a missing file is no error
    // then.
    if (!wanted.empty()) {
        int openErr = 0;
        stats = StatsReader::Open(statsFile, &openErr);
        if (!stats && openErr == ENOENT)
            throw StatsError("There is no " + statsFile.filename().string() + " to take game " + std::to_string(id) +
                             " back from; rebuild it from the ledger first.");
        if (!stats) RaiseFileError(openErr, statsFile);
        // A trailing partial record fails here, before the scratch file exists.
        stats->RequireWhole();
        scratch.emplace(statsFile);
        for (std::span<TPlayerRec> chunk = stats->Next(); !chunk.empty(); chunk = stats->Next()) {
            for (TPlayerRec& rec : chunk) {
                if (rec.IsDeleted()) continue;
                const auto it = wanted.find(std::string(rec.Name()));
                // Later records of the same name pass through unchanged; only the first live one
                // loses the game's results.
                if (it == wanted.end() || !found.insert(it->first).second) continue; // the first record only
                for (const LedgerResult* r : it->second)
                    TakeBack(rec, *r);
                // A player whose games drop to 0 or below, for example 1 game before taking back
                // 1, becomes a deleted record in place.
                if (rec.GamesPlayed <= 0) rec.MakeDeleted();
            }
            scratch->Write(std::span<const TPlayerRec>(chunk));
        }
    }
    // Each name appears once in takenBack or passedOver, in the order of the game's results,
    // though a name with two results adds both to the Undo entry.
    for (const LedgerResult& r : game->results) {
        if (found.contains(r.name)) {
            entry.results.push_back(r);
            if (std::find(result.takenBack.begin(), result.takenBack.end(), r.name) == result.takenBack.end())
                result.takenBack.push_back(r.name);
        } else if (std::find(result.passedOver.begin(), result.passedOver.end(), r.name) ==
                   result.passedOver.end()) {
            result.passedOver.push_back(r.name);
        }
    }
    entry.names = result.passedOver;

    Ledger ledger(dir);
    if (!found.empty()) {
        ledger.Replace(*scratch, std::move(entry), "undo");
    } else {
        // Nothing in the file changes; the game still counts as taken back.
        entry.op = NewScratchId();
        ledger.Append(entry);
    }
    return result;
}

VerifyResult VerifyStats(const fs::path& dir, std::string_view type) {
    const FolderWork work(dir);
    const fs::path statsFile = StatsPathOf(dir, type);
    const LedgerReplay replay = Replay(dir, type, statsFile);

    VerifyResult result;
    std::unordered_set<std::string> seen;
    int openErr = 0;
    if (std::optional<StatsReader> stats = StatsReader::Open(statsFile, &openErr)) {
        // A partial record alone makes Agree false even when every total matches.
        result.partialRecord = stats->HasPartialRecord();
        for (std::span<TPlayerRec> chunk = stats->Next(); !chunk.empty(); chunk = stats->Next()) {
            for (const TPlayerRec& rec : chunk) {
                // Only the first live record of each name is compared; later duplicates are not
                // reported.
                if (rec.IsDeleted() || !seen.emplace(rec.Name()).second) continue;
                const TPlayerRec* described = replay.Find(rec.Name());
                if (described && SameTotals(rec, *described)) continue;
                PlayerDifference d{std::string(rec.Name()), rec, std::nullopt};
                if (described) d.ledger = *described;
                result.differences.push_back(std::move(d));
            }
        }
    } else if (openErr != ENOENT) {
        RaiseFileError(openErr, statsFile);
    }
    // Players the ledger describes but the file never named, all of them when the file is missing,
    // are listed after the file's own.
    for (const TPlayerRec& rec : replay.Records()) {
        if (!seen.contains(std::string(rec.Name())))
            result.differences.push_back({std::string(rec.Name()), std::nullopt, rec});
    }
    return result;
}

RebuildResult RebuildStats(const fs::path& dir, std::string_view type) {
    const FolderWork work(dir);
    const fs::path statsFile = StatsPathOf(dir, type);
    const LedgerReplay replay = Replay(dir, type, statsFile);
    // This check comes before the old file is copied or replaced.
    if (!replay.Live()) throw StatsError("The ledger holds no " + std::string(type) + " games to rebuild from.");
    const std::vector<TPlayerRec> records = replay.Records();

    RebuildResult result;
    result.players = records.size();
    struct stat st {};
    if (::stat(statsFile.c_str(), &st) == 0) {
        // The old file is kept whole, whatever it holds, under a name of the folder's own.
        // A link planted at that name is removed, not written through.
        const fs::path kept = dir / (statsFile.filename().native() + ".before-rebuild");
        struct stat keptSt {};
        if (::lstat(kept.c_str(), &keptSt) == 0 && !S_ISREG(keptSt.st_mode)) RemoveQuietly(kept);
        if (!S_ISREG(st.st_mode)) throw StatsError(statsFile.filename().string() + " is not a regular file");
        UniqueFd old(::open(statsFile.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
        if (!old.Valid()) RaiseFileError(errno, statsFile);
        ScratchFile copy(kept);
        // Exactly st_size bytes, as stat reported them, are copied, any partial trailing record
        // included.
        copy.CopyFrom(old.Get(), 0, static_cast<std::size_t>(st.st_size));
        copy.RenameOver();
        result.keptAs = kept.filename().string();
    }
    ScratchFile scratch(statsFile);
    scratch.Write(std::span<const TPlayerRec>(records));
    scratch.Name("new");
    CrashPoint("rebuild: new file written");
    // The kept copy is already renamed into place before this rename, so a crash at the point
    // above leaves the old stats file and its copy.
    scratch.RenameOver();
    return result;
}

} // namespace sk
