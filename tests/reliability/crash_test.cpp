// Killing skirmora-stats-cli at every numbered crash point of a stream of polls, ranking
// passes, deletions, prunings, exports, undos, rebuilds and a removal. After each kill the
// folder, recovered by another command, agrees with its ledger; the same command runs
// again (its start-up finishes or undoes what was under way), the rest of the stream
// follows, and the directory must end as after a run that was never interrupted: every
// file byte for byte but the ledger, which holds the same entries (their times and
// operation ids differ by design), every game merged exactly once, no scratch file left.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <iostream>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "reliability/cli_run.h"
#include "support/cli_command.h"
#include "support/ledger_text.h"
#include "support/results_log_writer.h"
#include "support/test_dir.h"

namespace sk {
namespace {

namespace fs = std::filesystem;
using test::GameResult;
using test::ResultsLogText;
using test::RunCommand;
using test::TestDir;

// One step of the stream: the log the game leaves (if any), then one command.
struct Step {
    std::string log;     // written as RSResults0.log before the command; empty: none
    std::string command; // arguments of skirmora-stats-cli
};

std::vector<Step> Stream() {
    const std::string adv = "Adversarial";
    const std::string coop = "Cooperative";
    return {
        {ResultsLogText(adv, {{"3", "Harrier", "12", "47", "310", "18"},
                              {"1", "Vex", "4", "20", "100", "9"},
                              {"2", "Ace", "7", "55", "90", "30"}}),
         "poll"},
        {ResultsLogText(coop, {{"1", "Mole", "3", "33", "40", "4"}, {"2", "Kestrel", "9", "61", "70", "12"}}), "poll"},
        {ResultsLogText(adv, {{"1", "Vex", "6", "25", "120", "2"},
                              {"0", "Nova", "1", "5", "12", "1"},
                              {"3", "Harrier", "2", "30", "80", "40"}}),
         "poll"},
        {"", "rank Adversarial"},
        {ResultsLogText(adv, {}), "poll"}, // a log without players is only removed
        {"", "delete Adversarial Vex"},
        {ResultsLogText(adv, {{"1", "Ace", "8", "60", "75", "3"}, {"2", "Quill", "0", "10", "20", "50"}}), "poll"},
        {"", "prune Adversarial --games 1"},
        {"", "export Adversarial page.html"},
        {ResultsLogText(coop, {{"3", "Mole", "5", "44", "60", "8"}, {"1", "Wren", "2", "15", "30", "5"}}), "poll"},
        {"", "export Cooperative page.html"}, // over an existing page
        {ResultsLogText(adv, {{"1", "Harrier", "1", "99", "10", "0"}}), "poll"},
        {"", "rank Cooperative"},
        // Game 3 (Vex, Nova, Harrier): Vex was deleted and Nova pruned since, only
        // Harrier's totals lose it. Game 2 was Kestrel's only one: the record goes.
        {"", "undo 3"},
        {"", "undo 2"},
        {"", "rebuild Adversarial"},
        {ResultsLogText(adv, {{"2", "Harrier", "4", "41", "60", "7"}, {"1", "Zed", "3", "22", "30", "2"}}), "poll"},
        {"", "remove Cooperative --yes"},
        {"", "undo 5"}, // a game of the removed file: nothing left to take it from
        {ResultsLogText(coop, {{"1", "Mole", "6", "50", "44", "3"}, {"3", "Finch", "1", "12", "25", "9"}}), "poll"},
        {ResultsLogText(coop, {{"2", "Finch", "2", "18", "31", "6"}}), "poll"},
        {"", "rebuild Cooperative"},
    };
}

// The games the stream's polls record, numbered 1 to 9 in the ledger.
constexpr std::int64_t kGames = 9;

constexpr const char* kLedger = "stats-ledger.jsonl";

// Every file of a directory with its bytes.
using Snapshot = std::map<std::string, std::string>;

Snapshot Take(const TestDir& dir) {
    Snapshot s;
    for (const std::string& name : dir.Files())
        s[name] = dir.Read(name);
    return s;
}

void Restore(const TestDir& dir, const Snapshot& s) {
    for (const std::string& name : dir.Files())
        fs::remove(dir / name);
    for (const auto& [name, bytes] : s)
        dir.Write(name, bytes);
}

std::string Names(const Snapshot& s) {
    std::string out;
    for (const auto& entry : s)
        out += entry.first + " ";
    return out;
}

// As two runs of one stream must agree on it: the ledger's entries without their times
// and operation ids, every other file byte for byte.
Snapshot Comparable(Snapshot s) {
    if (auto it = s.find(kLedger); it != s.end()) it->second = test::LedgerWithoutTimeAndOp(it->second);
    return s;
}

// Only the files named, comparable.
Snapshot Only(const Snapshot& s, std::initializer_list<const char*> names) {
    Snapshot only;
    for (const char* name : names) {
        if (auto it = s.find(name); it != s.end()) only.insert(*it);
    }
    return Comparable(only);
}

// What the user keeps: the stats files, their copies kept by a rebuild, the page, the ledger.
Snapshot Kept(const Snapshot& s) {
    return Only(s, {"stats.log", "coop_stats.log", "stats.log.before-rebuild", "coop_stats.log.before-rebuild",
                    "page.html", kLedger});
}

// What changes together: the stats files with the ledger.
Snapshot Ledgered(const Snapshot& s) { return Only(s, {"stats.log", "coop_stats.log", kLedger}); }

// Runs one command; its stdout and stderr go to *out.
int RunCli(const TestDir& dir, const Step& step, const std::string& env = {}, std::string* out = nullptr) {
    return RunCommand(env + " " + test::CliCommand(dir, step.command + " 2>&1"), out);
}

void RunStep(const TestDir& dir, const Step& step) {
    if (!step.log.empty()) dir.Write("RSResults0.log", step.log);
    std::string out;
    ASSERT_EQ(RunCli(dir, step, {}, &out), 0) << step.command << ": " << out;
}

// The names of the crash points one command passes, in order.
std::vector<std::string> CrashPoints(const TestDir& dir, const Step& step) {
    std::string trace;
    EXPECT_EQ(RunCli(dir, step, "SKIRMORA_CRASH_TRACE=1", &trace), 0) << step.command << ": " << trace;
    std::vector<std::string> names;
    std::istringstream in(trace);
    for (std::string l; std::getline(in, l);) {
        if (l.starts_with("crash-point ")) names.push_back(l.substr(l.find(' ', 12) + 1));
    }
    return names;
}

// Both stats files agree with the ledger (verify recovers the folder first), and the
// ledger holds games 1 to n, each once.
void ExpectInStep(const TestDir& dir, const std::string& where) {
    for (const char* type : {"Adversarial", "Cooperative"}) {
        std::string out;
        EXPECT_EQ(RunCli(dir, {"", std::string("verify ") + type}, {}, &out), 0) << where << ": " << out;
    }
    const std::vector<test::LedgerGame> games = test::LedgerGames(dir.Read(kLedger));
    std::set<std::string> logs;
    for (std::size_t i = 0; i < games.size(); ++i) {
        EXPECT_EQ(games[i].id, static_cast<std::int64_t>(i + 1)) << where;
        EXPECT_TRUE(logs.insert(games[i].sha256).second) << where << ": game " << games[i].id << " twice";
    }
}

TEST(CrashTest, EveryKillPointEndsAsTheUninterruptedRun) {
    const std::vector<Step> stream = Stream();

    // The uninterrupted run, with the directory before each step and the crash points
    // each step passes (traced on a copy, so the trace run changes nothing here).
    TestDir dir;
    TestDir traceDir;
    std::vector<Snapshot> before;
    std::vector<Snapshot> afterStep;
    std::vector<std::vector<std::string>> points;
    for (const Step& step : stream) {
        if (!step.log.empty()) dir.Write("RSResults0.log", step.log);
        before.push_back(Take(dir));
        Restore(traceDir, before.back());
        points.push_back(CrashPoints(traceDir, step));
        RunStep(dir, {"", step.command});
        afterStep.push_back(Take(dir));
        ASSERT_EQ(Comparable(Take(traceDir)), Comparable(afterStep.back()))
            << "tracing changed what " << step.command << " does";
        ExpectInStep(traceDir, "after " + step.command);
    }
    const Snapshot expected = Take(dir);
    ASSERT_EQ(Names(expected), "coop_stats.log coop_stats.log.before-rebuild page.html stats-ledger.jsonl stats.log "
                               "stats.log.before-rebuild ");
    EXPECT_EQ(test::LedgerKinds(expected.at(kLedger)),
              (std::vector<std::string>{"game Adversarial", "game Cooperative", "game Adversarial",
                                        "delete Adversarial", "game Adversarial", "prune Adversarial",
                                        "game Cooperative", "game Adversarial", "undo Adversarial",
                                        "undo Cooperative", "game Adversarial", "remove Cooperative",
                                        "undo Cooperative", "game Cooperative", "game Cooperative"}));
    EXPECT_EQ(test::LedgerGames(expected.at(kLedger)).size(), static_cast<std::size_t>(kGames));
    // Cooperative is never pruned: since its removal its games played add up to the
    // players of the games logged after it.
    int coopGames = 0;
    for (const TPlayerRec& r : dir.ReadRecords("coop_stats.log"))
        coopGames += r.GamesPlayed;
    EXPECT_EQ(coopGames, 3);

    int tried = 0;
    std::map<std::string, int> byName;
    for (std::size_t s = 0; s < stream.size(); ++s) {
        const Snapshot& after = afterStep[s];
        for (std::size_t k = 1; k <= points[s].size(); ++k) {
            const std::string where = stream[s].command + " at " + std::to_string(k) + " (" + points[s][k - 1] + ")";
            Restore(dir, before[s]);
            std::string out;
            ASSERT_EQ(RunCli(dir, stream[s], "SKIRMORA_CRASH_AT=" + std::to_string(k), &out), 86)
                << where << ": " << out;
            ++tried;
            ++byName[points[s][k - 1]];

            // Killed at any instant, each file the user keeps is the old one or the new one.
            const Snapshot killedRaw = Take(dir);
            const Snapshot killed = Kept(killedRaw);
            Snapshot names = Kept(before[s]);
            names.insert(killed.begin(), killed.end());
            for (const auto& entry : Kept(after))
                names.insert(entry);
            for (const auto& entry : names) {
                const std::string& name = entry.first;
                auto state = [&name](const Snapshot& snap) {
                    const auto it = snap.find(name);
                    return it == snap.end() ? std::optional<std::string>() : it->second;
                };
                EXPECT_TRUE(state(killed) == state(Kept(before[s])) || state(killed) == state(Kept(after)))
                    << name << " is damaged after a kill in " << where;
            }

            // Recovered by another command, the stats files and the ledger are all as
            // before the command or all as after it, and agree.
            Restore(traceDir, killedRaw);
            ExpectInStep(traceDir, "recovered after a kill in " + where);
            const Snapshot recovered = Ledgered(Take(traceDir));
            EXPECT_TRUE(recovered == Ledgered(before[s]) || recovered == Ledgered(after))
                << "the stats files and the ledger are out of step after a kill in " << where << ": "
                << Names(recovered);

            // Restarted, the command finishes; the stream goes on as before.
            ASSERT_EQ(RunCli(dir, stream[s], {}, &out), 0) << where << ": " << out;
            ASSERT_EQ(Comparable(Take(dir)), Comparable(after))
                << "after a kill in " << where << ": " << Names(Take(dir)) << "instead of " << Names(after);
            for (std::size_t rest = s + 1; rest < stream.size(); ++rest)
                RunStep(dir, stream[rest]);
            ASSERT_EQ(Comparable(Take(dir)), Comparable(expected)) << "after a kill in " << where;
            ExpectInStep(dir, "at the end, after a kill in " + where);
        }
    }

    std::cout << "[ crash    ] " << tried << " kill points tried:";
    for (const auto& [name, count] : byName)
        std::cout << " " << name << " x" << count << ";";
    std::cout << "\n";
    RecordProperty("kill_points", tried);
    // Each kind of command was stopped at each of its steps.
    for (const char* name :
         {"poll: log read", "poll: new stats file written", "poll: ledger written", "poll: log claimed",
          "poll: stats file replaced", "rank: new file written", "rank: stats file replaced",
          "delete: new file written", "delete: ledger written", "delete: stats file replaced",
          "prune: new file written", "prune: ledger written", "prune: stats file replaced", "export: page written",
          "export: page replaced", "undo: new file written", "undo: ledger written", "rebuild: new file written",
          "remove: stats file renamed", "remove: ledger written", "scratch: half written", "scratch: before flush"})
        EXPECT_GT(byName[name], 0) << name;
}

// A command started beside a running recorder must not take the scratch file of the poll
// under way for the remains of a crash: removed under it, the poll's log would stay
// claimed and its game be lost. The test holds the directory as a poll does.
TEST(CrashTest, RecoveryWaitsForAPollInAnotherProcess) {
    TestDir dir;
    dir.Write("RSResults0.log", ResultsLogText("Adversarial", {{"1", "Ace", "2"}}));
    dir.Write("stats.log.merge", test::RecordBytes(test::Rec("Ace", 2)));
    const int held = ::open(dir.Path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_EQ(::flock(held, LOCK_EX), 0);

    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(held); // the lock belongs to the poll, not to the command
        ::_exit(test::RunCli(dir.Path(), {"rank", "Cooperative"}).status);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    int status = 0;
    EXPECT_EQ(::waitpid(pid, &status, WNOHANG), 0) << "recovery did not wait for the poll";
    EXPECT_TRUE(dir.Exists("stats.log.merge"));

    ::close(held); // the poll is over; what is left now is a crash's
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_EQ(dir.Files(), std::vector<std::string>{"RSResults0.log"});
}

} // namespace
} // namespace sk
