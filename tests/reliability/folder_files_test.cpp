// What a careless user or a hostile neighbour puts in the game folder: files owned by
// another user with their own modes, links, fifos, a page named like a stats file, a
// mistyped folder, names full of control characters.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "reliability/cli_run.h"
#include "support/results_log_writer.h"
#include "support/test_dir.h"

namespace sk {
namespace {

namespace fs = std::filesystem;
using test::Rec;
using test::ResultsLogText;
using test::RunCli;
using test::TestDir;

// One command that rewrites stats.log; `withLog` places a results log first, so that a poll has a
// game to merge.
struct RewriteCase {
    const char* what;
    std::vector<std::string> command;
    bool withLog;
};

// Lets googletest name each parameter by `what` instead of printing its bytes.
void PrintTo(const RewriteCase& c, std::ostream* os) { *os << c.what; }

class EveryRewrite : public testing::TestWithParam<RewriteCase> {
protected:
    void Run(const TestDir& dir) const {
        // The log holds one Adversarial game for Ace, so a poll merges into an existing record and
        // changes the file.
        if (GetParam().withLog) dir.Write("RSResults0.log", ResultsLogText("Adversarial", {{"1", "Ace", "2"}}));
        const test::CliOutcome r = RunCli(dir.Path(), GetParam().command);
        // Every case must end with status 0; otherwise the output is printed with the failure.
        ASSERT_EQ(r.status, 0) << r.output;
    }
};

// A user's stats file rewritten by root stays the user's, with the mode the user gave it
// (0666 included, whatever the umask).
TEST_P(EveryRewrite, KeepsOwnerGroupAndMode) {
    TestDir dir;
    // Ace and Zed differ in deaths, so each command has something to change; the check below
    // proves that the file really was rewritten, or the owner and mode checks would prove nothing.
    dir.WriteRecords("stats.log", {Rec("Ace", 1, 0, 1, 10), Rec("Zed", 1, 1, 1, 10)});
    // Handing the file to uid and gid 65534 only works as root, so the test asserts it rather than
    // passing silently as another user.
    ASSERT_EQ(::chown((dir / "stats.log").c_str(), 65534, 65534), 0);
    // Set after writing, so the process umask cannot narrow 0666.
    ASSERT_EQ(::chmod((dir / "stats.log").c_str(), 0666), 0);
    const std::string before = dir.Read("stats.log");
    Run(dir);
    struct stat st {};
    ASSERT_EQ(::stat((dir / "stats.log").c_str(), &st), 0);
    EXPECT_NE(dir.Read("stats.log"), before) << "the command did not rewrite the file";
    EXPECT_EQ(st.st_uid, 65534u);
    EXPECT_EQ(st.st_gid, 65534u);
    // The 07777 mask keeps the permission, setuid, setgid and sticky bits and drops the file type
    // bits of st_mode.
    EXPECT_EQ(st.st_mode & 07777, 0666u);
}

// A stats file that is a link stays a link: the file it points to is replaced, beside it.
TEST_P(EveryRewrite, ReplacesTheFileALinkPointsTo) {
    TestDir dir;
    fs::create_directory(dir / "keep");
    dir.WriteRecords("keep/real.log", {Rec("Ace", 1, 0, 1, 10), Rec("Zed", 1, 1, 1, 10)});
    // The link target is relative, so it resolves from the directory holding stats.log, into
    // keep/.
    fs::create_symlink("keep/real.log", dir / "stats.log");
    const std::string before = dir.Read("keep/real.log");
    Run(dir);
    EXPECT_TRUE(fs::is_symlink(dir / "stats.log"));
    EXPECT_NE(dir.Read("keep/real.log"), before);
    // Reading through the link gives the new contents, so the link still points at the file that
    // was replaced.
    EXPECT_EQ(dir.Read("stats.log"), dir.Read("keep/real.log"));
    std::vector<std::string> kept;
    // Only real.log may remain in keep/: a replacement made beside the target must leave no
    // scratch or backup file there.
    for (const auto& e : fs::directory_iterator(dir / "keep"))
        kept.push_back(e.path().filename().string());
    EXPECT_EQ(kept, std::vector<std::string>{"real.log"});
}

INSTANTIATE_TEST_SUITE_P(
    Commands, EveryRewrite,
    testing::Values(RewriteCase{"poll", {"poll"}, true}, RewriteCase{"rank", {"rank", "Adversarial"}, false},
                    RewriteCase{"export", {"export", "Adversarial", "page.html"}, false},
                    RewriteCase{"prune", {"prune", "Adversarial", "--games", "1"}, false},
                    RewriteCase{"delete", {"delete", "Adversarial", "Zed"}, false}),
    [](const auto& tc) { return std::string(tc.param.what); });

// Same rules for the export page: the existing page is reached through a link into www/, is owned
// by 65534 with mode 0664, and after export it holds new content but keeps its link, owner and
// mode.
TEST(PageFile, AnExistingPageKeepsOwnerModeAndLink) {
    TestDir dir;
    dir.WriteRecords("stats.log", {Rec("Ace", 1, 0, 1, 10)});
    fs::create_directory(dir / "www");
    dir.Write("www/page.html", "old page");
    ASSERT_EQ(::chown((dir / "www/page.html").c_str(), 65534, 65534), 0);
    ASSERT_EQ(::chmod((dir / "www/page.html").c_str(), 0664), 0);
    fs::create_symlink("www/page.html", dir / "page.html");
    const test::CliOutcome r = RunCli(dir.Path(), {"export", "Adversarial", "page.html"});
    ASSERT_EQ(r.status, 0) << r.output;
    EXPECT_TRUE(fs::is_symlink(dir / "page.html"));
    EXPECT_NE(dir.Read("www/page.html"), "old page");
    struct stat st {};
    ASSERT_EQ(::stat((dir / "www/page.html").c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, 65534u);
    EXPECT_EQ(st.st_mode & 07777, 0664u);
}

// A page name that export must refuse, with the exact message expected after the
// "skirmora-stats-cli: " prefix.
struct PageRefusal {
    const char* what;
    std::string page;
    std::string message;
};

void PrintTo(const PageRefusal& c, std::ostream* os) { *os << c.what; }

class PageRefused : public testing::TestWithParam<PageRefusal> {};

// A page never replaces a file the program keeps, nor anything that is not a regular
// file; the refusal writes nothing at all.
TEST_P(PageRefused, AndNothingIsWritten) {
    TestDir dir;
    dir.WriteRecords("stats.log", {Rec("Zed", 1, 0, 1, 10), Rec("Ace", 9, 0, 1, 90)});
    dir.WriteRecords("coop_stats.log", {Rec("Mole", 1, 0, 1, 10)});
    dir.Write("RSResults0.log", ResultsLogText("Adversarial", {{"1", "Ace", "2"}}));
    // A set-aside log is placed so that its name is refused and its bytes are part of the
    // comparison.
    dir.Write("RSResults0-rejected-20261217-010203.log", "kept");
    // Reading a fifo with no writer would block, so its contents are recorded as empty; only its
    // name is compared, and its type is checked at the end.
    ASSERT_EQ(::mkfifo((dir / "pipe").c_str(), 0644), 0);
    // This link resolves to stats.log, and the refusal message names the file it points to, not
    // the link.
    fs::create_symlink("stats.log", dir / "link.html");
    // Name and bytes of every file: equal lists after the command mean nothing was added, removed
    // or altered.
    std::vector<std::pair<std::string, std::string>> before;
    for (const std::string& f : dir.Files())
        before.emplace_back(f, f == "pipe" ? "" : dir.Read(f));

    const test::CliOutcome r = RunCli(dir.Path(), {"export", "Adversarial", GetParam().page});
    // Every refusal ends with status 1 and exactly one line of output.
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.output, "skirmora-stats-cli: " + GetParam().message + "\n");
    std::vector<std::pair<std::string, std::string>> after;
    for (const std::string& f : dir.Files())
        after.emplace_back(f, f == "pipe" ? "" : dir.Read(f));
    EXPECT_EQ(after, before);
    EXPECT_TRUE(fs::is_fifo(dir / "pipe"));
}

// RSResults7.log does not exist in the folder, so that case is refused by its name alone; for a
// path such as /dev/null the message names only its last part.
INSTANTIATE_TEST_SUITE_P(
    Names, PageRefused,
    testing::Values(
        PageRefusal{"StatsFile", "stats.log",
                    "\"stats.log\" is one of the stats recorder's own files. HTML file was NOT created."},
        PageRefusal{"OtherStatsFile", "./coop_stats.log",
                    "\"coop_stats.log\" is one of the stats recorder's own files. HTML file was NOT created."},
        PageRefusal{"ResultsLog", "RSResults0.log",
                    "\"RSResults0.log\" is one of the stats recorder's own files. HTML file was NOT created."},
        PageRefusal{"OlderResultsLog", "RSResults7.log",
                    "\"RSResults7.log\" is one of the stats recorder's own files. HTML file was NOT created."},
        PageRefusal{"SetAsideLog", "RSResults0-rejected-20261217-010203.log",
                    "\"RSResults0-rejected-20261217-010203.log\" is one of the stats recorder's own files. HTML "
                    "file was NOT created."},
        PageRefusal{"ScratchName", "stats.log.skirmora-0123456789abcdef.new",
                    "\"stats.log.skirmora-0123456789abcdef.new\" is one of the stats recorder's own files. HTML "
                    "file was NOT created."},
        PageRefusal{"Ledger", "stats-ledger.jsonl",
                    "\"stats-ledger.jsonl\" is one of the stats recorder's own files. HTML file was NOT created."},
        PageRefusal{"KeptBeforeRebuild", "coop_stats.log.before-rebuild",
                    "\"coop_stats.log.before-rebuild\" is one of the stats recorder's own files. HTML file was NOT "
                    "created."},
        PageRefusal{"LinkToAStatsFile", "link.html",
                    "\"stats.log\" is one of the stats recorder's own files. HTML file was NOT created."},
        PageRefusal{"Fifo", "pipe", "\"pipe\" is not a regular file. HTML file was NOT created."},
        PageRefusal{"Device", "/dev/null", "\"null\" is not a regular file. HTML file was NOT created."}),
    [](const auto& tc) { return std::string(tc.param.what); });

// A mistyped -C is an error for every command, not an empty folder.
TEST(GameFolderOption, MissingOrNotAFolderIsAnError) {
    // A regular file used as the game folder, beside a path that does not exist.
    TestDir dir;
    dir.Write("file", "");
    for (const fs::path& wrong : {dir / "missing", dir / "file"}) {
        for (const std::vector<std::string>& command :
             std::vector<std::vector<std::string>>{{"poll"},
                                                   {"record"},
                                                   {"list", "Adversarial"},
                                                   {"rank", "Adversarial"},
                                                   {"export", "Adversarial", "p.html"},
                                                   {"delete", "Adversarial", "Ace"},
                                                   {"prune", "Adversarial", "--games", "1"},
                                                   {"remove", "Adversarial", "--yes"},
                                                   {"history", "Adversarial"},
                                                   {"undo", "1"},
                                                   {"verify", "Adversarial"},
                                                   {"rebuild", "Adversarial"}}) {
            // Every command gets the same wrong folder; each must fail with status 1 rather than
            // act on an empty folder.
            const test::CliOutcome r = RunCli(wrong, command);
            EXPECT_EQ(r.status, 1) << command[0] << " " << wrong << ": " << r.output;
            // The message must quote the wrong path as given.
            EXPECT_NE(r.output.find(wrong.string()), std::string::npos) << r.output;
        }
    }
    // No command may create anything in the parent directory, such as the missing folder, a ledger
    // or a lock.
    EXPECT_EQ(dir.Files(), std::vector<std::string>{"file"});
}

// Names are the game's text: on a terminal their control characters are shown escaped,
// in JSON as JSON escapes them, and never raw.
TEST(NamesOnATerminal, ControlCharactersAreEscaped) {
    TestDir dir;
    // Lengths are passed explicitly so the embedded NUL stays in the name; "Nu\0l\x9b" is 5 bytes,
    // which a C string would cut to 2.
    dir.WriteRecords("stats.log", {Rec(std::string("Ev\x1b[2Jil", 8), 3, 0, 1, 10),
                                   Rec(std::string("Line\nBreak", 10), 2, 0, 1, 10),
                                   Rec(std::string("Nu\0l\x9b", 5), 1, 0, 1, 10)});
    const test::CliOutcome list = RunCli(dir.Path(), {"list", "Adversarial"});
    // Each control byte prints as \x with two lowercase hex digits, 0x9b included; the totals are
    // 3 + 2 + 1 = 6 kills and no deaths.
    EXPECT_EQ(list.output, "Ev\\x1b[2Jil\nLine\\x0aBreak\nNu\\x00l\\x9b\nTotal Players: 3\nTotal Kills: 6\n"
                           "Total Deaths: 0\n");
    const test::CliOutcome rank = RunCli(dir.Path(), {"rank", "Adversarial"});
    EXPECT_NE(rank.output.find("Ev\\x1b[2Jil"), std::string::npos) << rank.output;
    // The raw escape byte 0x1b must not reach the terminal in the ranking table either.
    EXPECT_EQ(rank.output.find('\x1b'), std::string::npos);
    const test::CliOutcome json = RunCli(dir.Path(), {"list", "Adversarial", "--json"});
    EXPECT_NE(json.output.find(R"("Ev\u001b[2Jil", "Line\nBreak", "Nu\u0000l\u009b")"), std::string::npos)
        << json.output;
}

} // namespace
} // namespace sk
