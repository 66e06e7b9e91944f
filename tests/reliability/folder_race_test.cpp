// Two processes on one game folder, each race replayed exactly: the first command is held
// at a named step (after it has read the stats file, after it has claimed a log...) and
// the second runs inside that window. Whatever the order, no game is lost or doubled.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "reliability/cli_run.h"
#include "support/ledger_text.h"
#include "support/results_log_writer.h"
#include "support/test_dir.h"

namespace sk {
namespace {

using test::CliProcess;
using test::HoldAt;
using test::Rec;
using test::ResultsLogText;
using test::TestDir;

std::map<std::string, TPlayerRec> ByName(const std::vector<TPlayerRec>& recs) {
    std::map<std::string, TPlayerRec> out;
    for (const TPlayerRec& r : recs) {
        if (!r.IsDeleted()) out.emplace(std::string(r.Name()), r);
    }
    return out;
}

// The ledger agrees with the stats file and holds `games` games, numbered 1 on, each once.
void ExpectLedgerInStep(const TestDir& dir, std::int64_t games) {
    const test::CliOutcome v = test::RunCli(dir.Path(), {"verify", "Adversarial"});
    EXPECT_EQ(v.status, 0) << v.output;
    std::vector<std::int64_t> ids;
    for (const test::LedgerGame& g : test::LedgerGames(dir.Read("stats-ledger.jsonl")))
        ids.push_back(g.id);
    std::vector<std::int64_t> want;
    for (std::int64_t id = 1; id <= games; ++id)
        want.push_back(id);
    EXPECT_EQ(ids, want);
}

struct RewriteCase {
    const char* what;
    std::vector<std::string> command;
    std::string step; // where it is held: it has read the stats file and written its new one
    std::vector<std::string> playersAfter;
};

void PrintTo(const RewriteCase& c, std::ostream* os) { *os << c.what; }

class RewriteBesideAPoll : public testing::TestWithParam<RewriteCase> {};

// A rewrite that has read the stats file holds the folder until its new file is in place;
// a poll started meanwhile waits and then merges into the new file.
TEST_P(RewriteBesideAPoll, ThePollWaitsAndItsGameIsKept) {
    const RewriteCase& c = GetParam();
    TestDir dir;
    dir.WriteRecords("stats.log", {Rec("Ace", 5, 1, 2, 80, 0, 0, 40, 0), Rec("Zed", 1, 3, 4, 20, 0, 0, 5, 0)});
    dir.Write("RSResults0.log", ResultsLogText("Adversarial", {{"1", "Ace", "7", "50", "10", "2"}}));

    HoldAt held(c.step);
    CliProcess rewrite(dir.Path(), c.command, held.Env());
    ASSERT_TRUE(held.Reached());
    HoldAt waiting("folder: waiting for lock");
    CliProcess poll(dir.Path(), {"poll"}, waiting.Env());
    ASSERT_TRUE(waiting.Reached()); // the poll stands at the lock, inside the rewrite's window
    waiting.Release();
    held.Release();

    const test::CliOutcome r = rewrite.Wait();
    EXPECT_EQ(r.status, 0) << r.output;
    const test::CliOutcome p = poll.Wait();
    EXPECT_EQ(p.status, 0) << p.output;
    const auto players = ByName(dir.ReadRecords("stats.log"));
    EXPECT_EQ(players.at("Ace").Kills, 12);
    EXPECT_EQ(players.at("Ace").GamesPlayed, 3);
    std::vector<std::string> names;
    for (const auto& entry : players)
        names.push_back(entry.first);
    EXPECT_EQ(names, c.playersAfter);
    for (const std::string& f : dir.Files())
        EXPECT_TRUE(f == "stats.log" || f == "stats-ledger.jsonl" || f == "page.html") << "left behind: " << f;
    ExpectLedgerInStep(dir, 1);
}

INSTANTIATE_TEST_SUITE_P(
    Commands, RewriteBesideAPoll,
    testing::Values(RewriteCase{"rank", {"rank", "Adversarial"}, "rank: new file written", {"Ace", "Zed"}},
                    RewriteCase{"export", {"export", "Adversarial", "page.html"}, "rank: new file written",
                                {"Ace", "Zed"}},
                    RewriteCase{"prune", {"prune", "Adversarial", "--games", "0"}, "prune: new file written",
                                {"Ace", "Zed"}},
                    RewriteCase{"delete", {"delete", "Adversarial", "Zed"}, "delete: new file written", {"Ace"}}),
    [](const auto& tc) { return std::string(tc.param.what); });

// Two rewrites of one big file at once: the second waits for the first, and the file
// comes out whole, every player once.
TEST(FolderRace, RankAndPruneOfOneFileTakeTurns) {
    TestDir dir;
    std::vector<TPlayerRec> recs;
    for (int i = 0; i < 20000; ++i)
        recs.push_back(Rec("P" + std::to_string(i), i % 97, 1, 1 + i % 3, 10));
    dir.WriteRecords("stats.log", recs);

    HoldAt held("prune: new file written");
    CliProcess prune(dir.Path(), {"prune", "Adversarial", "--games", "1"}, held.Env());
    ASSERT_TRUE(held.Reached());
    HoldAt waiting("folder: waiting for lock");
    CliProcess rank(dir.Path(), {"rank", "Adversarial", "--json"}, waiting.Env());
    ASSERT_TRUE(waiting.Reached());
    waiting.Release();
    held.Release();
    EXPECT_EQ(prune.Wait().status, 0);
    EXPECT_EQ(rank.Wait().status, 0);

    const std::vector<TPlayerRec> after = dir.ReadRecords("stats.log");
    EXPECT_EQ(dir.Read("stats.log").size(), after.size() * sizeof(TPlayerRec));
    const auto players = ByName(after);
    EXPECT_EQ(players.size(), after.size()) << "a player is in the file twice";
    std::size_t kept = 0;
    for (const TPlayerRec& r : recs)
        kept += r.GamesPlayed > 1;
    EXPECT_EQ(after.size(), kept);
    EXPECT_EQ(dir.Files(), (std::vector<std::string>{"stats-ledger.jsonl", "stats.log"}));
    ExpectLedgerInStep(dir, 0);
}

// A poll killed after claiming its log, while a recorder waits for the folder: the
// recorder finishes that poll before anything else, and the game counts once.
TEST(FolderRace, ARecorderFinishesAPollKilledAfterItsClaim) {
    TestDir dir;
    dir.Write("RSResults0.log", ResultsLogText("Adversarial", {{"1", "Ace", "7"}}));
    HoldAt held("poll: log claimed");
    CliProcess poll(dir.Path(), {"poll"}, held.Env());
    ASSERT_TRUE(held.Reached());
    HoldAt waiting("folder: waiting for lock");
    CliProcess recorder(dir.Path(), {"record"}, waiting.Env());
    ASSERT_TRUE(waiting.Reached());
    waiting.Release();
    poll.Signal(SIGKILL);
    EXPECT_EQ(poll.Wait().signal, SIGKILL);

    // The next game, once the recorder has finished the first.
    const auto until = [&](auto done) {
        for (int i = 0; i < 3000 && !done(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        return done();
    };
    const std::vector<std::string> finished{"stats-ledger.jsonl", "stats.log"};
    ASSERT_TRUE(until([&] { return dir.Files() == finished; }));
    dir.Write("RSResults0.log", ResultsLogText("Adversarial", {{"1", "Ace", "2"}}));
    ASSERT_TRUE(until([&] { return !dir.Exists("RSResults0.log"); }));
    recorder.Signal(SIGTERM);
    EXPECT_EQ(recorder.Wait().status, 0);

    const auto players = ByName(dir.ReadRecords("stats.log"));
    EXPECT_EQ(players.at("Ace").Kills, 9);
    EXPECT_EQ(players.at("Ace").GamesPlayed, 2);
    EXPECT_EQ(dir.Files(), finished);
    ExpectLedgerInStep(dir, 2);
}

struct UndoCase {
    const char* what;
    bool undoDies;   // killed where it stands, its entry written and its new file not yet in place
    int aceKills;    // once the poll is done
    int aceGames;
    std::vector<std::string> kinds; // the ledger's entries
};

void PrintTo(const UndoCase& c, std::ostream* os) { *os << c.what; }

class UndoBesideAPoll : public testing::TestWithParam<UndoCase> {};

// An undo holds the folder from its read of the stats file until its new file is in
// place. A poll that comes meanwhile waits at the lock; whether the undo then goes on or
// dies, the poll's game comes after it and counts once.
TEST_P(UndoBesideAPoll, ThePollsGameCountsOnce) {
    const UndoCase& c = GetParam();
    TestDir dir;
    for (const std::vector<test::GameResult>& game :
         {std::vector<test::GameResult>{{"1", "Ace", "3"}, {"2", "Bob", "1"}}, {{"1", "Ace", "4"}}}) {
        dir.Write("RSResults0.log", ResultsLogText("Adversarial", game));
        ASSERT_EQ(test::RunCli(dir.Path(), {"poll"}).status, 0);
    }
    dir.Write("RSResults0.log", ResultsLogText("Adversarial", {{"1", "Ace", "5"}}));

    HoldAt held("undo: ledger written");
    CliProcess undo(dir.Path(), {"undo", "1"}, held.Env());
    ASSERT_TRUE(held.Reached());
    HoldAt waiting("folder: waiting for lock");
    CliProcess poll(dir.Path(), {"poll"}, waiting.Env());
    ASSERT_TRUE(waiting.Reached());
    waiting.Release();
    if (c.undoDies) {
        undo.Signal(SIGKILL);
        EXPECT_EQ(undo.Wait().signal, SIGKILL);
    } else {
        held.Release();
        const test::CliOutcome u = undo.Wait();
        EXPECT_EQ(u.status, 0) << u.output;
    }
    const test::CliOutcome p = poll.Wait();
    EXPECT_EQ(p.status, 0) << p.output;

    const auto players = ByName(dir.ReadRecords("stats.log"));
    EXPECT_EQ(players.at("Ace").Kills, c.aceKills);
    EXPECT_EQ(players.at("Ace").GamesPlayed, c.aceGames);
    EXPECT_EQ(players.count("Bob"), c.undoDies ? 1u : 0u); // game 1 was Bob's only one
    EXPECT_EQ(test::LedgerKinds(dir.Read("stats-ledger.jsonl")), c.kinds);
    EXPECT_EQ(dir.Files(), (std::vector<std::string>{"stats-ledger.jsonl", "stats.log"}));
    ExpectLedgerInStep(dir, 3);
}

INSTANTIATE_TEST_SUITE_P(
    Ends, UndoBesideAPoll,
    testing::Values(UndoCase{"undo_goes_on", false, 9, 2,
                             {"game Adversarial", "game Adversarial", "undo Adversarial", "game Adversarial"}},
                    UndoCase{"undo_dies", true, 12, 3,
                             {"game Adversarial", "game Adversarial", "game Adversarial"}}),
    [](const auto& tc) { return std::string(tc.param.what); });

// The kernel lists a lease that a writer is breaking as "BREAKING" in /proc/locks.
bool LeaseBreaking() {
    std::ifstream locks("/proc/locks");
    std::stringstream text;
    text << locks.rdbuf();
    return text.str().find("BREAKING") != std::string::npos;
}

struct WriterCase {
    const char* step; // where the poll is held when the game starts its next log
    bool waits;       // the game's open meets the poll's lease (the log still has its name)
    int killsAfter;   // Ace's kills once both polls are done
    int gamesAfter;
};

void PrintTo(const WriterCase& c, std::ostream* os) { *os << c.step; }

class GameWritesDuringAPoll : public testing::TestWithParam<WriterCase> {};

// The game opens the log to write its next game while a poll is under way. Before the
// claim, its open waits for the poll's read lease; the poll sees the lease broken, leaves
// the log and lets the game through, and the game's next log is counted once (the game
// itself wrote over the first). Once the log is claimed, the game makes a new one beside
// the poll, and both games count.
TEST_P(GameWritesDuringAPoll, TheNextGameIsCountedOnce) {
    TestDir dir;
    dir.Write("RSResults0.log", ResultsLogText("Adversarial", {{"1", "Ace", "7"}}));
    HoldAt held(GetParam().step);
    CliProcess poll(dir.Path(), {"poll"}, held.Env());
    ASSERT_TRUE(held.Reached());

    const std::string next = ResultsLogText("Adversarial", {{"1", "Ace", "2"}});
    const std::string log = (dir / "RSResults0.log").string();
    std::thread game([&] {
        // The name may stand claimed at this moment: the game's open then follows the
        // file it opened by name before, or creates a new one.
        const int fd = ::open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (fd < 0) return;
        (void)!::write(fd, next.data(), next.size());
        ::close(fd);
    });
    if (GetParam().waits) {
        for (int i = 0; i < 10000 && !LeaseBreaking(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        EXPECT_TRUE(LeaseBreaking());
    } else {
        game.join();
    }
    held.Release();
    const test::CliOutcome first = poll.Wait();
    if (game.joinable()) game.join();
    EXPECT_EQ(first.status, 0) << first.output;
    ASSERT_TRUE(dir.Exists("RSResults0.log")) << "the game's next log went nowhere";

    const test::CliOutcome second = test::RunCli(dir.Path(), {"poll"});
    EXPECT_EQ(second.status, 0) << second.output;
    const auto players = ByName(dir.ReadRecords("stats.log"));
    EXPECT_EQ(players.at("Ace").Kills, GetParam().killsAfter);
    EXPECT_EQ(players.at("Ace").GamesPlayed, GetParam().gamesAfter);
    EXPECT_EQ(dir.Files(), (std::vector<std::string>{"stats-ledger.jsonl", "stats.log"}));
    ExpectLedgerInStep(dir, GetParam().gamesAfter);
}

INSTANTIATE_TEST_SUITE_P(Steps, GameWritesDuringAPoll,
                         testing::Values(WriterCase{"poll: log read", true, 2, 1},
                                         WriterCase{"poll: new stats file written", true, 2, 1},
                                         WriterCase{"poll: log claimed", false, 9, 2},
                                         WriterCase{"poll: stats file replaced", false, 9, 2}),
                         [](const auto& tc) {
                             std::string n = tc.param.step;
                             for (char& ch : n)
                                 ch = std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
                             return n;
                         });

} // namespace
} // namespace sk
