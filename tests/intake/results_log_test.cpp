// Reading the results log: positions, line ends, value rules.
#include <gtest/gtest.h>

#include <ostream>

#include "intake/results_log.h"
#include "store/error.h"
#include "support/results_log_writer.h"

namespace sk {
namespace {

using test::GameResult;
using test::ResultsLogText;

std::string ParseError(const std::string& text) {
    try {
        (void)ParseResultsLog(text);
    } catch (const StatsError& e) {
        return e.what();
    }
    return "no error";
}

TEST(ResultsLog, ReadsTheWorkedExample) {
    const auto log = ParseResultsLog(ResultsLogText("Adversarial", {{"3", "Harrier", "12", "47", "310", "18"}}));
    EXPECT_EQ(log.gameType, "Adversarial");
    ASSERT_EQ(log.blocks.size(), 1u);
    const TPlayerRec& r = log.blocks[0];
    EXPECT_EQ(r.Name(), "Harrier");
    EXPECT_EQ(r.Deaths, 1);
    EXPECT_EQ(r.Kills, 12);
    EXPECT_EQ(r.HitTotal, 47);
    EXPECT_EQ(r.RoundsFired, 310);
    EXPECT_EQ(r.RoundsTaken, 18);
    EXPECT_EQ(r.GamesPlayed, 1);
    EXPECT_EQ(r.HitAverage, 0);
    EXPECT_EQ(r.SkillPoints, 0);
}

struct StatusCase {
    std::string status;
    int deaths;
};

void PrintTo(const StatusCase& c, std::ostream* os) { *os << "status '" << c.status << "'"; }

class Status : public ::testing::TestWithParam<StatusCase> {};

TEST_P(Status, AddsADeathOnlyForTwoAndThree) {
    const auto log = ParseResultsLog(ResultsLogText("Adversarial", {{GetParam().status, "P"}}));
    ASSERT_EQ(log.blocks.size(), 1u);
    EXPECT_EQ(log.blocks[0].Deaths, GetParam().deaths) << "'" << GetParam().status << "'";
}

INSTANTIATE_TEST_SUITE_P(Cases, Status,
                         ::testing::Values(StatusCase{"0", 0}, StatusCase{"1", 0}, StatusCase{"2", 1},
                                           StatusCase{"3", 1}, StatusCase{"4", 0}, StatusCase{" 2", 0},
                                           StatusCase{"2 ", 0}, StatusCase{"", 0}));

TEST(ResultsLog, HeaderAndNameLimits) {
    const auto log = ParseResultsLog(ResultsLogText(std::string(30, 'G'), {{"1", std::string(60, 'n')}}));
    EXPECT_EQ(log.gameType, std::string(20, 'G'));
    EXPECT_EQ(log.blocks[0].Name(), std::string(50, 'n'));
    // The value's one further character is dropped, whatever it is.
    EXPECT_EQ(ParseResultsLog("GameTypeCooperativeX\r\n").gameType, "Cooperative");
}

TEST(ResultsLog, NumberValues) {
    EXPECT_EQ(ParseResultsLog(ResultsLogText("Adversarial", {{"1", "P", "   12"}})).blocks[0].Kills, 12);
    EXPECT_EQ(ParseError(ResultsLogText("Adversarial", {{"1", "P", "12 "}})), "'12 ' is not a valid integer value");
    // Only 50 characters are taken from a long kills line; the 50th is dropped.
    const std::string longKills = std::string(49, '7') + "123456";
    EXPECT_EQ(ParseError(ResultsLogText("Adversarial", {{"1", "P", longKills}})),
              "'" + std::string(49, '7') + "' is not a valid integer value");
    const std::string padded = std::string(45, ' ') + "1234" + "XYZ";
    EXPECT_EQ(ParseResultsLog(ResultsLogText("Adversarial", {{"1", "P", padded}})).blocks[0].Kills, 1234);
}

TEST(ResultsLog, EmptyAndHeaderOnlyLogsHoldNoBlocks) {
    EXPECT_EQ(ParseResultsLog("").gameType, "");
    EXPECT_TRUE(ParseResultsLog("").blocks.empty());
    const auto headerOnly = ParseResultsLog(ResultsLogText("Adversarial", {}));
    EXPECT_EQ(headerOnly.gameType, "Adversarial");
    EXPECT_TRUE(headerOnly.blocks.empty());
}

TEST(ResultsLog, LineEnds) {
    // CR alone ends a line as CR LF does.
    const auto cr = ParseResultsLog(ResultsLogText("Adversarial", {{"2", "Cr", "5"}}, "\r"));
    ASSERT_EQ(cr.blocks.size(), 1u);
    EXPECT_EQ(cr.blocks[0].Kills, 5);
    // LF alone ends nothing: the whole file is the header line.
    const auto lf = ParseResultsLog(ResultsLogText("Adversarial", {{"2", "Lf", "5"}}, "\n"));
    EXPECT_TRUE(lf.blocks.empty());
}

TEST(ResultsLog, CtrlZEndsTheFile) {
    const std::string one = ResultsLogText("Adversarial", {{"1", "A", "1"}});
    const std::string two = ResultsLogText("Adversarial", {{"1", "A", "1"}, {"1", "B", "x"}});
    const auto log = ParseResultsLog(one + "\x1A" + two.substr(one.size()));
    ASSERT_EQ(log.blocks.size(), 1u);
    EXPECT_EQ(log.blocks[0].Name(), "A");
}

TEST(ResultsLog, IncompleteBlocks) {
    const std::string full = ResultsLogText("Adversarial", {{"1", "A", "1", "2", "3", "4"}});
    // Cut within the block's last three lines: still complete.
    const std::size_t lastThree = full.rfind("Medals");
    EXPECT_EQ(ParseResultsLog(full.substr(0, lastThree)).blocks.size(), 1u);
    // Cut before the kills line: the missing value is empty.
    const std::size_t kills = full.find("PlayerKills");
    EXPECT_EQ(ParseError(full.substr(0, kills)), "'' is not a valid integer value");
    // One empty line after the last block starts another block.
    EXPECT_EQ(ParseError(full + "\r\n"), "'' is not a valid integer value");
}

TEST(ResultsLog, FirstFailingValueInFileOrderIsReported) {
    const auto text = ResultsLogText("Adversarial", {{"1", "A", "1", "bad-hit"}, {"1", "B", "bad-kills"}});
    EXPECT_EQ(ParseError(text), "'bad-hit' is not a valid integer value");
}

TEST(ResultsLog, ShortStatusLineShiftsTheRestOfTheBlock) {
    std::string text = ResultsLogText("Adversarial", {{"2", "Shifted", "1", "2", "3", "4"}});
    const std::size_t status = text.find("PlayerStatus    2;");
    text.replace(status, 18, "St"); // a line of 2 characters: the skip runs on into the name line
    EXPECT_EQ(ParseError(text), "'' is not a valid integer value"); // kills taken from the hit line
}

} // namespace
} // namespace sk
