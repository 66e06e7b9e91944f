// Stats files of several read buffers through the built skirmora-stats-cli: the poll and
// Delete Player copy what stays with the kernel (or through a buffer where it cannot) and
// write only what changes; pruning streams the file. Every byte is checked, with the
// records that change on both sides of a buffer boundary.
#include <gtest/gtest.h>

#include "store/stats_file.h"
#include "support/cli_command.h"
#include "support/results_log_writer.h"
#include "support/test_dir.h"

namespace sk {
namespace {

using test::Rec;
using test::RecordBytes;
using test::RunCommand;
using test::TestDir;

constexpr int kRecords = 30000; // 2.4 read buffers
constexpr int kBoundary = static_cast<int>(StatsReader::kBufferRecords);

// Every record carries old characters after its name and an alignment byte, which a
// record that is not rewritten keeps.
std::vector<TPlayerRec> BigStats() {
    std::vector<TPlayerRec> recs;
    for (int i = 0; i < kRecords; ++i) {
        TPlayerRec r = Rec("P" + std::to_string(i), 1, 1, 1 + i % 3, 10, 1, 1, 10, 60);
        r.NameChars[40] = 'j';
        r.Align = 0x5A;
        recs.push_back(r);
    }
    return recs;
}

std::string Bytes(const std::vector<TPlayerRec>& recs) {
    std::string out;
    for (const TPlayerRec& r : recs)
        out += RecordBytes(r);
    return out;
}

class BigFile : public testing::TestWithParam<const char*> {
protected:
    TestDir dir;
    int Run(const std::string& args) { return RunCommand(std::string(GetParam()) + test::CliCommand(dir, args)); }
};

TEST_P(BigFile, PollWritesTheChangedAndNewRecordsOverACopyOfTheRest) {
    std::vector<TPlayerRec> recs = BigStats();
    recs[kBoundary + 100].SetName("P" + std::to_string(kBoundary)); // a later namesake stays as it is
    dir.WriteRecords("stats.log", recs);
    dir.Write("RSResults0.log",
              test::ResultsLogText("Adversarial", {{"2", "P0", "3", "40", "5", "6"},
                                                   {"2", "P" + std::to_string(kBoundary - 1), "3", "40", "5", "6"},
                                                   {"2", "P" + std::to_string(kBoundary), "3", "40", "5", "6"},
                                                   {"2", "Newbie", "3", "40", "5", "6"},
                                                   {"2", "P" + std::to_string(kRecords - 1), "3", "40", "5", "6"}}));
    ASSERT_EQ(Run("poll >/dev/null"), 0);

    std::vector<TPlayerRec> want = recs;
    for (const int i : {0, kBoundary - 1, kBoundary, kRecords - 1}) {
        const int games = 1 + i % 3 + 1;
        want[static_cast<std::size_t>(i)] =
            Rec("P" + std::to_string(i), 4, 2, games, 50, 6, 7, 50 / games, 400 / 3 + 50 / games);
    }
    want.push_back(Rec("Newbie", 3, 1, 1, 40, 5, 6, 40, 190));
    EXPECT_EQ(dir.Read("stats.log"), Bytes(want));
    EXPECT_EQ(dir.Files(), (std::vector<std::string>{"stats-ledger.jsonl", "stats.log"}));
}

TEST_P(BigFile, DeleteBlanksMatchesPastTheFirstBufferAndKeepsEveryOtherByte) {
    std::vector<TPlayerRec> recs = BigStats();
    for (const int i : {kBoundary + 1, kRecords - 1})
        recs[static_cast<std::size_t>(i)].SetName("Gone");
    dir.WriteRecords("stats.log", recs);
    ASSERT_EQ(Run("delete Adversarial Gone >/dev/null"), 0);

    std::vector<TPlayerRec> want = recs;
    for (const int i : {kBoundary + 1, kRecords - 1}) {
        TPlayerRec& r = want[static_cast<std::size_t>(i)];
        r.NameLen = 0;
        r.Kills = r.Deaths = r.HitAverage = r.HitTotal = r.SkillPoints = 0;
        r.GamesPlayed = 1;
    }
    EXPECT_EQ(dir.Read("stats.log"), Bytes(want));
    EXPECT_EQ(dir.Files(), (std::vector<std::string>{"stats-ledger.jsonl", "stats.log"}));
}

TEST_P(BigFile, PruneKeepsTheRecordsOfEveryBufferInOrder) {
    const std::vector<TPlayerRec> recs = BigStats();
    dir.WriteRecords("stats.log", recs);
    ASSERT_EQ(Run("prune Adversarial --games 2 >/dev/null"), 0);
    std::vector<TPlayerRec> want;
    for (const TPlayerRec& r : recs) {
        if (r.GamesPlayed > 2) want.push_back(r);
    }
    EXPECT_EQ(dir.Read("stats.log"), Bytes(want));
}

INSTANTIATE_TEST_SUITE_P(CopyPaths, BigFile, testing::Values("", "SKIRMORA_BUFFERED_COPY=1 "),
                         [](const testing::TestParamInfo<const char*>& param) {
                             return param.param[0] ? std::string("buffered_copy") : std::string("kernel_copy");
                         });

} // namespace
} // namespace sk
