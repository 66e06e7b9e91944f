// The built skirmora-stats-cli: rank, export, delete, prune and remove on a real directory.
#include <gtest/gtest.h>

#include <climits>
#include <iomanip>
#include <sstream>

#include "support/cli_command.h"
#include "support/ledger_text.h"
#include "support/test_dir.h"

namespace sk {
namespace {

using test::Rec;
using test::RunCommand;
using test::TestDir;

std::string Cli(const TestDir& dir, const std::string& args) { return test::CliCommand(dir, args); }

TEST(CliPlayerCommands, RankPrintsTheRankingAndRewritesTheFile) {
    TestDir dir;
    std::string out;
    // With no stats file, rank prints an empty ranking, exits 0 and creates no file.
    EXPECT_EQ(RunCommand(Cli(dir, "rank Cooperative --json"), &out), 0);
    EXPECT_EQ(out, "{\"game_type\": \"Cooperative\", \"ranking\": []}\n");
    EXPECT_TRUE(dir.Files().empty());

    // The middle record has an empty name, and Émile is stored with a single byte for É.
    dir.WriteRecords("coop_stats.log",
                     {Rec("Mid", 7, 0, 3, 100, 11, 12), Rec(""), Rec("\xC9mile", 1001, 0, 1, 50, 1, 2)});
    EXPECT_EQ(RunCommand(Cli(dir, "rank Cooperative --json"), &out), 0);
    // Players are ranked by skill points, highest first: Émile's 100150 comes ahead of Mid's 733.
    // The empty-named record is left out, and É is printed in UTF-8.
    EXPECT_EQ(out, "{\"game_type\": \"Cooperative\", \"ranking\": ["
                   "{\"rank\": 1, \"name\": \"\xC3\x89mile\", \"skill_points\": 100150, \"kills\": 1001, "
                   "\"deaths\": 0, \"rounds_fired\": 1, \"rounds_taken\": 2, \"hit_average\": 50, "
                   "\"games_played\": 1}, "
                   "{\"rank\": 2, \"name\": \"Mid\", \"skill_points\": 733, \"kills\": 7, \"deaths\": 0, "
                   "\"rounds_fired\": 11, \"rounds_taken\": 12, \"hit_average\": 33, \"games_played\": 3}]}\n");
    // rank rewrites the file without the empty-named record, so 3 records become 2.
    EXPECT_EQ(dir.ReadRecords("coop_stats.log").size(), 2u);
    EXPECT_EQ(RunCommand(Cli(dir, "rank Cooperative"), &out), 0);
    EXPECT_NE(out.find("     2  Mid             733            7"), std::string::npos) << out;
}

TEST(CliPlayerCommands, RankTableColumnsHoldAnyInt32AndEscapedNames) {
    // The rows are put together by hand; they must read as the fields set in columns would.
    TestDir dir;
    // Low's skill points, -2147483608, and the INT_MIN and INT_MAX put in fired and taken are
    // eleven characters long, so every numeric column has to hold a value that wide.
    dir.WriteRecords("stats.log", {Rec("Low", -21474836, 0, 1, -8, INT_MIN, INT_MAX),
                                   Rec("Tab\tName", 7, 3, 2, 40, 100, 5), Rec("Zero")});
    std::string out;
    ASSERT_EQ(RunCommand(Cli(dir, "rank Adversarial"), &out), 0);
    // Builds one expected row: the rank right-aligned in 6, two blanks, the name padded to 11,
    // skill points in 14 and each later column in 13. The padding assumes names of at most 11
    // characters; the escaped tab name is exactly 11.
    const auto row = [](int rank, const std::string& name, std::initializer_list<long long> values) {
        std::ostringstream line;
        line << std::setw(6) << rank << "  " << name << std::string(11 - name.size(), ' ') << std::setw(14)
             << *values.begin();
        for (auto it = values.begin() + 1; it != values.end(); ++it)
            line << std::setw(13) << *it;
        return line.str() + "\n";
    };
    EXPECT_EQ(out, "  Rank  Name         Skill Points        Kills       Deaths Rounds Fired Rounds Taken  Hit Average "
                   "Games Played\n" +
                       row(1, "Tab\\x09Name", {175, 7, 3, 100, 5, 0, 2}) + row(2, "Zero", {0, 0, 0, 0, 0, 0, 1}) +
                       row(3, "Low", {-2147483608, -21474836, 0, INT_MIN, INT_MAX, -8, 1}));
}

TEST(CliPlayerCommands, ExportWritesThePageOrSaysTheStatsFileIsMissing) {
    TestDir dir;
    std::string out;
    // Without a stats file, export fails with status 1 and writes no page.
    EXPECT_EQ(RunCommand(Cli(dir, "export Adversarial page.html 2>&1"), &out), 1);
    EXPECT_EQ(out, "skirmora-stats-cli:  .log file not found.  HTML file was NOT created.\n");
    EXPECT_TRUE(dir.Files().empty());

    dir.WriteRecords("stats.log", {Rec("Ace", 3, 1, 1, 40, 0, 0, 40)});
    // A UTF-8 comment is written in single bytes; what Latin-1 lacks becomes '?'.
    EXPECT_EQ(RunCommand(Cli(dir, "export Adversarial page.html --comment 'Caf\xC3\xA9 \xE2\x98\x95'"), &out), 0);
    EXPECT_EQ(out, "Your HTML File was created successfully.\n");
    const std::string page = dir.Read("page.html");
    EXPECT_NE(page.find("Comments: <font color=\"00FF00\">Caf\xE9 ?</small>"), std::string::npos);
    EXPECT_NE(page.find("playing <font color=\"00FF00\">Adversarial <font"), std::string::npos);
    EXPECT_TRUE(page.ends_with("<tr></tr></table></div>"));

    EXPECT_EQ(RunCommand(Cli(dir, "export Adversarial page.html"), &out), 0);
    // Without --comment, the page says None.
    EXPECT_NE(dir.Read("page.html").find("Comments: <font color=\"00FF00\">None</small>"), std::string::npos);
    // An empty file name fails with status 1, and export leaves no ledger or other file behind.
    EXPECT_EQ(RunCommand(Cli(dir, "export Adversarial '' 2>&1"), &out), 1);
    EXPECT_EQ(out, "skirmora-stats-cli: I/O error 105\n");
    EXPECT_EQ(dir.Files(), (std::vector<std::string>{"page.html", "stats.log"}));
}

TEST(CliPlayerCommands, DeletePruneAndRemove) {
    TestDir dir;
    // Zoë is stored twice, with the single byte \xEB for ë.
    dir.WriteRecords("stats.log", {Rec("Zo\xEB", 1, 1, 1), Rec("Bob", 1, 1, 5), Rec("Zo\xEB", 1, 1, 9)});
    std::string out;
    // The name given in UTF-8 matches both single-byte records.
    EXPECT_EQ(RunCommand(Cli(dir, "delete Adversarial 'Zo\xC3\xAB'"), &out), 0);
    EXPECT_EQ(out, "deleted 2 records of 'Zo\xC3\xAB'\n");
    // A name with no record is not an error and exits 0.
    EXPECT_EQ(RunCommand(Cli(dir, "delete Adversarial Nobody"), &out), 0);
    EXPECT_EQ(out, "no record of Adversarial carries the name 'Nobody'\n");
    // Deleted records keep their slots, so the file still holds three records.
    EXPECT_EQ(dir.Read("stats.log").size(), 3 * kRecSize);

    // The deleted records have one game each, Bob five.
    EXPECT_EQ(RunCommand(Cli(dir, "prune Adversarial --games 1"), &out), 0);
    EXPECT_EQ(out, "removed 2 of 3 records, kept 1\n");
    EXPECT_EQ(dir.ReadRecords("stats.log")[0].Name(), "Bob");
    // A value that is not an integer fails with status 1.
    EXPECT_EQ(RunCommand(Cli(dir, "prune Adversarial --skill five 2>&1"), &out), 1);
    EXPECT_EQ(out, "skirmora-stats-cli: 'five' is not a valid integer value\n");

    // Without --yes and with stdin at end of file, remove fails with status 1 and keeps the file.
    EXPECT_EQ(RunCommand(Cli(dir, "remove Adversarial < /dev/null 2>/dev/null"), &out), 1);
    EXPECT_TRUE(dir.Exists("stats.log"));
    EXPECT_EQ(RunCommand(Cli(dir, "remove Adversarial --yes"), &out), 0);
    EXPECT_EQ(out, "Your Adversarial Stats file has been deleted.\n");
    // The ledger stays: it met a file it did not make, then each change that took effect.
    EXPECT_EQ(dir.Files(), std::vector<std::string>{"stats-ledger.jsonl"});
    EXPECT_EQ(test::LedgerKinds(dir.Read("stats-ledger.jsonl")),
              (std::vector<std::string>{"base Adversarial", "delete Adversarial", "prune Adversarial",
                                        "remove Adversarial"}));
}

} // namespace
} // namespace sk
