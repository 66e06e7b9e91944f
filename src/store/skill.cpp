#include "store/skill.h"

#include "store/arith.h"

using sk::Add32;
using sk::Div32;
using sk::Mul32;

void Compute_Skill(TPlayerRec& rec) {
    if (rec.Deaths != 0) {
        rec.HitAverage = Div32(rec.HitTotal, rec.GamesPlayed);
        rec.SkillPoints = Add32(Div32(Mul32(rec.Kills, 100), Add32(rec.Deaths, 1)), rec.HitAverage);
    } else if (rec.GamesPlayed != 0) {
        rec.HitAverage = Div32(rec.HitTotal, rec.GamesPlayed);
        rec.SkillPoints = Add32(Mul32(rec.Kills, 100), rec.HitAverage);
    }
}

void Recompute_Skill(TPlayerRec& rec) {
    if (rec.Deaths != 0) {
        rec.SkillPoints = Add32(Div32(Mul32(rec.Kills, 100), Add32(rec.Deaths, 1)), rec.HitAverage);
    } else if (rec.GamesPlayed != 0) {
        rec.HitAverage = Div32(rec.HitTotal, rec.GamesPlayed);
        rec.SkillPoints = Add32(Mul32(rec.Kills, 100), rec.HitAverage);
    }
}
