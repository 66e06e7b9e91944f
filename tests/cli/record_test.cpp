// The headless recorder: picks up logs as they arrive and stops cleanly on SIGTERM.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "reliability/cli_run.h"
#include "support/results_log_writer.h"
#include "support/test_dir.h"

namespace sk {
namespace {

using namespace std::chrono_literals;

struct Recorder {
    pid_t pid = -1;
    int out = -1;
    explicit Recorder(const test::TestDir& dir) {
        int fds[2];
        if (pipe(fds) != 0) return;
        pid = fork();
        if (pid == 0) {
            dup2(fds[1], STDOUT_FILENO);
            dup2(fds[1], STDERR_FILENO);
            close(fds[0]);
            execl(SKIRMORA_CLI, SKIRMORA_CLI, "-C", dir.Path().c_str(), "record", static_cast<char*>(nullptr));
            _exit(127);
        }
        close(fds[1]);
        out = fds[0];
    }
    // Stops it and returns its exit status and everything it printed.
    int Stop(int sig, std::string* printed) {
        kill(pid, sig);
        int status = 0;
        waitpid(pid, &status, 0);
        char buf[4096];
        ssize_t n = 0;
        while ((n = read(out, buf, sizeof buf)) > 0)
            printed->append(buf, static_cast<size_t>(n));
        close(out);
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
};

// Waits for a condition without making its timing a pass/fail matter: the limit is generous.
template <class F> bool Eventually(F f) {
    for (int i = 0; i < 1000; ++i) {
        if (f()) return true;
        std::this_thread::sleep_for(10ms);
    }
    return false;
}

// The game writes the log in place: open, write, close.
void GameWrites(const test::TestDir& dir, const std::string& text) {
    const int fd = open((dir / "RSResults0.log").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(write(fd, text.data(), text.size()), static_cast<ssize_t>(text.size()));
    close(fd);
}

TEST(Record, MergesLogsAsTheyArriveAndStopsOnSigterm) {
    test::TestDir dir;
    Recorder rec(dir);
    GameWrites(dir, test::ResultsLogText("Adversarial", {{"1", "Ace", "3"}, {"2", "Bob", "1"}}));
    ASSERT_TRUE(Eventually([&] { return !dir.Exists("RSResults0.log"); }));
    GameWrites(dir, test::ResultsLogText("Cooperative", {{"1", "Ace", "3"}}));
    ASSERT_TRUE(Eventually([&] { return dir.Exists("coop_stats.log"); }));
    std::string printed;
    EXPECT_EQ(rec.Stop(SIGTERM, &printed), 0);
    EXPECT_NE(printed.find("Adversarial  2 players merged into stats.log"), std::string::npos) << printed;
    EXPECT_NE(printed.find("Cooperative  1 player merged into coop_stats.log"), std::string::npos) << printed;
    EXPECT_EQ(dir.ReadRecords("stats.log").size(), 2u);
    EXPECT_EQ(dir.Files(), (std::vector<std::string>{"coop_stats.log", "stats-ledger.jsonl", "stats.log"}));
}

// A log it cannot merge is set aside with one line on stderr, and the next game is merged.
TEST(Record, SetsABadLogAsideAndGoesOn) {
    test::TestDir dir;
    Recorder rec(dir);
    GameWrites(dir, test::ResultsLogText("Adversarial", {{"1", "Ace", "three"}}));
    ASSERT_TRUE(Eventually([&] { return !dir.Exists("RSResults0.log"); }));
    GameWrites(dir, test::ResultsLogText("Adversarial", {{"1", "Ace", "3"}}));
    ASSERT_TRUE(Eventually([&] { return dir.Exists("stats.log"); }));
    std::string printed;
    EXPECT_EQ(rec.Stop(SIGTERM, &printed), 0);
    EXPECT_NE(printed.find("'three' is not a valid integer value. The results log was kept as RSResults0-rejected-"),
              std::string::npos)
        << printed;
    EXPECT_EQ(dir.ReadRecords("stats.log").at(0).Kills, 3);
    const std::vector<std::string> files = dir.Files();
    ASSERT_EQ(files.size(), 3u);
    EXPECT_TRUE(files[0].starts_with("RSResults0-rejected-"));
    EXPECT_EQ(files[1], "stats-ledger.jsonl");
    EXPECT_EQ(files[2], "stats.log");
}

// An error of the stats file stops it: nothing it could do would be right.
TEST(Record, AStatsFileErrorStopsItWithStatusOne) {
    test::TestDir dir;
    dir.WriteRecords("stats.log", {test::Rec("Ace", 1, 0, 1)}, std::string(10, 'x'));
    Recorder rec(dir);
    GameWrites(dir, test::ResultsLogText("Adversarial", {{"1", "New", "3"}}));
    int status = 0;
    ASSERT_TRUE(Eventually([&] { return waitpid(rec.pid, &status, WNOHANG) == rec.pid; }));
    EXPECT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 1);
    EXPECT_TRUE(dir.Exists("RSResults0.log"));
    close(rec.out);
}

// Under systemd the journal stamps every line: the recorder then prints one line per
// event and no time of its own.
TEST(Record, UnderTheJournalEachLineIsOneEventWithoutATime) {
    test::TestDir dir;
    test::CliProcess rec(dir.Path(), {"record"}, {"JOURNAL_STREAM=8:12345"});
    GameWrites(dir, test::ResultsLogText("Adversarial", {{"1", "Ace", "3"}, {"2", "Bob", "1"}}));
    ASSERT_TRUE(Eventually([&] { return dir.Exists("stats.log") && !dir.Exists("RSResults0.log"); }));
    GameWrites(dir, test::ResultsLogText("Adversarial", {{"1", "Ace", "x"}}));
    ASSERT_TRUE(Eventually([&] { return !dir.Exists("RSResults0.log"); }));
    rec.Signal(SIGTERM);
    const test::CliOutcome out = rec.Wait();
    EXPECT_EQ(out.status, 0);
    std::vector<std::string> lines;
    for (std::size_t at = 0, end; (end = out.output.find('\n', at)) != std::string::npos; at = end + 1)
        lines.push_back(out.output.substr(at, end - at));
    ASSERT_EQ(lines.size(), 3u) << out.output;
    EXPECT_TRUE(lines[0].starts_with("Recording player stats in ")) << lines[0];
    EXPECT_EQ(lines[1], "Adversarial  2 players merged into stats.log");
    EXPECT_TRUE(lines[2].starts_with("'x' is not a valid integer value. The results log was kept as RSResults0-"))
        << lines[2];
}

} // namespace
} // namespace sk
