// A record's sums and what is derived from them: HitAverage and SkillPoints.
#pragma once

#include "store/player_rec.h"

// At merge time: HitAverage is derived anew whenever anything is.
void Compute_Skill(TPlayerRec& rec);

// In the ranking pass: with deaths the stored HitAverage is kept as it is.
void Recompute_Skill(TPlayerRec& rec);

namespace sk {

// A game's sums (kills, deaths, hit total, rounds fired and taken, games played) added to
// a record's, or taken off again; 32-bit and wrapping, so taking off undoes adding exactly.
void AddGame(TPlayerRec& total, const TPlayerRec& game);
void SubtractGame(TPlayerRec& total, const TPlayerRec& game);

// After a merge changed the sums: HitAverage first (a GamesPlayed of 0 fails here), then
// Compute_Skill.
void DeriveMerged(TPlayerRec& rec);

} // namespace sk
