// Deriving HitAverage and SkillPoints of a record.
#pragma once

#include "store/player_rec.h"

// At merge time: HitAverage is derived anew whenever anything is.
void Compute_Skill(TPlayerRec& rec);

// In the ranking pass: with deaths the stored HitAverage is kept as it is.
void Recompute_Skill(TPlayerRec& rec);
