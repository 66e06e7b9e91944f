/*
 * Keeps a record's per-game sums and derives HitAverage and SkillPoints from them. AddGame and
 * SubtractGame change the sums with 32-bit wrapping arithmetic, so subtracting a game exactly
 * reverses adding it. DeriveMerged sets HitAverage before calling Compute_Skill. Recompute_Skill
 * differs from Compute_Skill only when there are deaths: it then keeps the stored HitAverage.
 */
#include "store/skill.h"

#include "store/arith.h"

using sk::Add32;
using sk::Div32;
using sk::Mul32;

void Compute_Skill(TPlayerRec& rec) {
    // With no deaths and no games played, both derived values stay as they were.
    if (rec.Deaths != 0) {
        rec.HitAverage = Div32(rec.HitTotal, rec.GamesPlayed);
        rec.SkillPoints = Add32(Div32(Mul32(rec.Kills, 100), Add32(rec.Deaths, 1)), rec.HitAverage);
    } else if (rec.GamesPlayed != 0) {
        rec.HitAverage = Div32(rec.HitTotal, rec.GamesPlayed);
        rec.SkillPoints = Add32(Mul32(rec.Kills, 100), rec.HitAverage);
    }
}

namespace sk {
namespace {

std::int32_t Sub32(std::int32_t a, std::int32_t b) {
    // Subtracting as unsigned wraps instead of overflowing a signed value; for example, INT32_MIN
    // minus 1 gives INT32_MAX.
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) - static_cast<std::uint32_t>(b));
}

} // namespace

void AddGame(TPlayerRec& total, const TPlayerRec& game) {
    total.Kills = Add32(total.Kills, game.Kills);
    total.Deaths = Add32(total.Deaths, game.Deaths);
    total.HitTotal = Add32(total.HitTotal, game.HitTotal);
    total.RoundsFired = Add32(total.RoundsFired, game.RoundsFired);
    total.RoundsTaken = Add32(total.RoundsTaken, game.RoundsTaken);
    total.GamesPlayed = Add32(total.GamesPlayed, game.GamesPlayed);
}

void SubtractGame(TPlayerRec& total, const TPlayerRec& game) {
    total.Kills = Sub32(total.Kills, game.Kills);
    total.Deaths = Sub32(total.Deaths, game.Deaths);
    total.HitTotal = Sub32(total.HitTotal, game.HitTotal);
    total.RoundsFired = Sub32(total.RoundsFired, game.RoundsFired);
    total.RoundsTaken = Sub32(total.RoundsTaken, game.RoundsTaken);
    total.GamesPlayed = Sub32(total.GamesPlayed, game.GamesPlayed);
}

void DeriveMerged(TPlayerRec& rec) {
    rec.HitAverage = Div32(rec.HitTotal, rec.GamesPlayed);
    Compute_Skill(rec);
}

} // namespace sk

void Recompute_Skill(TPlayerRec& rec) {
    if (rec.Deaths != 0) {
        // HitAverage is not refreshed on this branch, so the stored value goes into the score.
        rec.SkillPoints = Add32(Div32(Mul32(rec.Kills, 100), Add32(rec.Deaths, 1)), rec.HitAverage);
    } else if (rec.GamesPlayed != 0) {
        rec.HitAverage = Div32(rec.HitTotal, rec.GamesPlayed);
        rec.SkillPoints = Add32(Mul32(rec.Kills, 100), rec.HitAverage);
    }
}
