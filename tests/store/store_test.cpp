// The record layout, the integer text rule, the error table and the skill formulas.
#include <gtest/gtest.h>

#include <cerrno>
#include <climits>
#include <ostream>

#include "store/error.h"
#include "store/int_text.h"
#include "store/skill.h"
#include "support/test_dir.h"

namespace sk {
namespace {

TEST(PlayerRec, RecordBytesFollowTheFileLayout) {
    TPlayerRec rec = test::Rec("Ace", 0x01020304);
    const std::string bytes = test::RecordBytes(rec);
    // A record is 84 bytes: a length byte, then the name, with kills at offset 52, least
    // significant byte first.
    ASSERT_EQ(bytes.size(), 84u);
    EXPECT_EQ(bytes[0], 3);
    EXPECT_EQ(bytes.substr(1, 3), "Ace");
    EXPECT_EQ(bytes.substr(52, 4), std::string("\x04\x03\x02\x01", 4));
}

TEST(PlayerRec, LongNameKeepsFiftyAndOldBytesAfterTheLengthDoNotCount) {
    TPlayerRec rec;
    rec.SetName(std::string(60, 'n'));
    // A longer name is cut to 50 bytes, and the length byte records 50.
    EXPECT_EQ(rec.NameLen, 50);
    EXPECT_EQ(rec.Name(), std::string(50, 'n'));
    rec.NameLen = 2; // an earlier, longer name still in the slot
    EXPECT_EQ(rec.Name(), "nn");
    rec.NameLen = 200; // damaged length byte
    // Name never reads past the 50-byte field, however large the length byte.
    EXPECT_EQ(rec.Name().size(), 50u);
}

struct IntCase {
    const char* text;
    bool valid;
    std::int32_t value;
};

void PrintTo(const IntCase& c, std::ostream* os) { *os << "'" << c.text << "'"; }

class IntText : public ::testing::TestWithParam<IntCase> {};

TEST_P(IntText, FollowsTheRule) {
    const IntCase& c = GetParam();
    if (c.valid) {
        EXPECT_EQ(StrToInt(c.text), c.value) << "'" << c.text << "'";
    } else {
        try {
            (void)StrToInt(c.text);
            ADD_FAILURE() << "'" << c.text << "' was accepted";
        } catch (const StatsError& e) {
            // The refusal message quotes the text exactly as given.
            EXPECT_EQ(std::string(e.what()), "'" + std::string(c.text) + "' is not a valid integer value");
        }
    }
}

// Leading blanks are accepted but not tabs. A sign is allowed on decimals only, and leading zeros
// are fine. Hex after $, x, X, 0x or 0X may hold up to 32 significant bits read as a bit pattern,
// so $FFFFFFFF is -1. Trailing or inner blanks, a lone sign or prefix, out-of-range values, a sign
// with hex and bad digits are refused.
INSTANTIATE_TEST_SUITE_P(
    Cases, IntText,
    ::testing::Values(IntCase{"12", true, 12}, IntCase{"   12", true, 12}, IntCase{"+7", true, 7},
                      IntCase{"-7", true, -7}, IntCase{"007", true, 7}, IntCase{"2147483647", true, INT_MAX},
                      IntCase{"-2147483648", true, INT_MIN}, IntCase{"$1F", true, 31}, IntCase{"x1f", true, 31},
                      IntCase{"X10", true, 16}, IntCase{"0x10", true, 16}, IntCase{"0XfF", true, 255},
                      IntCase{"$FFFFFFFF", true, -1}, IntCase{"$80000000", true, INT_MIN},
                      IntCase{"$000000001", true, 1}, IntCase{"  $7", true, 7},
                      // refused
                      IntCase{"", false, 0}, IntCase{"   ", false, 0}, IntCase{"12 ", false, 0},
                      IntCase{"1 2", false, 0}, IntCase{"+", false, 0}, IntCase{"-", false, 0},
                      IntCase{"2147483648", false, 0}, IntCase{"-2147483649", false, 0},
                      IntCase{"$100000000", false, 0}, IntCase{"$", false, 0}, IntCase{"0x", false, 0},
                      IntCase{"-$1", false, 0}, IntCase{"+0x1", false, 0}, IntCase{"\t5", false, 0},
                      IntCase{"12a", false, 0}, IntCase{"00x1", false, 0}, IntCase{"$G", false, 0},
                      IntCase{"- 5", false, 0}, IntCase{"99999999999999999999", false, 0}));

TEST(FileError, MessagesFollowTheTable) {
    const test::TestDir dir;
    EXPECT_EQ(FileErrorMessage(ENOENT, dir / "missing.log"), "File not found");
    // ENOENT gives File not found when the folder exists, but Invalid filename when the path's
    // folder is missing. Codes outside the table give I/O error followed by the code.
    EXPECT_EQ(FileErrorMessage(ENOENT, dir / "no-such-folder" / "x.html"), "Invalid filename");
    EXPECT_EQ(FileErrorMessage(ENOTDIR), "Invalid filename");
    EXPECT_EQ(FileErrorMessage(EMFILE), "Too many open files");
    EXPECT_EQ(FileErrorMessage(EACCES), "File access denied");
    EXPECT_EQ(FileErrorMessage(EROFS), "File access denied");
    EXPECT_EQ(FileErrorMessage(ENOSPC), "Disk full");
    EXPECT_EQ(FileErrorMessage(EFBIG), "Disk full");
    EXPECT_EQ(FileErrorMessage(EIO), "I/O error 5");
}

struct SkillCase {
    TPlayerRec in;
    bool merge; // Compute_Skill, else Recompute_Skill
    std::int32_t hitAverage;
    std::int32_t skill;
};

void PrintTo(const SkillCase& c, std::ostream* os) {
    *os << (c.merge ? "merge" : "rank") << " kills " << c.in.Kills << " deaths " << c.in.Deaths << " games "
        << c.in.GamesPlayed << " hits " << c.in.HitTotal;
}

class Skill : public ::testing::TestWithParam<SkillCase> {};

// In the ranking pass the stored average stays when there are deaths. With 10 kills, 4 deaths and
// a stored average of 30, skill is 1000/5 = 200 plus 30 = 230. With no games and no deaths both
// stored values stay.
TEST_P(Skill, DerivesTheFields) {
    TPlayerRec rec = GetParam().in;
    // Merge sets HitAverage to HitTotal / GamesPlayed and SkillPoints to Kills*100 / (Deaths+1) +
    // HitAverage. With 42 kills, 5 deaths, 6 games and 257 hits, 257/6 = 42 and 4200/6 = 700, for
    // a skill of 742. 21474837 kills wrap to -2147483596, and adding 50 gives -2147483546.
    if (GetParam().merge) Compute_Skill(rec);
    else Recompute_Skill(rec);
    EXPECT_EQ(rec.HitAverage, GetParam().hitAverage);
    EXPECT_EQ(rec.SkillPoints, GetParam().skill);
}

// Rec(name, kills, deaths, games, hitTotal, fired, taken, hitAverage, skill)
INSTANTIATE_TEST_SUITE_P(
    Cases, Skill,
    ::testing::Values(SkillCase{test::Rec("a", 12, 1, 1, 47), true, 47, 647},
                      SkillCase{test::Rec("a", 42, 5, 6, 257), true, 42, 742},
                      SkillCase{test::Rec("a", 3, 0, 1, 50), true, 50, 350},
                      SkillCase{test::Rec("a", 0, 1, 2, -7), true, -3, -3},
                      SkillCase{test::Rec("a", 21474837, 0, 1, 50), true, 50, -2147483546},
                      SkillCase{test::Rec("a", 1, 0, 0, 9, 0, 0, 4, 77), true, 4, 77},
                      // the ranking pass keeps the stored average when there are deaths
                      SkillCase{test::Rec("a", 10, 4, 2, 100, 0, 0, 30), false, 30, 230},
                      SkillCase{test::Rec("a", 7, 0, 3, 100), false, 33, 733},
                      SkillCase{test::Rec("a", 7, 0, 0, 100, 0, 0, 0, 5), false, 0, 5}));

TEST(Skill, DamagedRecordsFailInAnOrderlyWay) {
    TPlayerRec zeroGames = test::Rec("a", 1, 1, 0, 10);
    // No games with one death throws, while no games and no deaths kept the stored values in the
    // cases above.
    EXPECT_THROW(Compute_Skill(zeroGames), StatsError);
    TPlayerRec minusOneDeaths = test::Rec("a", 1, -1, 1, 10);
    try {
        // Deaths of -1 make the divisor Deaths+1 zero, which is reported as Division by zero.
        Compute_Skill(minusOneDeaths);
        ADD_FAILURE();
    } catch (const StatsError& e) {
        EXPECT_STREQ(e.what(), "Division by zero");
    }
    // Kills*100 wraps to INT_MIN only for a damaged record; -2 deaths divides it by -1.
    TPlayerRec overflow = test::Rec("a", 536870912, -2, 1, 0);
    try {
        // Dividing INT_MIN by -1 cannot be represented, so the ranking pass reports Integer
        // overflow instead of wrapping as it does for the product.
        Recompute_Skill(overflow);
        ADD_FAILURE();
    } catch (const StatsError& e) {
        EXPECT_STREQ(e.what(), "Integer overflow");
    }
}

} // namespace
} // namespace sk
