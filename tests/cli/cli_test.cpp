// The built skirmora-stats-cli on a real directory.
#include <gtest/gtest.h>

#include "support/results_log_writer.h"
#include "support/cli_command.h"
#include "support/test_dir.h"

namespace sk {
namespace {

using test::RunCommand;
using test::TestDir;

std::string Cli(const TestDir& dir, const std::string& args) { return test::CliCommand(dir, args); }

// With no results log, a poll succeeds and prints nothing.
TEST(Cli, PollThenList) {
    TestDir dir;
    std::string out;
    EXPECT_EQ(RunCommand(Cli(dir, "poll"), &out), 0);
    EXPECT_EQ(out, "");
    // The log stores Émile's name with a single byte for é, and list below prints it as the two
    // UTF-8 bytes.
    dir.Write("RSResults0.log", test::ResultsLogText("Cooperative", {{"3", "Zoe", "4", "40", "9", "9"},
                                                                     {"1", "\xE9mile", "2", "20", "9", "9"},
                                                                     {"1", "adam", "1", "10", "9", "9"}}));
    EXPECT_EQ(RunCommand(Cli(dir, "poll"), &out), 0);
    EXPECT_EQ(out, "merged 3 players into coop_stats.log (Cooperative)\n");
    EXPECT_FALSE(dir.Exists("RSResults0.log"));

    EXPECT_EQ(RunCommand(Cli(dir, "list Cooperative --json"), &out), 0);
    // The players come out as adam, Zoe, Émile, not in log order. Kills are 4 + 2 + 1 = 7, and
    // only Zoe's status 3 counts a death.
    EXPECT_EQ(out, "{\"game_type\": \"Cooperative\", \"players\": [\"adam\", \"Zoe\", \"\xC3\xA9mile\"], "
                   "\"total_players\": 3, \"total_kills\": 7, \"total_deaths\": 1}\n");
    EXPECT_EQ(RunCommand(Cli(dir, "list Cooperative"), &out), 0);
    EXPECT_EQ(out, "adam\nZoe\n\xC3\xA9mile\nTotal Players: 3\nTotal Kills: 7\nTotal Deaths: 1\n");
    // A game type that has no stats file lists as empty and exits 0.
    EXPECT_EQ(RunCommand(Cli(dir, "list Adversarial --json"), &out), 0);
    EXPECT_EQ(out, "{\"game_type\": \"Adversarial\", \"players\": [], \"total_players\": 0, \"total_kills\": 0, "
                   "\"total_deaths\": 0}\n");
}

TEST(Cli, ErrorsAndUsage) {
    TestDir dir;
    dir.Write("RSResults0.log", test::ResultsLogText("Adversarial", {{"1", "Ace", "lots"}}));
    std::string out;
    // A merge failure exits 1. Only the start of the set-aside name is checked, because the rest
    // of it is a time stamp.
    EXPECT_EQ(RunCommand(Cli(dir, "poll 2>&1"), &out), 1);
    EXPECT_TRUE(out.starts_with("skirmora-stats-cli: 'lots' is not a valid integer value. The results log was "
                                "kept as RSResults0-rejected-"))
        << out;
    // 100 bytes is not a whole number of records, so reading the stats file fails.
    dir.Write("stats.log", std::string(100, 'x'));
    EXPECT_EQ(RunCommand(Cli(dir, "list Adversarial 2>&1"), &out), 1);
    EXPECT_EQ(out, "skirmora-stats-cli: Read beyond end of file\n");
    // Status 2 marks a usage error: a game type in the wrong case, an unknown command, or no
    // command at all.
    EXPECT_EQ(RunCommand(Cli(dir, "list adversarial 2>/dev/null")), 2);
    EXPECT_EQ(RunCommand(Cli(dir, "frobnicate 2>/dev/null")), 2);
    EXPECT_EQ(RunCommand(Cli(dir, "2>/dev/null")), 2);
    EXPECT_EQ(RunCommand(Cli(dir, "--help"), &out), 0);
    EXPECT_NE(out.find("usage: skirmora-stats-cli"), std::string::npos);
}

} // namespace
} // namespace sk
