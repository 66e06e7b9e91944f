// Faults of the machine met by the headless front end: a full disk while a stats file,
// "work.dat", the ledger or the HTML page is written (a file size limit on the child), a
// read-only stats file and a read-only folder (as an unprivileged user). Each command
// reports the documented message, and the stats file and an existing page keep every byte.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/time.h>

#include <ctime>
#include <string>
#include <vector>

#include "reliability/cli_run.h"
#include "support/results_log_writer.h"
#include "support/test_dir.h"

namespace sk {
namespace {

using test::CliLimits;
using test::Rec;
using test::ResultsLogText;
using test::RunCli;
using test::TestDir;

enum class Fault { DiskFull, ReadOnlyStatsFile, ReadOnlyFolder };

struct FaultCase {
    const char* what;
    Fault fault;
    std::vector<std::string> args;
    std::string output; // everything the command prints
    int status;
    rlim_t maxFileBytes = RLIM_INFINITY;
};

void PrintTo(const FaultCase& c, std::ostream* os) {
    *os << c.what;
}

constexpr int kPlayers = 30; // 2520 bytes of stats file; the page is ten times that

// A ranked stats file and a page exported from it: ranking it again changes no byte.
void PrepareDir(const TestDir& dir) {
    std::vector<TPlayerRec> recs;
    for (int i = 0; i < kPlayers; ++i)
        recs.push_back(Rec("P" + std::to_string(i), i, i % 3, 2, 40));
    dir.WriteRecords("stats.log", recs);
    ASSERT_EQ(RunCli(dir.Path(), {"rank", "Adversarial"}).status, 0);
    ASSERT_EQ(RunCli(dir.Path(), {"export", "Adversarial", "page.html"}).status, 0);
    ASSERT_GT(dir.Read("page.html").size(), 2u * kPlayers * kRecSize);
}

class MachineFault : public testing::TestWithParam<FaultCase> {};

TEST_P(MachineFault, ReportsItAndChangesNothing) {
    const FaultCase& c = GetParam();
    TestDir dir;
    PrepareDir(dir);
    const bool poll = c.args[0] == "poll";
    if (poll) {
        dir.Write("RSResults0.log", ResultsLogText("Adversarial", {{"2", "P3", "5", "50", "9", "1"}}));
        // Another user gets no lease on the log; it counts as finished once it has settled.
        const timeval old[2] = {{std::time(nullptr) - 10, 0}, {std::time(nullptr) - 10, 0}};
        ::utimes((dir / "RSResults0.log").c_str(), old);
    }
    const std::string stats = dir.Read("stats.log");
    const std::string page = dir.Read("page.html");
    const std::vector<std::string> files = dir.Files();

    CliLimits limits;
    limits.maxFileBytes = c.maxFileBytes;
    limits.asNobody = c.fault != Fault::DiskFull;
    ::chmod((dir / "stats.log").c_str(), c.fault == Fault::ReadOnlyStatsFile ? 0444 : 0666);
    ::chmod((dir / "page.html").c_str(), 0666);
    ::chmod(dir.Path().c_str(), c.fault == Fault::ReadOnlyFolder ? 0555 : 0777);
    const test::CliOutcome r = RunCli(dir.Path(), c.args, limits);
    ::chmod(dir.Path().c_str(), 0755);

    EXPECT_EQ(r.output, c.output);
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(dir.Read("stats.log"), stats);
    EXPECT_EQ(dir.Read("page.html"), page);
    EXPECT_EQ(dir.Files(), files); // no scratch file left, the log still there
}

const char* const kAccessDenied = "skirmora-stats-cli: File access denied\n";
const char* const kDiskFull = "skirmora-stats-cli: Disk full\n";

INSTANTIATE_TEST_SUITE_P(
    Cases, MachineFault,
    testing::Values(
        // Room for part of the new stats file, "work.dat" or page, never all of it. The
        // export's ranking pass fits; its page does not.
        FaultCase{"poll_disk_full", Fault::DiskFull, {"poll"}, kDiskFull, 1, 1000},
        // Room for the new stats file, not for the ledger's first entry: the base entry of
        // 30 players is longer than their records.
        FaultCase{"poll_ledger_disk_full", Fault::DiskFull, {"poll"}, kDiskFull, 1, (kPlayers + 1) * kRecSize + 100},
        FaultCase{"rank_disk_full", Fault::DiskFull, {"rank", "Adversarial"}, kDiskFull, 1, 1000},
        FaultCase{"delete_disk_full", Fault::DiskFull, {"delete", "Adversarial", "P3"}, kDiskFull, 1, 1000},
        FaultCase{"prune_disk_full", Fault::DiskFull, {"prune", "Adversarial", "--games", "0"}, kDiskFull, 1, 1000},
        FaultCase{"export_disk_full",
                  Fault::DiskFull,
                  {"export", "Adversarial", "page.html"},
                  kDiskFull,
                  1,
                  kPlayers* kRecSize + 100},
        // A stats file that cannot be opened for reading and writing counts as not there.
        FaultCase{"rank_read_only_file",
                  Fault::ReadOnlyStatsFile,
                  {"rank", "Adversarial"},
                  "no stats.log that can be opened for update: nothing ranked\n"
                  "  Rank  Name  Skill Points        Kills       Deaths Rounds Fired Rounds Taken  Hit Average "
                  "Games Played\n",
                  0},
        FaultCase{"delete_read_only_file",
                  Fault::ReadOnlyStatsFile,
                  {"delete", "Adversarial", "P3"},
                  "no record of Adversarial carries the name 'P3'\n",
                  0},
        FaultCase{"prune_read_only_file",
                  Fault::ReadOnlyStatsFile,
                  {"prune", "Adversarial", "--games", "0"},
                  "no stats file that can be opened for update: nothing pruned\n",
                  0},
        FaultCase{"export_read_only_file",
                  Fault::ReadOnlyStatsFile,
                  {"export", "Adversarial", "page.html"},
                  "skirmora-stats-cli:  .log file not found.  HTML file was NOT created.\n",
                  1},
        // "work.dat" cannot be created beside the stats file.
        FaultCase{"rank_read_only_folder", Fault::ReadOnlyFolder, {"rank", "Adversarial"}, kAccessDenied, 1},
        FaultCase{"delete_read_only_folder", Fault::ReadOnlyFolder, {"delete", "Adversarial", "P3"}, kAccessDenied, 1},
        FaultCase{"prune_read_only_folder",
                  Fault::ReadOnlyFolder,
                  {"prune", "Adversarial", "--games", "0"},
                  kAccessDenied,
                  1}),
    [](const auto& tc) { return std::string(tc.param.what); });

} // namespace
} // namespace sk
