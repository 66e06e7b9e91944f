// Stats files that another program damaged: a partial record at the end, name length
// bytes over 50, every byte value in names, counts at the ends of the int32 range, and
// records whose derived fields divide by zero or overflow. Every command of the headless
// front end either works or ends with the documented message and the file untouched;
// none crashes (the sanitizer build runs these too).
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "reliability/cli_run.h"
#include "support/results_log_writer.h"
#include "support/test_dir.h"

namespace sk {
namespace {

using test::Rec;
using test::RecordBytes;
using test::ResultsLogText;
using test::RunCli;
using test::TestDir;

// A record with its length byte set apart from its characters.
TPlayerRec RawName(std::uint8_t length, const std::string& chars, int kills = 1, int deaths = 0, int games = 1) {
    TPlayerRec r = Rec("x", kills, deaths, games);
    std::memset(r.NameChars, 0, sizeof r.NameChars);
    std::memcpy(r.NameChars, chars.data(), std::min(chars.size(), kNameMax));
    r.NameLen = length;
    return r;
}

std::string AllByteNames() {
    std::string bytes;
    for (int b = 0; b < 256; ++b) {
        std::string chars;
        for (int i = 0; i < 50; ++i)
            chars += static_cast<char>((b + i * 37) % 256); // every value at every place
        bytes += RecordBytes(RawName(50, chars));
    }
    return bytes;
}

std::string PseudoRandomBytes(std::size_t n) {
    std::string bytes;
    std::uint32_t x = 2463534242u;
    for (std::size_t i = 0; i < n; ++i) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        bytes += static_cast<char>(x & 0xFF);
    }
    return bytes;
}

struct Damage {
    const char* what;
    std::string bytes;        // the stats file; its first record is the player Ace
    std::string failsWith;    // what reading the file to its end or ranking it gives
    bool rankingOnly = false; // the failure is in the derived fields: only rank and export meet it
};

void PrintTo(const Damage& d, std::ostream* os) {
    *os << d.what;
}

const std::string kAce = RecordBytes(Rec("Ace", 5, 1, 2, 40, 20, 10, 20, 270));

std::vector<Damage> Damages() {
    return {
        {"partial_record", kAce + RecordBytes(Rec("Bob", 1, 0, 1)) + std::string(37, '\x7F'),
         "Read beyond end of file"},
        {"name_length_over_50",
         kAce + RecordBytes(RawName(255, std::string(50, 'L'))) + RecordBytes(RawName(51, std::string(50, 'M'))), ""},
        {"every_byte_value_in_names", kAce + AllByteNames(), ""},
        {"huge_counts",
         RecordBytes(Rec("Ace", INT_MAX, 0, INT_MAX, INT_MIN, INT_MAX, INT_MIN, INT_MIN, INT_MAX)) +
             RecordBytes(Rec("Neg", INT_MIN, INT_MAX, -5, INT_MAX, -1, -1, 7, INT_MIN)) +
             RecordBytes(Rec("NoGames", 3, 0, 0, 10, 0, 0, 0, 42)),
         ""},
        {"deaths_minus_one", kAce + RecordBytes(Rec("Zero", 7, -1, 1)), "Division by zero", true},
        // Kills x 100 wraps to the lowest int32, divided by Deaths + 1 = -1.
        {"quotient_overflow", kAce + RecordBytes(Rec("Wrap", 536870912, -2, 1)), "Integer overflow", true},
        {"random_bytes", kAce + PseudoRandomBytes(84 * 40), ""},
    };
}

// Every command that reads the stats file, and whether it reads it to the end.
struct Command {
    std::vector<std::string> args;
    std::string log; // a results log placed first, for a poll
    bool ranks = false;
};

std::vector<Command> Commands() {
    return {
        {{"list", "Adversarial"}, ""},
        {{"list", "Adversarial", "--json"}, ""},
        {{"rank", "Adversarial"}, "", true},
        {{"rank", "Adversarial", "--json"}, "", true},
        {{"export", "Adversarial", "page.html"}, "", true},
        {{"delete", "Adversarial", "Ace"}, ""},
        {{"prune", "Adversarial", "--games", "1"}, ""},
        {{"prune", "Adversarial", "--skill", "0"}, ""},
        {{"poll"}, ResultsLogText("Adversarial", {{"2", "Newcomer", "3", "30", "9", "1"}})},
    };
}

class DamagedStatsFile : public testing::TestWithParam<Damage> {};

TEST_P(DamagedStatsFile, EveryCommandWorksOrGivesTheDocumentedMessage) {
    const Damage& d = GetParam();
    for (const Command& c : Commands()) {
        TestDir dir;
        dir.Write("stats.log", d.bytes);
        if (!c.log.empty()) dir.Write("RSResults0.log", c.log);
        const test::CliOutcome r = RunCli(dir.Path(), c.args);
        const std::string what = c.args[0] + (c.args.size() > 2 ? " " + c.args[2] : "");

        ASSERT_EQ(r.signal, 0) << what << ":\n" << r.output;
        const bool meetsIt = !d.failsWith.empty() && (!d.rankingOnly || c.ranks);
        if (meetsIt) {
            EXPECT_EQ(r.status, 1) << what;
            EXPECT_EQ(r.output, "skirmora-stats-cli: " + d.failsWith + "\n") << what;
            EXPECT_EQ(dir.Read("stats.log"), d.bytes) << what;
            EXPECT_FALSE(dir.Exists("page.html")) << what;
        } else {
            EXPECT_EQ(r.status, 0) << what << ":\n" << r.output;
        }
        // Whatever happened, no scratch file is left, and a failed poll leaves its log. A
        // command that failed wrote no ledger; one that worked left the ledger in step.
        for (const std::string& name : dir.Files())
            EXPECT_TRUE(name == "stats.log" || name == "page.html" || (name == "RSResults0.log" && meetsIt) ||
                        (name == "stats-ledger.jsonl" && !meetsIt))
                << what << " left " << name;
        if (dir.Exists("stats-ledger.jsonl")) {
            const test::CliOutcome v = RunCli(dir.Path(), {"verify", "Adversarial"});
            EXPECT_EQ(v.status, 0) << what << ":\n" << v.output;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, DamagedStatsFile, testing::ValuesIn(Damages()),
                         [](const auto& tc) { return std::string(tc.param.what); });

// What the documented results are, beyond not failing.
TEST(DamagedStatsFileResults, APlayerFoundBeforeTheTrailingBytesIsMergedAndTheBytesStay) {
    TestDir dir;
    const std::string tail(37, '\x7F');
    dir.Write("stats.log", kAce + tail);
    dir.Write("RSResults0.log", ResultsLogText("Adversarial", {{"1", "Ace", "1", "10"}}));
    EXPECT_EQ(RunCli(dir.Path(), {"poll"}).status, 0);
    EXPECT_EQ(dir.ReadRecords("stats.log")[0].Kills, 6);
    EXPECT_EQ(dir.Read("stats.log").substr(84), tail);
}

TEST(DamagedStatsFileResults, ANameLengthOver50ReadsAsTheFiftyBytesAndMergesIntoThatRecord) {
    TestDir dir;
    dir.Write("stats.log", kAce + RecordBytes(RawName(255, std::string(50, 'L'), 4)));
    dir.Write("RSResults0.log", ResultsLogText("Adversarial", {{"1", std::string(60, 'L'), "2"}}));
    EXPECT_EQ(RunCli(dir.Path(), {"poll"}).status, 0);
    const std::vector<TPlayerRec> recs = dir.ReadRecords("stats.log");
    ASSERT_EQ(recs.size(), 2u);
    EXPECT_EQ(recs[1].NameLen, 50);
    EXPECT_EQ(recs[1].Kills, 6);
    EXPECT_EQ(recs[1].GamesPlayed, 2);
    EXPECT_EQ(RunCli(dir.Path(), {"list", "Adversarial"}).output,
              "Ace\n" + std::string(50, 'L') + "\nTotal Players: 2\nTotal Kills: 11\nTotal Deaths: 1\n");
}

TEST(DamagedStatsFileResults, CountsWrapAroundInTheMerge) {
    TestDir dir;
    dir.WriteRecords("stats.log", {Rec("Ace", INT_MAX, 0, 1, INT_MAX, INT_MAX, 0)});
    dir.Write("RSResults0.log", ResultsLogText("Adversarial", {{"1", "Ace", "12", "47", "310", "18"}}));
    EXPECT_EQ(RunCli(dir.Path(), {"poll"}).status, 0);
    const TPlayerRec r = dir.ReadRecords("stats.log").at(0);
    EXPECT_EQ(r.Kills, INT_MIN + 11);
    EXPECT_EQ(r.HitTotal, INT_MIN + 46);
    EXPECT_EQ(r.RoundsFired, INT_MIN + 309);
    EXPECT_EQ(r.GamesPlayed, 2);
    EXPECT_EQ(r.HitAverage, (INT_MIN + 46) / 2);
    // (Kills x 100) wraps: (INT_MIN + 11) x 100 = 1100 modulo 2^32.
    EXPECT_EQ(r.SkillPoints, 1100 + (INT_MIN + 46) / 2);
}

TEST(DamagedStatsFileResults, RankingKeepsEveryNameByteForByte) {
    TestDir dir;
    const std::string bytes = AllByteNames();
    dir.Write("stats.log", bytes);
    ASSERT_EQ(RunCli(dir.Path(), {"rank", "Adversarial"}).status, 0);
    std::multiset<std::string> before;
    std::multiset<std::string> after;
    for (std::size_t i = 0; i < bytes.size(); i += 84)
        before.insert(bytes.substr(i, 51));
    const std::string ranked = dir.Read("stats.log");
    ASSERT_EQ(ranked.size(), bytes.size());
    for (std::size_t i = 0; i < ranked.size(); i += 84)
        after.insert(ranked.substr(i, 51));
    EXPECT_EQ(before, after);
}

} // namespace
} // namespace sk
