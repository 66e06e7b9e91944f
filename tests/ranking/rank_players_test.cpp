// The ranking pass: the order, the derived fields, the bytes written and every failure
// leaving the stats file as it was.
#include <gtest/gtest.h>

#include <chrono>
#include <climits>
#include <cstring>

#include "ranking/in_child.h"
#include "ranking/rank_players.h"
#include "store/error.h"
#include "store/skill.h"
#include "support/errors.h"
#include "support/test_dir.h"

namespace sk {
namespace {

using test::ErrorOf;
using test::Rec;
using test::TestDir;

// Collects the names in ranked order, so one vector comparison checks both which records survived
// and their order.
std::vector<std::string> Names(const std::vector<TPlayerRec>& recs) {
    std::vector<std::string> names;
    for (const TPlayerRec& r : recs)
        names.emplace_back(r.Name());
    return names;
}

// A record whose skill comes back unchanged from Recompute_Skill (no deaths, no games).
TPlayerRec Ranked(const std::string& name, std::int32_t skill) {
    // Rec with zero kills, deaths and games, so only the skill set here decides where the record
    // ranks.
    TPlayerRec r = Rec(name, 0, 0, 0);
    r.SkillPoints = skill;
    return r;
}

// One Recompute_Skill case: the inputs given to Rec and the HitAverage and SkillPoints expected
// afterwards.
struct SkillCase {
    const char* what;
    int kills, deaths, games, hitTotal, storedAverage, storedSkill;
    int wantAverage, wantSkill;
};

// Makes gtest print a case by its description instead of dumping its bytes.
void PrintTo(const SkillCase& c, std::ostream* os) {
    *os << c.what;
}

class RecomputeSkill : public testing::TestWithParam<SkillCase> {};

TEST_P(RecomputeSkill, DerivesTheFieldsOfItsBranch) {
    const SkillCase& c = GetParam();
    TPlayerRec r = Rec("P", c.kills, c.deaths, c.games, c.hitTotal, 0, 0, c.storedAverage, c.storedSkill);
    Recompute_Skill(r);
    EXPECT_EQ(r.HitAverage, c.wantAverage);
    EXPECT_EQ(r.SkillPoints, c.wantSkill);
}

// Worked numbers. With deaths, 230 is 200 plus the stored average 30. Without deaths, 100 hits
// over 3 games gives 33, and 7 kills times 100 plus 33 gives 733. A hit total of -7 over 2 games
// gives -3. 21474837 times 100 is 2147483700, which wraps to -2147483596, and adding 50 gives
// -2147483546.
INSTANTIATE_TEST_SUITE_P(Branches, RecomputeSkill,
                         testing::Values(
                             // With deaths the stored HitAverage is used as it stands, not derived again.
                             SkillCase{"deaths keep the stored average", 10, 4, 2, 100, 30, 0, 30, 230},
                             SkillCase{"no deaths derive the average", 7, 0, 3, 100, 99, 0, 33, 733},
                             SkillCase{"no deaths and no games change nothing", 0, 0, 0, 100, 9, 5, 9, 5},
                             SkillCase{"negative hit total truncates toward zero", 0, 0, 2, -7, 0, 0, -3, -3},
                             SkillCase{"kills times 100 wraps", 21474837, 0, 1, 50, 0, 0, 50, -2147483546}),
                         [](const auto& tc) {
                             // Test names may hold only letters, digits and underscores, so every
                             // other character of the description becomes '_'.
                             std::string n = tc.param.what;
                             for (char& ch : n)
                                 if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
                             return n;
                         });

// A deaths count of -1 must surface as the "Division by zero" message rather than crash the test
// process.
TEST(RecomputeSkillDamaged, DeathsOfMinusOneIsADivisionByZero) {
    TPlayerRec r = Rec("P", 5, -1, 1);
    EXPECT_EQ(ErrorOf([&] { Recompute_Skill(r); }), "Division by zero");
}

struct OrderCase {
    const char* what;
    std::vector<TPlayerRec> stored;
    std::vector<std::string> ranked;
};

void PrintTo(const OrderCase& c, std::ostream* os) {
    *os << c.what;
}

class RankOrder : public testing::TestWithParam<OrderCase> {};

// RankRecords is checked on records alone, with no file involved.
TEST_P(RankOrder, IsAStableSortBySkillDescendingWithoutDeletedRecords) {
    const OrderCase& c = GetParam();
    EXPECT_EQ(Names(RankRecords(c.stored)), c.ranked);
}

// Ace ranks first with 1001 times 100 plus 50, which is 100150, against Mid's 733. A name of ""
// marks a record as deleted.
INSTANTIATE_TEST_SUITE_P(
    Cases, RankOrder,
    testing::Values(
        OrderCase{"empty", {}, {}},
        OrderCase{"ties keep their stored order",
                  {Ranked("B", 5), Ranked("A", 9), Ranked("C", 5), Ranked("D", 5)},
                  {"A", "B", "C", "D"}},
        OrderCase{"deleted records are dropped whatever their numbers",
                  {Ranked("", 1000), Ranked("A", 1), Ranked("", -3)},
                  {"A"}},
        OrderCase{"only deleted records", {Ranked("", 1), Ranked("", 2)}, {}},
        OrderCase{"skills outside 0 to 100000 are ranked with the rest",
                  {Ranked("Zero", 0), Ranked("Low", -1), Ranked("Top", 100000), Ranked("Min", INT_MIN),
                   Ranked("Over", 100001), Ranked("Max", INT_MAX), Ranked("Low2", -1)},
                  {"Max", "Over", "Top", "Zero", "Low", "Low2", "Min"}},
        // 1001 kills and no deaths: 100100 plus the hit average, above the old scan's top.
        OrderCase{"many kills without deaths", {Rec("Mid", 7, 0, 3, 100), Rec("Ace", 1001, 0, 1, 50)}, {"Ace", "Mid"}}),
    [](const auto& tc) {
        std::string n = tc.param.what;
        for (char& ch : n)
            if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
        return n;
    });

class RankFile : public testing::Test {
protected:
    TestDir dir;
    // Each test gets its own directory, and the stats file sits in it at a fixed name.
    std::filesystem::path stats = dir / "stats.log";
};

// Stored order is b, a deleted record, then a. The expected output is a (733) then b (230), and
// the deleted record is gone.
TEST_F(RankFile, WritesEachRecordAsReadWithOnlyTheDerivedFieldsChanged) {
    // Old name characters behind the length and a non-zero alignment byte must survive.
    TPlayerRec a = Rec("Longname", 7, 0, 3, 100, 11, 12, 99, 1);
    a.NameLen = 2; // reads as "Lo", the rest of the slot is left over from a longer name
    a.Align = 0x5A;
    TPlayerRec b = Rec("Bee", 10, 4, 2, 100, 1, 2, 30, 7);
    b.Align = 0x01;
    dir.WriteRecords("stats.log", {b, Rec("", 50, 0, 1), a});

    const auto ranking = Rank_Players(stats, NoProgress());
    ASSERT_TRUE(ranking);

    TPlayerRec wantA = a;
    wantA.HitAverage = 33;
    wantA.SkillPoints = 733;
    TPlayerRec wantB = b;
    wantB.SkillPoints = 230; // HitAverage stays 30
    // The file is compared byte for byte, so any other field or padding byte that changed would
    // fail the test. The same bytes are expected from the returned ranking.
    const std::string want = test::RecordBytes(wantA) + test::RecordBytes(wantB);
    EXPECT_EQ(dir.Read("stats.log"), want);
    ASSERT_EQ(ranking->size(), 2u);
    EXPECT_EQ(test::RecordBytes((*ranking)[0]) + test::RecordBytes((*ranking)[1]), want);
    EXPECT_EQ(dir.Files(), std::vector<std::string>{"stats.log"});
}

// The result is false because the file is missing, not because the ranking is empty, and no file
// may be created.
TEST_F(RankFile, MissingFileIsNoRankingAndCreatesNothing) {
    EXPECT_FALSE(Rank_Players(stats, NoProgress()));
    EXPECT_TRUE(dir.Files().empty());
}

TEST_F(RankFile, EmptyFileStaysEmpty) {
    dir.Write("stats.log", "");
    const auto ranking = Rank_Players(stats, NoProgress());
    ASSERT_TRUE(ranking);
    EXPECT_TRUE(ranking->empty());
    EXPECT_EQ(dir.Files(), std::vector<std::string>{"stats.log"});
    EXPECT_EQ(dir.Read("stats.log"), "");
}

struct FailureCase {
    const char* what;
    std::vector<TPlayerRec> records;
    std::string tail;
    std::string message;
};

void PrintTo(const FailureCase& c, std::ostream* os) {
    *os << c.what;
}

// Reuses RankFile's directory and adds a parameter, so each failure case starts from a fresh
// directory.
class RankFailure : public RankFile, public testing::WithParamInterface<FailureCase> {};

TEST_P(RankFailure, LeavesTheStatsFileAsItWasAndNoWorkFile) {
    const FailureCase& c = GetParam();
    dir.WriteRecords("stats.log", c.records, c.tail);
    // A stale work file must also be gone after the failure, not only the new one.
    dir.Write("work.dat", "left over from a crash");
    const std::string before = dir.Read("stats.log");

    EXPECT_EQ(ErrorOf([&] { Rank_Players(stats, NoProgress()); }), c.message);
    EXPECT_EQ(dir.Read("stats.log"), before);
    EXPECT_EQ(dir.Files(), std::vector<std::string>{"stats.log"});
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RankFailure,
    testing::Values(
        FailureCase{"partial", {Rec("B", 1, 1, 1), Rec("A", 9, 0, 1)}, std::string(16, 'x'), "Read beyond end of file"},
        FailureCase{"divzero", {Rec("A", 9, 0, 1), Rec("B", 1, -1, 1)}, "", "Division by zero"}),
    [](const auto& tc) { return std::string(tc.param.what); });

TEST_F(RankFile, DiskFullLeavesTheStatsFileAsItWas) {
    std::vector<TPlayerRec> recs;
    // 200 records give a work file well over the 1000-byte limit applied below.
    for (int i = 0; i < 200; ++i)
        recs.push_back(Rec("P" + std::to_string(i), i, 0, 1));
    dir.WriteRecords("stats.log", recs);
    const std::string before = dir.Read("stats.log");

    // Room for a few records of "work.dat", not for all of them.
    EXPECT_EQ(test::WithFileSizeLimit(1000, [&] { Rank_Players(stats, NoProgress()); }), "Disk full");
    EXPECT_EQ(dir.Read("stats.log"), before);
    EXPECT_EQ(dir.Files(), std::vector<std::string>{"stats.log"});
}

// Records every progress call so the test can check the maximum, each position and how often
// Breathe was called.
class RecordingProgress : public Progress {
public:
    int maximum = -1;
    std::vector<int> positions;
    int breaths = 0;
    void SetMaximum(int max) override { maximum = max; }
    void SetPosition(int pos) override { positions.push_back(pos); }
    void Breathe() override { ++breaths; }
};

TEST_F(RankFile, ProgressFollowsTheFormerPlacesAndBreathesByTimeNotByRecord) {
    // Skill descending is the reverse of the stored order, so the last ranked record was
    // the first stored one; a deleted record counts in the maximum.
    std::vector<TPlayerRec> recs;
    // A large enough file that the pass takes measurable time, which the Breathe bound needs.
    constexpr int kCount = 20000;
    for (int i = 0; i < kCount; ++i)
        recs.push_back(Ranked("P" + std::to_string(i), i));
    // A deleted record after the others: it counts toward the maximum but is never ranked.
    recs.push_back(Ranked("", 0));
    dir.WriteRecords("stats.log", recs);

    RecordingProgress progress;
    const auto start = std::chrono::steady_clock::now();
    ASSERT_TRUE(Rank_Players(stats, progress));
    const auto ms =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();

    EXPECT_EQ(progress.maximum, kCount + 1);
    ASSERT_FALSE(progress.positions.empty());
    // P0 has the lowest skill and was stored first, so a last position of 1 shows that positions
    // are former places counted from 1.
    EXPECT_EQ(progress.positions.back(), 1);
    for (int pos : progress.positions) {
        EXPECT_GE(pos, 1);
        EXPECT_LE(pos, kCount);
    }
    // Allows at most one Breathe per 20 ms of run time plus one, so breathing once per record
    // would fail.
    EXPECT_LE(progress.breaths, 1 + ms / 20);
}

} // namespace
} // namespace sk
