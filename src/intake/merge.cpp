#include "intake/merge.h"

#include "store/arith.h"
#include "store/error.h"
#include "store/skill.h"

namespace sk {
namespace {

// Derive: HitAverage first (a GamesPlayed of 0 fails here), then Compute_Skill.
void Derive(TPlayerRec& rec) {
    rec.HitAverage = Div32(rec.HitTotal, rec.GamesPlayed);
    Compute_Skill(rec);
}

} // namespace

StatsMerge::StatsMerge(StatsImage& image, std::span<const TPlayerRec> games) : image_(image) {
    for (const TPlayerRec& game : games) first_.try_emplace(game.Name(), -1);
    std::size_t unresolved = first_.size();
    for (std::size_t i = 0; i < image_.records.size() && unresolved > 0; ++i) {
        auto it = first_.find(image_.records[i].Name());
        if (it != first_.end() && it->second < 0) {
            it->second = static_cast<std::ptrdiff_t>(i);
            --unresolved;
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

    auto it = first_.find(game.Name());
    std::ptrdiff_t found = -1;
    if (it != first_.end()) {
        found = it->second;
    } else {
        // A game that was not announced to the constructor: look it up the slow way.
        for (std::size_t i = 0; i < image_.records.size() && found < 0; ++i) {
            if (SameName(image_.records[i], game)) found = static_cast<std::ptrdiff_t>(i);
        }
    }
    if (found >= 0) {
        const TPlayerRec& stored = image_.records[static_cast<std::size_t>(found)];
        game.Kills = Add32(game.Kills, stored.Kills);
        game.Deaths = Add32(game.Deaths, stored.Deaths);
        game.HitTotal = Add32(game.HitTotal, stored.HitTotal);
        game.RoundsFired = Add32(game.RoundsFired, stored.RoundsFired);
        game.RoundsTaken = Add32(game.RoundsTaken, stored.RoundsTaken);
        game.GamesPlayed = Add32(game.GamesPlayed, stored.GamesPlayed);
        Derive(game);
        image_.records[static_cast<std::size_t>(found)] = game;
    } else {
        if (image_.HasPartialRecord()) RaiseReadBeyondEnd();
        Derive(game);
        image_.records.push_back(game);
        if (it != first_.end()) it->second = static_cast<std::ptrdiff_t>(image_.records.size() - 1);
    }
    current = game;
}

} // namespace sk
