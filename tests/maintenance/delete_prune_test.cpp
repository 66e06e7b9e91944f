// Delete Player, pruning and Delete Player Stats File: exactly which bytes change, and
// failures that change nothing.
#include <gtest/gtest.h>

#include <climits>

#include "maintenance/delete_player.h"
#include "maintenance/prune_players.h"
#include "maintenance/remove_stats_file.h"
#include "ranking/in_child.h"
#include "store/error.h"
#include "support/errors.h"
#include "support/ledger_text.h"
#include "support/test_dir.h"

namespace sk {
namespace {

using test::ErrorOf;
using test::Rec;
using test::TestDir;

// Each test gets its own temporary folder, and stats names a file in it that exists only once a
// test writes it.
class DeletePlayer : public testing::Test {
protected:
    TestDir dir;
    std::filesystem::path stats = dir / "stats.log";
};

TEST_F(DeletePlayer, BlanksEveryRecordOfTheNameAndNoOtherByte) {
    // Both "Ace" records carry old name characters and an alignment byte that must stay.
    TPlayerRec ace1 = Rec("Acerbic", 12, 3, 4, 180, 500, 60, 45, 345);
    // NameLen 3 makes the record's name "Ace" while NameChars still holds "Acerbic", so the bytes
    // past the name must survive the deletion untouched.
    ace1.NameLen = 3;
    // A nonzero alignment byte lets the expected bytes show that the deletion rewrites only the
    // listed fields, not the whole record.
    ace1.Align = 0x7E;
    // Negative values in every counter show that each listed field is overwritten whatever it
    // held, and NameChars[20] is a stray byte that must also stay.
    TPlayerRec ace2 = Rec("Ace", -1, -2, -3, -4, -5, -6, -7, -8);
    ace2.NameChars[20] = 'z';
    // Only the first and fourth records are named exactly "Ace"; matching takes the whole name and
    // its case, so "ace", "Ac" and "Acex" stay.
    const std::vector<TPlayerRec> before = {ace1, Rec("ace", 1, 1, 1), Rec("Ac", 2, 2, 2), ace2, Rec("Acex", 3)};
    dir.WriteRecords("stats.log", before);

    // The result counts the records blanked, two here.
    EXPECT_EQ(Delete_Player(stats, "Ace"), 2);

    // Offsets: 0 length, 52 Kills, 56 Deaths, 60 GamesPlayed, 64 HitAverage, 68 HitTotal,
    // 80 SkillPoints; 72 RoundsFired, 76 RoundsTaken and the rest stay.
    auto blanked = [](TPlayerRec r) {
        // The expected record starts from the record's own bytes, so name characters, alignment,
        // RoundsFired and RoundsTaken come through unchanged and only the length byte and the
        // listed counters differ.
        std::string b = test::RecordBytes(r);
        b[0] = 0;
        const std::int32_t zero = 0, one = 1;
        // Offset 60 is left out of the zeroing because GamesPlayed is set to 1 below: a blanked
        // record keeps one game, not zero.
        for (std::size_t off : {52u, 56u, 64u, 68u, 80u})
            std::memcpy(&b[off], &zero, 4);
        std::memcpy(&b[60], &one, 4);
        return b;
    };
    std::string want = blanked(ace1);
    // Records 1 and 2, "ace" and "Ac", are expected back exactly as written.
    for (std::size_t i = 1; i < 3; ++i)
        want += test::RecordBytes(before[i]);
    want += blanked(ace2) + test::RecordBytes(before[4]);
    EXPECT_EQ(dir.Read("stats.log"), want);
    // A deletion that changed records also creates the ledger file beside the stats file.
    EXPECT_EQ(dir.Files(), (std::vector<std::string>{"stats-ledger.jsonl", "stats.log"}));
}

TEST_F(DeletePlayer, WithoutANameOrAMatchTheFileStaysAsItIs) {
    // The "tail" bytes leave a partial record at the end, which a full read would fail on.
    dir.WriteRecords("stats.log", {Rec("Ace", 1, 2, 3)}, "tail");
    const std::string before = dir.Read("stats.log");
    EXPECT_EQ(Delete_Player(stats, std::nullopt), 0); // not even read to its damaged end
    EXPECT_EQ(dir.Read("stats.log"), before);

    dir.WriteRecords("stats.log", {Rec("Ace", 1, 2, 3)});
    EXPECT_EQ(Delete_Player(stats, "Bob"), 0);
    // An empty name blanks nothing here, and the record keeps its name.
    EXPECT_EQ(Delete_Player(stats, ""), 0);
    EXPECT_EQ(dir.ReadRecords("stats.log")[0].Name(), "Ace");
}

TEST_F(DeletePlayer, MissingFileIsNotOpened) {
    // A missing file gives nullopt rather than 0, and neither a stats file nor a ledger is
    // created.
    EXPECT_EQ(Delete_Player(stats, "Ace"), std::nullopt);
    EXPECT_TRUE(dir.Files().empty());
}

TEST_F(DeletePlayer, DamagedFileFailsAndChangesNothing) {
    // The 83 trailing bytes are a partial record after two whole ones.
    dir.WriteRecords("stats.log", {Rec("Ace", 1, 2, 3), Rec("Bob")}, std::string(83, 'x'));
    const std::string before = dir.Read("stats.log");
    // The read fails before any write, so neither the stats file nor the ledger appears changed,
    // although "Ace" is in a whole record.
    EXPECT_EQ(ErrorOf([&] { Delete_Player(stats, "Ace"); }), "Read beyond end of file");
    EXPECT_EQ(dir.Read("stats.log"), before);
    EXPECT_EQ(dir.Files(), std::vector<std::string>{"stats.log"});
}

// Games / skill of each record: a deleted record (1 / 0), players with 2, 3 games, one
// with 0 games, one with negative games (a wrapped count), and extreme skills.
std::vector<TPlayerRec> PruneFixture() {
    // The shape a deletion leaves: an empty name, no kills or deaths and one game.
    TPlayerRec deleted = Rec("", 0, 0, 1);
    deleted.NameChars[0] = 'X'; // old characters, kept byte for byte when it stays
    // In each Rec the fourth argument is the games and the last is the skill points; Lowest pairs
    // the most games with the least skill, so the two thresholds split the records differently.
    return {deleted,
            Rec("Two", 5, 1, 2, 0, 0, 0, 0, 50),
            Rec("Three", 5, 1, 3, 0, 0, 0, 0, -5),
            Rec("None", 5, 1, 0, 0, 0, 0, 0, 100),
            Rec("Wrapped", 5, 1, -1, 0, 0, 0, 0, INT_MAX),
            Rec("Lowest", 5, 1, INT_MAX, 0, 0, 0, 0, INT_MIN)};
}

// One prune run: the field compared, the threshold as typed, and the names expected to survive, in
// file order.
struct PruneCase {
    PruneBy by;
    std::string threshold;
    std::vector<std::string> kept;
};

void PrintTo(const PruneCase& c, std::ostream* os) {
    *os << (c.by == PruneBy::GamesPlayed ? "games " : "skill ") << "'" << c.threshold << "'";
}

class Prune : public testing::TestWithParam<PruneCase> {
protected:
    TestDir dir;
    std::filesystem::path stats = dir / "stats.log";
};

TEST_P(Prune, KeepsTheRecordsAboveTheThresholdInOrderAndByteForByte) {
    const PruneCase& c = GetParam();
    const std::vector<TPlayerRec> before = PruneFixture();
    dir.WriteRecords("stats.log", before);

    const PruneResult r = Prune_Players(stats, c.by, c.threshold, NoProgress());
    EXPECT_EQ(r.status, PruneStatus::Pruned);
    // examined counts every record, the deleted one included.
    EXPECT_EQ(r.examined, before.size());
    EXPECT_EQ(r.kept, c.kept.size());

    // Names are unique in the fixture and kept is in file order, so want is the surviving records
    // in their original order.
    std::string want;
    for (const std::string& name : c.kept) {
        for (const TPlayerRec& rec : before) {
            if (rec.Name() == name) want += test::RecordBytes(rec);
        }
    }
    // The rewritten file must match those records byte for byte, so a kept deleted record still
    // carries its stray 'X'.
    EXPECT_EQ(dir.Read("stats.log"), want);
    // Only a pruning that removed a record has a change to write to the ledger.
    const std::vector<std::string> files = r.kept < r.examined
                                               ? std::vector<std::string>{"stats-ledger.jsonl", "stats.log"}
                                               : std::vector<std::string>{"stats.log"};
    EXPECT_EQ(dir.Files(), files);
}

// A record stays only when its value is strictly greater than the threshold: with games "1" the
// deleted record (1 game) goes while Two (2) stays. "  $FFFFFFFF" keeps the same records as "-1",
// so leading spaces are accepted and the $ form is read as a 32-bit value.
INSTANTIATE_TEST_SUITE_P(Thresholds, Prune,
                         testing::Values(
                             // Games 0: every record with a game stays, the deleted one too (its games are 1).
                             PruneCase{PruneBy::GamesPlayed, "0", {"", "Two", "Three", "Lowest"}},
                             PruneCase{PruneBy::GamesPlayed, "1", {"Two", "Three", "Lowest"}},
                             PruneCase{PruneBy::GamesPlayed, "2", {"Three", "Lowest"}},
                             // Signed: -1 games is not more than -1; an unsigned compare would keep it.
                             PruneCase{PruneBy::GamesPlayed, "-1", {"", "Two", "Three", "None", "Lowest"}},
                             PruneCase{PruneBy::GamesPlayed, "  $FFFFFFFF", {"", "Two", "Three", "None", "Lowest"}},
                             PruneCase{PruneBy::GamesPlayed, "2147483647", {}},
                             PruneCase{PruneBy::SkillPoints, "-1", {"", "Two", "None", "Wrapped"}},
                             PruneCase{PruneBy::SkillPoints, "0", {"Two", "None", "Wrapped"}},
                             PruneCase{PruneBy::SkillPoints, "-2147483648", {"", "Two", "Three", "None", "Wrapped"}}));

class PruneEdge : public testing::Test {
protected:
    TestDir dir;
    std::filesystem::path stats = dir / "stats.log";
};

// Each bad text must raise the integer error, leave the file as it was and create no ledger; "1 "
// shows trailing spaces are refused though leading ones are accepted.
TEST_F(PruneEdge, AnInvalidThresholdWithRecordsFailsAndChangesNothing) {
    dir.WriteRecords("stats.log", PruneFixture());
    const std::string before = dir.Read("stats.log");
    for (const char* text : {"abc", "1 ", "-", "   ", "+-1", "0x"}) {
        EXPECT_EQ(ErrorOf([&] { Prune_Players(stats, PruneBy::SkillPoints, text, NoProgress()); }),
                  "'" + std::string(text) + "' is not a valid integer value");
        EXPECT_EQ(dir.Read("stats.log"), before);
        EXPECT_EQ(dir.Files(), std::vector<std::string>{"stats.log"});
    }
}

// An empty stats file leaves nothing to compare, so "abc" is never converted; the run reports
// Pruned and writes no ledger.
TEST_F(PruneEdge, AnInvalidThresholdIsNeverConvertedWithoutRecords) {
    dir.Write("stats.log", "");
    EXPECT_EQ(Prune_Players(stats, PruneBy::GamesPlayed, "abc", NoProgress()).status, PruneStatus::Pruned);
    EXPECT_EQ(dir.Read("stats.log"), "");
    EXPECT_EQ(dir.Files(), std::vector<std::string>{"stats.log"});
}

TEST_F(PruneEdge, NothingHappensWithoutAThresholdOrAStatsFile) {
    // Without a stats file the run is NotRun even with an invalid threshold, and nothing is
    // created.
    EXPECT_EQ(Prune_Players(stats, PruneBy::GamesPlayed, "abc", NoProgress()).status, PruneStatus::NotRun);
    EXPECT_TRUE(dir.Files().empty());

    dir.WriteRecords("stats.log", PruneFixture());
    const std::string before = dir.Read("stats.log");
    // An empty threshold is NotRun even when records exist, and the file is not rewritten.
    EXPECT_EQ(Prune_Players(stats, PruneBy::GamesPlayed, "", NoProgress()).status, PruneStatus::NotRun);
    EXPECT_EQ(dir.Read("stats.log"), before);
}

TEST_F(PruneEdge, ADamagedFileFailsAndChangesNothing) {
    // The "partial" bytes sit after the fixture's whole records, short of a full record.
    dir.WriteRecords("stats.log", PruneFixture(), "partial");
    const std::string before = dir.Read("stats.log");
    EXPECT_EQ(ErrorOf([&] { Prune_Players(stats, PruneBy::GamesPlayed, "1", NoProgress()); }),
              "Read beyond end of file");
    EXPECT_EQ(dir.Read("stats.log"), before);
    EXPECT_EQ(dir.Files(), std::vector<std::string>{"stats.log"});
}

TEST_F(PruneEdge, DiskFullChangesNothing) {
    std::vector<TPlayerRec> recs;
    // One hundred records of 5 games each, so a games threshold of 1 keeps them all.
    for (int i = 0; i < 100; ++i)
        recs.push_back(Rec("P" + std::to_string(i), 0, 0, 5));
    dir.WriteRecords("stats.log", recs);
    const std::string before = dir.Read("stats.log");
    // Files are limited to 500 bytes, well below the size of 100 records, so writing the pruned
    // copy fails with "Disk full"; the original stays and no ledger or leftover file remains.
    EXPECT_EQ(test::WithFileSizeLimit(500, [&] { Prune_Players(stats, PruneBy::GamesPlayed, "1", NoProgress()); }),
              "Disk full");
    EXPECT_EQ(dir.Read("stats.log"), before);
    EXPECT_EQ(dir.Files(), std::vector<std::string>{"stats.log"});
}

TEST(RemoveStatsFile, RemovesTheFileAndIgnoresAMissingOne) {
    TestDir dir;
    // Two files show that the removal touches only the named one and that the ledger is added next
    // to what remains.
    dir.WriteRecords("coop_stats.log", {Rec("Ace")});
    dir.WriteRecords("stats.log", {Rec("Bob")});
    Delete_Stats_File(dir / "coop_stats.log");
    EXPECT_EQ(dir.Files(), (std::vector<std::string>{"stats-ledger.jsonl", "stats.log"}));
    // Removing the now missing file raises no error.
    Delete_Stats_File(dir / "coop_stats.log");
    // The missing file's removal was written once, for the file that was there.
    EXPECT_EQ(test::LedgerKinds(dir.Read("stats-ledger.jsonl")), std::vector<std::string>{"remove Cooperative"});
    // The question and the notice only wrap the game type name given.
    EXPECT_EQ(RemoveStatsFileQuestion("Cooperative"), "Are you sure you want to delete your Cooperative Stats file?");
    EXPECT_EQ(RemoveStatsFileNotice("Adversarial"), "Your Adversarial Stats file has been deleted.");
}

} // namespace
} // namespace sk
