// The folder as users share it: the headless recorder merges a stream of games while other
// processes rank, export, prune, delete, list, read the history and verify the same folder
// and the window program starts and stops beside them. The game's writer knows every
// total; at the end every game counts once in the stats file and in the ledger, every
// command succeeded, the file is whole and nothing is left over.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "reliability/cli_run.h"
#include "support/ledger_text.h"
#include "support/results_log_writer.h"
#include "support/test_dir.h"

namespace sk {
namespace {

using namespace std::chrono_literals;
using test::CliProcess;
using test::GameResult;
using test::TestDir;

struct Totals {
    int kills = 0;
    int games = 0;
    int fired = 0;
};

// The game: writes each log in three pieces with pauses between them, as a slow writer
// would, and only once the previous log has been taken and `beside` has returned.
void PlayGames(const TestDir& dir, int games, std::map<std::string, Totals>& expected,
               const std::function<void()>& beside) {
    const std::vector<std::string> pool = {"Ace", "Vex", "Nova", "Quill", "Wren", "Mole", "Harrier", "Kestrel"};
    const std::string log = (dir / "RSResults0.log").string();
    for (int g = 0; g < games; ++g) {
        for (int i = 0; i < 4000 && dir.Exists("RSResults0.log"); ++i)
            std::this_thread::sleep_for(2ms);
        ASSERT_FALSE(dir.Exists("RSResults0.log")) << "game " << g << " was never taken";
        beside();
        std::vector<GameResult> results;
        for (int p = 0; p < 6; ++p) {
            const std::string& name = pool[static_cast<std::size_t>((g + p * 3) % 8)];
            const int kills = (g * 7 + p) % 13;
            const int fired = 10 + (g + p) % 40;
            results.push_back({std::to_string(p % 4), name, std::to_string(kills), "40", std::to_string(fired), "3"});
            Totals& t = expected[name];
            t.kills += kills;
            t.games += 1;
            t.fired += fired;
        }
        const std::string text = test::ResultsLogText("Adversarial", results);
        const int fd = ::open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        ASSERT_GE(fd, 0);
        const std::size_t third = text.size() / 3;
        for (std::size_t at = 0; at < text.size(); at += third) {
            const std::size_t n = std::min(third, text.size() - at);
            ASSERT_EQ(::write(fd, text.data() + at, n), static_cast<ssize_t>(n));
            std::this_thread::sleep_for(3ms);
        }
        ::close(fd);
    }
    for (int i = 0; i < 4000 && dir.Exists("RSResults0.log"); ++i)
        std::this_thread::sleep_for(2ms);
}

TEST(ManyProcesses, EveryGameCountsOnceWhateverRunsBeside) {
    TestDir dir;
    CliProcess recorder(dir.Path(), {"record"});

    std::atomic<bool> playing{true};
    std::atomic<int> failures{0};
    std::vector<std::unique_ptr<std::atomic<int>>> runs; // per command, how often it ran
    std::vector<std::string> failed;
    std::mutex failedMutex;
    const auto loop = [&](std::vector<std::string> args) {
        runs.push_back(std::make_unique<std::atomic<int>>(0));
        std::atomic<int>& ran = *runs.back();
        return std::thread([&, args] {
            while (playing) {
                const test::CliOutcome r = test::RunCli(dir.Path(), args);
                ++ran;
                // A command before the first game finds no stats file: that is no failure.
                const bool noFileYet = r.status == 1 && r.output.find(".log file not found") != std::string::npos;
                if (r.status != 0 && !noFileYet) {
                    ++failures;
                    const std::lock_guard lock(failedMutex);
                    failed.push_back(args[0] + ": " + r.output);
                }
            }
        });
    };
    std::vector<std::thread> others;
    others.push_back(loop({"rank", "Adversarial"}));
    others.push_back(loop({"export", "Adversarial", "page.html"}));
    others.push_back(loop({"prune", "Adversarial", "--games", "0"}));
    others.push_back(loop({"delete", "Adversarial", "Nobody"}));
    others.push_back(loop({"list", "Adversarial"}));
    others.push_back(loop({"history", "Adversarial", "--last", "3"}));
    // Under the folder's lock the ledger and the stats file agree at every instant.
    others.push_back(loop({"verify", "Adversarial"}));
#ifdef SKIRMORA_WINDOW
    // The window program: its start-up recovers and lists the players; then it is closed.
    others.emplace_back([&] {
        while (playing) {
            CliProcess window = CliProcess::Program(dir.Path(), {SKIRMORA_WINDOW}, {"QT_QPA_PLATFORM=offscreen"});
            std::this_thread::sleep_for(300ms);
            window.Signal(SIGTERM);
            (void)window.Wait();
        }
    });
#endif

    // Each game only once every other command has run again since the last one, so every
    // game meets all of them, however slow a build they run in.
    std::vector<int> seen(runs.size(), 0);
    const auto everyCommandRanAgain = [&] {
        for (std::size_t i = 0; i < runs.size(); ++i) {
            for (int w = 0; w < 20000 && *runs[i] == seen[i]; ++w)
                std::this_thread::sleep_for(1ms);
            seen[i] = *runs[i];
        }
    };
    std::map<std::string, Totals> expected;
    PlayGames(dir, 30, expected, everyCommandRanAgain);
    playing = false;
    for (std::thread& t : others)
        t.join();
    recorder.Signal(SIGTERM);
    const test::CliOutcome rec = recorder.Wait();
    EXPECT_EQ(rec.status, 0) << rec.output;
    EXPECT_EQ(failures, 0) << (failed.empty() ? "" : failed.front());
    for (const auto& ran : runs)
        EXPECT_GE(*ran, 30) << "a command hardly ran beside the recorder";

    const std::string bytes = dir.Read("stats.log");
    EXPECT_EQ(bytes.size() % sizeof(TPlayerRec), 0u) << "a damaged stats file";
    std::map<std::string, Totals> found;
    for (const TPlayerRec& r : dir.ReadRecords("stats.log")) {
        if (r.IsDeleted()) continue;
        EXPECT_EQ(found.count(std::string(r.Name())), 0u) << "twice in the file: " << r.Name();
        found[std::string(r.Name())] = {r.Kills, r.GamesPlayed, r.RoundsFired};
    }
    ASSERT_EQ(found.size(), expected.size());
    for (const auto& [name, t] : expected) {
        EXPECT_EQ(found[name].games, t.games) << name;
        EXPECT_EQ(found[name].kills, t.kills) << name;
        EXPECT_EQ(found[name].fired, t.fired) << name;
    }
    for (const std::string& f : dir.Files())
        EXPECT_TRUE(f == "stats.log" || f == "stats-ledger.jsonl" || f == "page.html") << "left behind: " << f;

    // The ledger holds each game once: ids 1 to 30 without a gap, each log once.
    for (const char* type : {"Adversarial", "Cooperative"}) {
        const test::CliOutcome v = test::RunCli(dir.Path(), {"verify", type});
        EXPECT_EQ(v.status, 0) << type << ": " << v.output;
    }
    const std::vector<test::LedgerGame> games = test::LedgerGames(dir.Read("stats-ledger.jsonl"));
    std::set<std::string> logs;
    for (std::size_t i = 0; i < games.size(); ++i) {
        EXPECT_EQ(games[i].id, static_cast<std::int64_t>(i + 1));
        EXPECT_TRUE(logs.insert(games[i].sha256).second) << "game " << games[i].id << " twice in the ledger";
    }
    EXPECT_EQ(games.size(), 30u);
}

} // namespace
} // namespace sk
