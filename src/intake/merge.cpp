/*
 * Merges the records of one log into a stats file without loading the file. The constructor scans
 * the file once to find the first record of each name it is given. Merge_Player adds each game
 * into that record or queues a new record. WriteTo copies the old file, writes the changed records
 * over it by index and then the new ones. The slots are keyed on string_views into the game
 * blocks, or into unannounced_ for late names, so that storage must outlive the merge.
 */
#include "intake/merge.h"

#include "store/error.h"
#include "store/skill.h"

namespace sk {

StatsMerge::StatsMerge(StatsReader* stats, std::span<const TPlayerRec> games) : stats_(stats) {
    for (const TPlayerRec& game : games) {
        slots_.try_emplace(game.Name());
        // Marks the name's length and first byte. For example, "Ann" sets bit (3<<8)|'A' = 833, so
        // a file record of another length or initial is skipped without hashing.
        wanted_.set(QuickKey(game.Name()));
    }
    if (!stats_) return;
    std::size_t unresolved = slots_.size();
    stats_->Rewind();
    // The scan stops at the end of the file, or as soon as every name has its first record, so a
    // log whose players all stand near the front reads only the front.
    for (std::span<TPlayerRec> chunk = stats_->Next(); !chunk.empty() && unresolved > 0; chunk = stats_->Next()) {
        // Position counts the records read after this chunk. For example, Position 2048 with a
        // 1024-record chunk puts chunk[0] at index 1024.
        const std::size_t first = stats_->Position() - chunk.size();
        for (std::size_t i = 0; i < chunk.size(); ++i) {
            const std::string_view name = chunk[i].Name();
            if (!wanted_.test(QuickKey(name))) continue;
            auto it = slots_.find(name);
            // Only the first record with a name counts; once index is set, later records with that
            // name are left untouched.
            if (it == slots_.end() || it->second.index >= 0) continue;
            it->second.index = static_cast<std::ptrdiff_t>(first + i);
            it->second.rec = chunk[i];
            if (--unresolved == 0) break;
        }
    }
}

void StatsMerge::Merge_Player(TPlayerRec& current) {
    // The record the merge writes carries zeros after the name and in the alignment byte.
    TPlayerRec game;
    game.SetName(current.Name());
    game.Kills = current.Kills;
    game.Deaths = current.Deaths;
    game.GamesPlayed = current.GamesPlayed;
    game.HitTotal = current.HitTotal;
    game.RoundsFired = current.RoundsFired;
    game.RoundsTaken = current.RoundsTaken;

    auto it = slots_.find(game.Name());
    if (it == slots_.end()) {
        // Not announced: look for its first record now.
        it = slots_.try_emplace(unannounced_.emplace_back(game.Name())).first;
        if (stats_) {
            stats_->Rewind();
            for (std::span<TPlayerRec> chunk = stats_->Next(); !chunk.empty() && it->second.index < 0;
                 chunk = stats_->Next()) {
                const std::size_t first = stats_->Position() - chunk.size();
                for (std::size_t i = 0; i < chunk.size(); ++i) {
                    if (!SameName(chunk[i], game)) continue;
                    it->second.index = static_cast<std::ptrdiff_t>(first + i);
                    it->second.rec = chunk[i];
                    break;
                }
            }
        }
    }
    Slot& slot = it->second;
    // A player found in the file, or appended earlier in this log, adds the game into its current
    // record. For example, a name that appears twice in one log adds into its own appended copy.
    if (slot.index >= 0 || slot.appended >= 0) {
        AddGame(game, slot.rec);
        DeriveMerged(game);
        if (slot.appended >= 0) appended_[static_cast<std::size_t>(slot.appended)] = game;
    } else {
        // A new player's scan has run to the end of the file, so a trailing partial record raises
        // the error here, as the record-by-record merge would.
        if (stats_ && stats_->HasPartialRecord()) RaiseReadBeyondEnd();
        DeriveMerged(game);
        slot.appended = static_cast<std::ptrdiff_t>(appended_.size());
        appended_.push_back(game);
    }
    slot.rec = game;
    slot.changed = true;
    current = game;
}

std::vector<std::pair<std::size_t, TPlayerRec>> StatsMerge::Rewritten() const {
    std::vector<std::pair<std::size_t, TPlayerRec>> out;
    for (const auto& entry : slots_) {
        const Slot& slot = entry.second;
        if (slot.changed && slot.index >= 0) out.emplace_back(static_cast<std::size_t>(slot.index), slot.rec);
    }
    return out;
}

void StatsMerge::WriteTo(ScratchFile& out) const {
    // The old file is copied whole first, so the records written by index replace their old
    // versions, and records never touched keep their bytes.
    if (stats_) out.CopyFrom(stats_->Fd(), 0, static_cast<std::size_t>(stats_->Size()));
    for (const auto& [index, rec] : Rewritten())
        out.WriteAt(&rec, kRecSize, static_cast<off_t>(index * kRecSize));
    out.Write(std::span<const TPlayerRec>(appended_));
}

} // namespace sk
