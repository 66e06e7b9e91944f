// One poll: which files it leaves, byte for byte, and what it refuses.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <functional>
#include <ctime>
#include <filesystem>
#include <ostream>

#include "intake/poll.h"
#include "store/error.h"
#include "support/results_log_writer.h"
#include "support/test_dir.h"

namespace sk {
namespace {

using test::GameResult;
using test::Rec;
using test::ResultsLogText;
using test::TestDir;
namespace fs = std::filesystem;

std::string PollError(const TestDir& dir) {
    try {
        (void)Read_Results(dir.Path());
    } catch (const StatsError& e) {
        return e.what();
    }
    return "no error";
}

TEST(Poll, MergesTheWorkedExampleAndRemovesTheLog) {
    TestDir dir;
    dir.Write("RSResults0.log", ResultsLogText("Adversarial", {{"3", "Harrier", "12", "47", "310", "18"}}));
    const PollResult r = Read_Results(dir.Path());
    EXPECT_TRUE(r.logRead);
    EXPECT_EQ(r.statsFile, "stats.log");
    EXPECT_EQ(r.players, 1);
    EXPECT_EQ(dir.Files(), (std::vector<std::string>{"stats-ledger.jsonl", "stats.log"}));
    const std::string expected = test::RecordBytes(Rec("Harrier", 12, 1, 1, 47, 310, 18, 47, 647));
    EXPECT_EQ(dir.Read("stats.log"), expected);
}

TEST(Poll, UpdatesInPlaceAppendsInLogOrderAndKeepsOtherBytes) {
    TestDir dir;
    // A stored record whose slot holds old characters after the name, and a nonzero
    // alignment byte: untouched records keep those bytes, rewritten ones get zeros.
    TPlayerRec other = Rec("Zed", 1, 1, 1, 1);
    std::memcpy(other.NameChars + 3, "OLDNAME", 7);
    other.Align = 0x55;
    TPlayerRec stored = Rec("Ace", 30, 4, 5, 210, 100, 50, 99, 99);
    std::memcpy(stored.NameChars + 3, "JUNK", 4);
    stored.Align = 0x77;
    dir.WriteRecords("coop_stats.log", {other, stored});
    dir.Write("RSResults0.log", ResultsLogText("Cooperative", {{"2", "Ace", "12", "47", "10", "5"},
                                                                {"0", "new1", "3", "50", "1", "1"},
                                                                {"1", "ace", "1", "1", "1", "1"},
                                                                {"2", "Ace", "0", "0", "0", "0"}}));
    const PollResult r = Read_Results(dir.Path());
    EXPECT_EQ(r.players, 4);
    const auto recs = dir.ReadRecords("coop_stats.log");
    ASSERT_EQ(recs.size(), 4u);
    EXPECT_EQ(test::RecordBytes(recs[0]), test::RecordBytes(other));
    EXPECT_EQ(test::RecordBytes(recs[1]), test::RecordBytes(Rec("Ace", 42, 6, 7, 257, 110, 55, 36, 4200 / 7 + 36)));
    EXPECT_EQ(test::RecordBytes(recs[2]), test::RecordBytes(Rec("new1", 3, 0, 1, 50, 1, 1, 50, 350)));
    EXPECT_EQ(test::RecordBytes(recs[3]), test::RecordBytes(Rec("ace", 1, 0, 1, 1, 1, 1, 1, 101)));
    EXPECT_EQ(dir.Files(), (std::vector<std::string>{"coop_stats.log", "stats-ledger.jsonl"}));
}

TEST(Poll, EmptyNameGoesIntoTheFirstDeletedRecordAndDuplicatesUpdateTheFirst) {
    TestDir dir;
    dir.WriteRecords("stats.log", {Rec("Dup", 1), Rec(""), Rec("Dup", 5), Rec("")});
    dir.Write("RSResults0.log", ResultsLogText("Adversarial", {{"1", "", "2"}, {"1", "Dup", "1"}}));
    (void)Read_Results(dir.Path());
    const auto recs = dir.ReadRecords("stats.log");
    ASSERT_EQ(recs.size(), 4u);
    EXPECT_EQ(recs[0].Kills, 2);
    EXPECT_EQ(recs[1].Kills, 2);
    EXPECT_EQ(recs[1].Name(), "");
    EXPECT_EQ(recs[2].Kills, 5);
    EXPECT_EQ(recs[3].Kills, 0);
}

TEST(Poll, OlderLogsGoWhetherOrNotThereIsANewOne) {
    TestDir dir;
    dir.Write("RSResults4.log", "old");
    dir.Write("RSResults9.log", "old");
    EXPECT_FALSE(Read_Results(dir.Path()).logRead);
    EXPECT_TRUE(dir.Files().empty());
}

TEST(Poll, LogsWithoutBlocksAreRemovedWhateverTheirGameType) {
    for (const std::string& text : {std::string(), ResultsLogText("Nonsense", {}),
                                    ResultsLogText("Adversarial", {{"1", "LfOnly", "1"}}, "\n")}) {
        TestDir dir;
        dir.Write("RSResults0.log", text);
        EXPECT_TRUE(Read_Results(dir.Path()).logRead);
        EXPECT_TRUE(dir.Files().empty());
    }
}

struct Refusal {
    const char* what;
    std::string log;
    std::string message;
};

void PrintTo(const Refusal& r, std::ostream* os) { *os << r.what; }

class PollRefuses : public ::testing::TestWithParam<Refusal> {};

// The one file whose name starts with `prefix`, or "" when there is not exactly one.
std::string OnlyFileStartingWith(const TestDir& dir, const std::string& prefix) {
    std::string found;
    int count = 0;
    for (const std::string& name : dir.Files()) {
        if (name.starts_with(prefix)) {
            found = name;
            ++count;
        }
    }
    return count == 1 ? found : "";
}

// All or nothing: a log that cannot be merged merges no block; it is set aside under a
// name of its own, byte for byte, and the next game is merged as usual.
TEST_P(PollRefuses, AndSetsTheLogAside) {
    TestDir dir;
    dir.WriteRecords("stats.log", {Rec("Ace", 1, 0, 1, 10, 0, 0, 10, 110)});
    dir.Write("RSResults0.log", GetParam().log);
    const std::string stats = dir.Read("stats.log");
    const PollResult r = Read_Results(dir.Path());
    EXPECT_FALSE(r.logRead);
    const std::string kept = OnlyFileStartingWith(dir, "RSResults0-rejected-");
    ASSERT_EQ(kept.size(), std::string("RSResults0-rejected-20261217-013000.log").size()) << kept;
    EXPECT_EQ(r.rejected, GetParam().message + ". The results log was kept as " + kept + ".");
    EXPECT_EQ(dir.Read(kept), GetParam().log);
    EXPECT_EQ(dir.Read("stats.log"), stats);
    EXPECT_EQ(dir.Files(), (std::vector<std::string>{kept, "stats.log"}));

    dir.Write("RSResults0.log", ResultsLogText("Adversarial", {{"1", "Ace", "2"}}));
    EXPECT_EQ(Read_Results(dir.Path()).players, 1);
    EXPECT_EQ(dir.ReadRecords("stats.log")[0].Kills, 3);
    EXPECT_EQ(dir.Files(), (std::vector<std::string>{kept, "stats-ledger.jsonl", "stats.log"}));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PollRefuses,
    ::testing::Values(
        Refusal{"bad value in the second block",
                ResultsLogText("Adversarial", {{"1", "Ace", "5"}, {"1", "Bob", "five"}}),
                "'five' is not a valid integer value"},
        Refusal{"trailing empty line",
                ResultsLogText("Adversarial", {{"1", "Ace", "5"}}) + "\r\n", "'' is not a valid integer value"},
        Refusal{"unknown game type", ResultsLogText("adversarial", {{"1", "Ace", "5"}}),
                "'adversarial' is not a valid game type"},
        Refusal{"game type with a blank", ResultsLogText("Adversarial ", {{"1", "Ace", "5"}}),
                "'Adversarial ' is not a valid game type"}),
    [](const auto& param) {
        std::string n = param.param.what;
        for (char& c : n) c = std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
        return n;
    });

// Two logs set aside in the same second: the second name gets "-2", and neither is lost.
TEST(Poll, SetAsideNamesNeverReplaceEachOther) {
    TestDir dir;
    const std::string bad = ResultsLogText("Adversarial", {{"1", "Ace", "x"}});
    // Whatever second the poll falls in, its plain name is taken already.
    char stamp[32];
    std::vector<std::string> taken;
    for (std::time_t t = std::time(nullptr), end = t + 30; t < end; ++t) {
        std::tm local{};
        localtime_r(&t, &local);
        std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &local);
        taken.push_back(std::string("RSResults0-rejected-") + stamp + ".log");
        dir.Write(taken.back(), "earlier");
    }
    dir.Write("RSResults0.log", bad);
    const std::string message = Read_Results(dir.Path()).rejected;
    const std::size_t at = message.find("RSResults0-rejected-");
    ASSERT_NE(at, std::string::npos) << message;
    const std::string kept = message.substr(at, message.size() - at - 1);
    EXPECT_TRUE(kept.ends_with("-2.log")) << kept;
    EXPECT_EQ(dir.Read(kept), bad);
    for (const std::string& name : taken)
        EXPECT_EQ(dir.Read(name), "earlier");
}

// A fifo, a folder or a link to a device under the log's name is reported, never read
// (a fifo would hang the poll, /dev/zero would never end) and left where it is.
TEST(Poll, ReportsALogThatIsNoRegularFile) {
    for (const char* kind : {"fifo", "folder", "device link"}) {
        TestDir dir;
        const fs::path log = dir / "RSResults0.log";
        const std::string k = kind;
        if (k == "fifo") {
            ASSERT_EQ(mkfifo(log.c_str(), 0644), 0);
        } else if (k == "folder") {
            fs::create_directory(log);
        } else {
            fs::create_symlink("/dev/zero", log);
        }
        const PollResult r = Read_Results(dir.Path());
        EXPECT_FALSE(r.logRead) << kind;
        EXPECT_EQ(r.notAFile, "RSResults0.log is not a regular file; it is left where it is.") << kind;
        EXPECT_EQ(dir.Files(), std::vector<std::string>{"RSResults0.log"}) << kind;
    }
}

TEST(Poll, DamagedStatsFile) {
    TestDir dir;
    const std::string tail(16, '\x01');
    dir.WriteRecords("stats.log", {Rec("Ace", 1, 0, 1, 10)}, tail);
    // A player found before the trailing bytes is merged; they stay as they were.
    dir.Write("RSResults0.log", ResultsLogText("Adversarial", {{"1", "Ace", "2", "10"}}));
    (void)Read_Results(dir.Path());
    EXPECT_EQ(dir.ReadRecords("stats.log")[0].Kills, 3);
    EXPECT_EQ(dir.Read("stats.log").substr(84), tail);
    // Anyone else runs into them.
    const std::string before = dir.Read("stats.log");
    dir.Write("RSResults0.log", ResultsLogText("Adversarial", {{"1", "Ace", "2"}, {"1", "New", "1"}}));
    EXPECT_EQ(PollError(dir), "Read beyond end of file");
    EXPECT_EQ(dir.Read("stats.log"), before);
}

TEST(Poll, ZeroGamesFromADamagedRecordIsDivisionByZero) {
    TestDir dir;
    dir.WriteRecords("stats.log", {Rec("Ace", 1, 0, -1, 10)});
    const std::string before = dir.Read("stats.log");
    dir.Write("RSResults0.log", ResultsLogText("Adversarial", {{"1", "Ace", "2"}}));
    EXPECT_EQ(PollError(dir), "Division by zero");
    EXPECT_EQ(dir.Read("stats.log"), before);
    EXPECT_TRUE(dir.Exists("RSResults0.log"));
}

// Root ignores permission bits, so the read-only cases run the poll as an unprivileged
// user in a child process. Returns what `what` returns there.
std::string AsNobody(const std::function<std::string()>& what) {
    int pipeFds[2];
    if (pipe(pipeFds) != 0) return "pipe failed";
    const pid_t pid = fork();
    if (pid == 0) {
        close(pipeFds[0]);
        std::string msg = "could not drop privileges";
        if (setresgid(65534, 65534, 65534) == 0 && setresuid(65534, 65534, 65534) == 0) msg = what();
        (void)!write(pipeFds[1], msg.data(), msg.size());
        _exit(0);
    }
    close(pipeFds[1]);
    std::string msg;
    char buf[256];
    ssize_t n = 0;
    while ((n = read(pipeFds[0], buf, sizeof buf)) > 0) msg.append(buf, static_cast<size_t>(n));
    close(pipeFds[0]);
    waitpid(pid, nullptr, 0);
    return msg;
}

std::string PollAsNobody(const TestDir& dir) {
    return AsNobody([&] { return PollError(dir); });
}

// Another user's log gets no lease: it counts as finished once its size and time have
// stood still for a whole second, measured to the nanosecond. A log written 50 ms before
// the second turned over has a time one whole second earlier, yet must still wait.
TEST(Poll, WithoutALeaseALogMustHaveSettledForASecond) {
    TestDir dir;
    chmod(dir.Path().c_str(), 0777);
    dir.Write("RSResults0.log", ResultsLogText("Adversarial", {{"1", "Ace", "2"}}));
    const auto setTime = [&](const timespec& t) {
        const timespec both[2] = {t, t};
        ASSERT_EQ(utimensat(AT_FDCWD, (dir / "RSResults0.log").c_str(), both, 0), 0);
    };
    const auto poll = [&] {
        return AsNobody([&] { return Read_Results(dir.Path()).logRead ? std::string("read") : std::string("left"); });
    };
    timespec now{};
    do { // early in a second, so that the poll below comes well within the second
        ::usleep(20'000);
        clock_gettime(CLOCK_REALTIME, &now);
    } while (now.tv_nsec > 400'000'000L);
    setTime({now.tv_sec - 1, 950'000'000L});
    EXPECT_EQ(poll(), "left");
    EXPECT_TRUE(dir.Exists("RSResults0.log"));
    clock_gettime(CLOCK_REALTIME, &now);
    setTime({now.tv_sec - 2, now.tv_nsec});
    EXPECT_EQ(poll(), "read");
    EXPECT_EQ(dir.Files(), (std::vector<std::string>{"stats-ledger.jsonl", "stats.log"}));
}

TEST(Poll, ReadOnlyStatsFileOrFolderIsAccessDenied) {
    for (bool readOnlyFolder : {false, true}) {
        TestDir dir;
        dir.WriteRecords("stats.log", {Rec("Ace", 1, 0, 1, 10)});
        dir.Write("RSResults0.log", ResultsLogText("Adversarial", {{"1", "Ace", "2"}}));
        const std::string before = dir.Read("stats.log");
        chmod((dir / "RSResults0.log").c_str(), 0644);
        // Another user's log gets no lease; it counts as finished once it has settled.
        const timeval old[2] = {{time(nullptr) - 10, 0}, {time(nullptr) - 10, 0}};
        utimes((dir / "RSResults0.log").c_str(), old);
        chmod((dir / "stats.log").c_str(), readOnlyFolder ? 0666 : 0444);
        chmod(dir.Path().c_str(), readOnlyFolder ? 0555 : 0777);
        EXPECT_EQ(PollAsNobody(dir), "File access denied") << "read-only folder: " << readOnlyFolder;
        chmod(dir.Path().c_str(), 0755);
        EXPECT_EQ(dir.Read("stats.log"), before);
        EXPECT_EQ(dir.Files(), (std::vector<std::string>{"RSResults0.log", "stats.log"}));
    }
}

TEST(Poll, LeavesALogThatIsStillBeingWritten) {
    TestDir dir;
    const std::string text = ResultsLogText("Adversarial", {{"1", "Ace", "2"}});
    const int writer = open((dir / "RSResults0.log").c_str(), O_WRONLY | O_CREAT, 0644);
    ASSERT_GE(writer, 0);
    ASSERT_EQ(write(writer, text.data(), text.size()), static_cast<ssize_t>(text.size()));
    EXPECT_FALSE(Read_Results(dir.Path()).logRead);
    EXPECT_TRUE(dir.Exists("RSResults0.log"));
    EXPECT_FALSE(dir.Exists("stats.log"));
    close(writer);
    EXPECT_TRUE(Read_Results(dir.Path()).logRead);
    EXPECT_EQ(dir.Files(), (std::vector<std::string>{"stats-ledger.jsonl", "stats.log"}));
}

TEST(Poll, KeepsTheFileModeOfTheStatsFile) {
    TestDir dir;
    dir.WriteRecords("stats.log", {Rec("Ace")});
    chmod((dir / "stats.log").c_str(), 0640);
    dir.Write("RSResults0.log", ResultsLogText("Adversarial", {{"1", "Ace", "2"}}));
    (void)Read_Results(dir.Path());
    struct stat st {};
    ASSERT_EQ(stat((dir / "stats.log").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u);
}

// What a crash leaves behind at each step, and what recovery makes of it. A claim is
// finished only with the scratch file of its own poll: after a second crash the folder
// can hold one poll's claim beside another poll's scratch file.
TEST(Recovery, FinishesOrUndoesAnInterruptedPoll) {
    const std::string oldStats = test::RecordBytes(Rec("Ace", 1));
    const std::string newStats = test::RecordBytes(Rec("Ace", 3));
    const std::string otherStats = test::RecordBytes(Rec("Ace", 9));
    const std::string log = ResultsLogText("Adversarial", {{"1", "Ace", "2"}});
    const std::string a = "stats.log.skirmora-00000000000000aa";
    const std::string b = "stats.log.skirmora-00000000000000bb";
    struct Case {
        const char* what;
        std::string stats;
        std::vector<std::pair<std::string, std::string>> left; // name, bytes
        std::string statsAfter;
    };
    const std::vector<Case> cases = {
        {"killed before the claim", oldStats, {{"RSResults0.log", log}, {a + ".merge", newStats}}, oldStats},
        {"claimed, not yet renamed", oldStats, {{a + ".claimed", log}, {a + ".merge", newStats}}, newStats},
        {"renamed, claim not removed", newStats, {{a + ".claimed", log}}, newStats},
        {"one poll's claim beside another's scratch file", newStats,
         {{a + ".claimed", log}, {b + ".merge", otherStats}, {"RSResults0.log", log}}, newStats},
        {"a scratch file never put in place", oldStats, {{"stats.log.skirmora-0123456789abcdef.new", newStats}},
         oldStats},
        {"earlier naming: claimed, not yet renamed", oldStats,
         {{"stats.log.claimed", log}, {"stats.log.merge", newStats}, {"work.dat", "leftover"}}, newStats},
        {"earlier naming: killed before the claim", oldStats,
         {{"RSResults0.log", log}, {"stats.log.merge", newStats}}, oldStats},
    };
    for (const Case& c : cases) {
        TestDir dir;
        dir.Write("stats.log", c.stats);
        bool logInPlace = false;
        for (const auto& [name, bytes] : c.left) {
            dir.Write(name, bytes);
            logInPlace |= name == "RSResults0.log";
        }
        RecoverInterrupted(dir.Path());
        EXPECT_EQ(dir.Read("stats.log"), c.statsAfter) << c.what;
        std::vector<std::string> expected{"stats.log"};
        if (logInPlace) expected.insert(expected.begin(), "RSResults0.log");
        EXPECT_EQ(dir.Files(), expected) << c.what;
    }
}

} // namespace
} // namespace sk
