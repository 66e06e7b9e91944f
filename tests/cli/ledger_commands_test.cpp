// The built skirmora-stats-cli: history, undo, verify and rebuild on a real game folder,
// and a ledger file that is not a plain file.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "support/cli_command.h"
#include "support/results_log_writer.h"
#include "support/test_dir.h"

namespace sk {
namespace {

using test::GameResult;
using test::ResultsLogText;
using test::RunCommand;
using test::TestDir;

std::string Cli(const TestDir& dir, const std::string& args) { return test::CliCommand(dir, args); }

// Fails the test unless the poll exits 0 and the results log is gone afterwards.
void Poll(const TestDir& dir, const std::string& type, const std::vector<GameResult>& results) {
    dir.Write("RSResults0.log", ResultsLogText(type, results));
    std::string out;
    ASSERT_EQ(RunCommand(Cli(dir, "poll"), &out), 0) << out;
    ASSERT_FALSE(std::filesystem::exists(dir / "RSResults0.log")) << out;
}

// Three games: two Adversarial around one Cooperative, names with a tab and an É.
void ThreeGames(const TestDir& dir) {
    // The three polls become ledger games 1, 2 and 3 in this order, so game 2 is the Cooperative
    // one.
    Poll(dir, "Adversarial", {{"2", "Vex", "3", "40", "100", "9"}, {"1", "Tab\tName", "1", "20", "50", "4"}});
    Poll(dir, "Cooperative", {{"0", "Mole", "5", "10", "20", "1"}});
    Poll(dir, "Adversarial", {{"1", "\xC9mile", "7", "70", "90", "2"}, {"3", "Vex", "2", "30", "60", "5"}});
}

TEST(CliLedger, HistoryListsTheGamesNewestFirstAndKeepsOnePlayersLines) {
    TestDir dir;
    ThreeGames(dir);
    std::string out;
    // sed strips the two blanks and the time stamp ending in Z after each game number, so the
    // output does not depend on when the test ran.
    ASSERT_EQ(RunCommand(Cli(dir, "history Adversarial | sed 's/  20[0-9T:-]*Z//'"), &out), 0);
    // The newest game comes first. Each name is padded to the longest name in its game plus two
    // blanks, and É counts as one character. In game 3 Émile sets a width of 7, so Vex gets four
    // blanks. In game 1 the tab, printed as \x09, gives a name of 11 characters, so Vex gets ten
    // blanks.
    EXPECT_EQ(out, "game 3\n"
                   "  \xC3\x89mile  status 1  kills 7  hit 70  fired 90  taken 2\n"
                   "  Vex    status 3  kills 2  hit 30  fired 60  taken 5\n"
                   "game 1\n"
                   "  Vex          status 2  kills 3  hit 40  fired 100  taken 9\n"
                   "  Tab\\x09Name  status 1  kills 1  hit 20  fired 50  taken 4\n");

    // --player keeps only that player's lines and --last 1 keeps only the newest game. Alone in
    // his game, Vex is padded to 5.
    ASSERT_EQ(RunCommand(Cli(dir, "history Adversarial --player Vex --last 1 | sed 's/  20[0-9T:-]*Z//'"), &out), 0);
    EXPECT_EQ(out, "game 3\n  Vex  status 3  kills 2  hit 30  fired 60  taken 5\n");
    // In JSON the status stays a string while the counts are numbers. Each game also carries its
    // time, taken_back and sha256.
    ASSERT_EQ(RunCommand(Cli(dir, "history Adversarial --player '\xC3\x89mile' --json"), &out), 0);
    EXPECT_TRUE(out.starts_with("{\"game_type\": \"Adversarial\", \"games\": [{\"id\": 3, \"time\": \"20")) << out;
    EXPECT_NE(out.find("\"taken_back\": false, \"sha256\": \""), std::string::npos) << out;
    EXPECT_TRUE(out.ends_with("\"players\": [{\"name\": \"\xC3\x89mile\", \"status\": \"1\", \"kills\": 7, "
                              "\"hit\": 70, \"fired\": 90, \"taken\": 2}]}]}\n"))
        << out;
    ASSERT_EQ(RunCommand(Cli(dir, "history Cooperative --player Vex"), &out), 0);
    EXPECT_EQ(out, "");

    ASSERT_EQ(RunCommand(Cli(dir, "undo 1"), &out), 0);
    ASSERT_EQ(RunCommand(Cli(dir, "history Adversarial --last 2 | grep ^game | sed 's/  20[0-9T:-]*Z//'"), &out), 0);
    EXPECT_EQ(out, "game 3\ngame 1  (taken back)\n");

    // Each of these is a usage error with status 2: a missing or extra argument, a --last of zero
    // or not a number, an undo id of zero or with trailing characters, or an unknown game type.
    for (const char* wrong : {"history", "history Adversarial --last 0", "history Adversarial --last x",
                              "history Adversarial Cooperative", "history Adversarial --player", "undo",
                              "undo 0", "undo 2x", "verify", "rebuild Versus"}) {
        EXPECT_EQ(RunCommand(Cli(dir, std::string(wrong) + " 2>/dev/null"), &out), 2) << wrong;
    }
}

TEST(CliLedger, UndoTakesAGameBackOnceAndPassesOverPlayersDeletedSince) {
    TestDir dir;
    ThreeGames(dir);
    std::string out;
    // Vex is deleted before his game is taken back, so undo has to pass over him.
    ASSERT_EQ(RunCommand(Cli(dir, "delete Adversarial Vex"), &out), 0);
    ASSERT_EQ(RunCommand(Cli(dir, "undo 3 2>&1"), &out), 0);
    // Only Émile's record remains to take game 3 back from, hence 1 player; Vex is named on a line
    // of his own.
    EXPECT_EQ(out, "took game 3 (Adversarial) back from 1 player\n"
                   "passed over Vex: deleted, pruned or removed since\n");
    // Émile played game 3 only: left with no games, a deleted record as Delete Player makes one.
    const auto recs = dir.ReadRecords("stats.log");
    // Émile is the third record. Vex's blanked slot and the tab-named player come before him.
    ASSERT_EQ(recs.size(), 3u);
    EXPECT_EQ(recs[2].NameLen, 0);
    EXPECT_EQ(recs[2].GamesPlayed, 1);
    EXPECT_EQ(recs[2].RoundsFired, 0);
    EXPECT_EQ(RunCommand(Cli(dir, "verify Adversarial"), &out), 0) << out;

    // Undoing the same game twice, or a game the ledger never held, fails with status 1 and the
    // message shown.
    EXPECT_EQ(RunCommand(Cli(dir, "undo 3 2>&1"), &out), 1);
    EXPECT_EQ(out, "skirmora-stats-cli: Game 3 has already been taken back.\n");
    EXPECT_EQ(RunCommand(Cli(dir, "undo 4 2>&1"), &out), 1);
    EXPECT_EQ(out, "skirmora-stats-cli: The ledger holds no game 4.\n");

    // Game 2 is Cooperative: taken back from its own file.
    ASSERT_EQ(RunCommand(Cli(dir, "undo 2"), &out), 0);
    EXPECT_EQ(out, "took game 2 (Cooperative) back from 1 player\n");
    EXPECT_EQ(dir.ReadRecords("coop_stats.log").at(0).NameLen, 0);
    EXPECT_EQ(RunCommand(Cli(dir, "verify Cooperative"), &out), 0) << out;
}

TEST(CliLedger, VerifyNamesEachDifferingPlayerAndRebuildMendsTheFile) {
    TestDir dir;
    ThreeGames(dir);
    std::string out;
    ASSERT_EQ(RunCommand(Cli(dir, "verify Adversarial"), &out), 0);
    EXPECT_EQ(out, "stats.log agrees with the ledger\n");

    // Something outside the program changes one total and drops a player.
    auto recs = dir.ReadRecords("stats.log");
    // Vex is the first record, with 5 kills. The last record, Émile's, is dropped.
    recs[0].Kills += 100;
    recs.pop_back();
    dir.WriteRecords("stats.log", recs);
    const std::string changed = dir.Read("stats.log");
    ASSERT_EQ(RunCommand(Cli(dir, "verify Adversarial"), &out), 1);
    // verify exits 1 with one line per differing player; the tab-named player agrees and is not
    // named. The ledger's Vex totals sum games 1 and 3: kills 3 + 2, hit 40 + 30, fired 100 + 60,
    // taken 9 + 5, and one death from each of statuses 2 and 3.
    EXPECT_EQ(out, "Vex: stats.log has kills 105, deaths 2, games 2, hit 70, fired 160, taken 14; "
                   "the ledger has kills 5, deaths 2, games 2, hit 70, fired 160, taken 14\n"
                   "\xC3\x89mile: stats.log has no record; "
                   "the ledger has kills 7, deaths 0, games 1, hit 70, fired 90, taken 2\n");

    ASSERT_EQ(RunCommand(Cli(dir, "rebuild Adversarial"), &out), 0);
    // rebuild keeps the file it replaces, byte for byte, under the .before-rebuild name.
    EXPECT_EQ(out, "wrote 3 players to stats.log; the old file was kept as stats.log.before-rebuild\n");
    EXPECT_EQ(dir.Read("stats.log.before-rebuild"), changed);
    EXPECT_EQ(RunCommand(Cli(dir, "verify Adversarial"), &out), 0) << out;
    recs = dir.ReadRecords("stats.log");
    ASSERT_EQ(recs.size(), 3u);
    EXPECT_EQ(recs[0].Name(), "Vex"); // in order of first appearance
    // The rebuilt Vex has 5 kills, 2 deaths and hit 70 over 2 games. The expected skill points are
    // 500 / 3 + 35, using integer division.
    EXPECT_EQ(recs[0].SkillPoints, 500 / 3 + 35);

    // A stats file that is gone without the ledger knowing: verify says so, undo cannot
    // take a game back from it, rebuild brings it back.
    std::filesystem::remove(dir / "coop_stats.log");
    EXPECT_EQ(RunCommand(Cli(dir, "verify Cooperative"), &out), 1);
    EXPECT_EQ(RunCommand(Cli(dir, "undo 2 2>&1"), &out), 1);
    EXPECT_EQ(out, "skirmora-stats-cli: There is no coop_stats.log to take game 2 back from; rebuild it from the "
                   "ledger first.\n");
    ASSERT_EQ(RunCommand(Cli(dir, "rebuild Cooperative"), &out), 0);
    EXPECT_EQ(out, "wrote 1 player to coop_stats.log\n");
    // After the removal the ledger holds no history to rebuild from.
    ASSERT_EQ(RunCommand(Cli(dir, "remove Cooperative --yes"), &out), 0);
    EXPECT_EQ(RunCommand(Cli(dir, "rebuild Cooperative 2>&1"), &out), 1);
    EXPECT_EQ(out, "skirmora-stats-cli: The ledger holds no Cooperative games to rebuild from.\n");
    EXPECT_FALSE(std::filesystem::exists(dir / "coop_stats.log"));
}

// A ledger planted as a link or a fifo is not written through (a recorder running as
// another user would append to whatever it points to) and the game stays unmerged.
TEST(CliLedger, ALedgerThatIsNoPlainFileIsRefusedAndNothingChanges) {
    // Runs once with a symbolic link to another file and once with a fifo in the ledger's place.
    for (const bool fifo : {false, true}) {
        TestDir dir;
        Poll(dir, "Adversarial", {{"1", "Vex", "3", "40", "100", "9"}});
        const std::string stats = dir.Read("stats.log");
        // The first poll made a real ledger; it is removed so the link or fifo can take its name.
        std::filesystem::remove(dir / "stats-ledger.jsonl");
        dir.Write("elsewhere", "untouched\n");
        if (fifo)
            ASSERT_EQ(::mkfifo((dir / "stats-ledger.jsonl").c_str(), 0666), 0);
        else
            std::filesystem::create_symlink(dir / "elsewhere", dir / "stats-ledger.jsonl");
        dir.Write("RSResults0.log", ResultsLogText("Adversarial", {{"1", "Vex", "1", "1", "1", "1"}}));
        std::string out;
        EXPECT_EQ(RunCommand(Cli(dir, "poll 2>&1"), &out), 1);
        EXPECT_EQ(out, "skirmora-stats-cli: stats-ledger.jsonl is not a regular file; the ledger is not written "
                       "through it\n");
        // The poll is refused before anything is merged, so the link's target, the stats file and
        // the results log all stay as they were.
        EXPECT_EQ(dir.Read("elsewhere"), "untouched\n");
        EXPECT_EQ(dir.Read("stats.log"), stats);
        EXPECT_TRUE(std::filesystem::exists(dir / "RSResults0.log"));
        // Reading the ledger through it fails too, with status 1.
        EXPECT_EQ(RunCommand(Cli(dir, "history Adversarial 2>/dev/null"), &out), 1);
    }
}

} // namespace
} // namespace sk
