// The HTML stats page: its bytes against a page written by hand, the comment rule, and
// the export's order of steps and failures that leave every file as it was.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <fstream>
#include <sstream>

#include "ranking/in_child.h"
#include "ranking/rank_players.h"
#include "report/export_page.h"
#include "report/html_page.h"
#include "store/error.h"
#include "support/errors.h"
#include "support/test_dir.h"

namespace sk {
namespace {

using test::ErrorOf;
using test::Rec;
using test::TestDir;

// The expected page is kept one piece per line; the page has no line break at all.
std::string ExpectedPage(bool withRows) {
    // Binary mode keeps the file's bytes as stored, and getline drops each newline, so the pieces
    // join into the single-line page the export writes.
    std::ifstream in(std::string(SKIRMORA_TEST_DATA) + "/expected_page.html", std::ios::binary);
    std::string page, line;
    while (std::getline(in, line)) {
        // Lines opening with this cell hold the data rows. Skipping them leaves the header row and
        // the frame around it, which is the page expected when no live record remains.
        if (!withRows && line.starts_with("<td width=\"84\" height=\"0\"")) continue;
        page += line;
    }
    return page;
}

// Stored out of order, with a deleted record, a tie (Ace before Dee), a name that needs
// escaping and negative numbers; the expected page holds the ranking written by hand.
std::vector<TPlayerRec> SmallRanking() {
    // By the formulas in store_test, Bob ranks first at 733 (700 kills over no deaths plus 100/3 =
    // 33). Ace and Dee tie at 647 (1200/2 plus their stored 47). Cy has -5 because the ranking
    // pass keeps the stored average of -5 when there are deaths. The empty-named record with 9999
    // skill counts as deleted.
    return {Rec("Ace", 12, 1, 1, 47, 300, 20, 47, 1), Rec("", 99, 0, 1, 100, 5, 5, 100, 9999),
            Rec("<Bob> & \"Co\"", 7, 0, 3, 100, 150, 0, 0, 0), Rec("Cy", 0, 4, 2, -10, 0, 9, -5, 0),
            Rec("Dee", 12, 1, 2, 94, 10, 11, 47, 0)};
}

// Each test gets a fresh TestDir, and Request builds an export request pointing into it.
class ExportPageTest : public testing::Test {
protected:
    TestDir dir;

    // An empty page name gives an empty path rather than the folder itself, which the failure
    // cases use to reach the empty-name error. The date is fixed so the output can match the
    // hand-written page byte for byte.
    ExportRequest Request(const std::string& page = "Stats_adver.html", const std::string& comment = "") {
        ExportRequest r;
        r.statsFile = dir / "stats.log";
        r.gameType = "Adversarial";
        r.pageFile = page.empty() ? std::filesystem::path() : dir / page;
        r.comment = comment;
        r.date = "16/12/2026";
        return r;
    }
};

TEST_F(ExportPageTest, WritesThePageByteForByteAndRanksTheStatsFile) {
    dir.WriteRecords("stats.log", SmallRanking());
    std::vector<TPlayerRec> ranking;
    // The third argument receives the ranked records, so the caller gets the ranking without
    // reading the stats file again.
    EXPECT_EQ(ExportPage(Request("Stats_adver.html", "Good games, all!"), NoProgress(), &ranking),
              ExportStatus::Written);

    EXPECT_EQ(dir.Read("Stats_adver.html"), ExpectedPage(true));
    // Four of the five stored records have names; the deleted one is left out of the ranking.
    EXPECT_EQ(ranking.size(), 4u);
    // The stats file is rewritten with the ranking, so the deleted record is gone from it as well.
    EXPECT_EQ(dir.ReadRecords("stats.log").size(), 4u);
    // Only the two named files remain, so no scratch file from the rewrite is left behind.
    EXPECT_EQ(dir.Files(), (std::vector<std::string>{"Stats_adver.html", "stats.log"}));
}

TEST_F(ExportPageTest, AStatsFileOfDeletedRecordsGivesTheHeaderRowAlone) {
    // Both records have empty names, so both count as deleted and no data row is written.
    dir.WriteRecords("stats.log", {Rec(""), Rec("")});
    ASSERT_EQ(ExportPage(Request("p.html", "Good games, all!"), NoProgress()), ExportStatus::Written);
    const std::string page = dir.Read("p.html");
    EXPECT_EQ(page, ExpectedPage(false));
    // Even the header-only page closes its frame.
    EXPECT_TRUE(page.ends_with("</div>"));
    // The rewritten stats file holds no records, so it is zero bytes long.
    EXPECT_EQ(dir.Read("stats.log"), "");
}

TEST_F(ExportPageTest, OverwritesAnExistingPage) {
    dir.WriteRecords("stats.log", SmallRanking());
    // The old page is far longer than the new one, so any leftover bytes past the new end would
    // fail the byte comparison.
    dir.Write("p.html", std::string(100000, 'o'));
    ASSERT_EQ(ExportPage(Request("p.html", "Good games, all!"), NoProgress()), ExportStatus::Written);
    EXPECT_EQ(dir.Read("p.html"), ExpectedPage(true));
}

struct CommentCase {
    std::string text;
    std::string printed;
};

void PrintTo(const CommentCase& c, std::ostream* os) {
    *os << c.text.size() << " bytes: '" << c.text << "'";
}

class ReportComment : public testing::TestWithParam<CommentCase> {};

TEST_P(ReportComment, IsTheFirst120BytesOrNone) {
    // An empty comment prints as None and blanks alone are kept. Markup passes through untouched,
    // and text beyond 120 bytes is cut at exactly 120.
    EXPECT_EQ(ReportCommentOf(GetParam().text), GetParam().printed);
}

INSTANTIATE_TEST_SUITE_P(Cases, ReportComment,
                         testing::Values(CommentCase{"", "None"}, CommentCase{"   ", "   "},
                                         CommentCase{"a<b>&c", "a<b>&c"},
                                         CommentCase{std::string(120, 'x'), std::string(120, 'x')},
                                         CommentCase{std::string(120, 'x') + "0123456789", std::string(120, 'x')}));

TEST(HtmlPage, EscapesNamesButNotTheCommentOrGameType) {
    // HtmlPage takes the records, the date, the game type and the comment, in that order. The name
    // carries all five characters that could need escaping.
    const std::string page = HtmlPage(std::vector<TPlayerRec>{Rec("a&<>\"'b")}, "d", "G<", "c&");
    // Ampersand, both angle brackets and the double quote become entities; the single quote stays
    // as it is.
    EXPECT_NE(page.find("<font color=\"#C0C0C0\">a&amp;&lt;&gt;&quot;'b</td>"), std::string::npos);
    // The game type and the comment are written raw, so a < or & in them reaches the page
    // unchanged.
    EXPECT_NE(page.find("<font color=\"00FF00\">G< <font"), std::string::npos);
    EXPECT_NE(page.find("<font color=\"00FF00\">c&</small>"), std::string::npos);
}

TEST_F(ExportPageTest, MissingStatsFileLeavesThePageAloneEvenWithoutAName) {
    dir.Write("p.html", "old page");
    // A missing stats file is reported as a status, not a failure. It is found before the page
    // name is looked at, so even an empty name gives NoStatsFile.
    EXPECT_EQ(ExportPage(Request("p.html"), NoProgress()), ExportStatus::NoStatsFile);
    EXPECT_EQ(ExportPage(Request(""), NoProgress()), ExportStatus::NoStatsFile);
    EXPECT_EQ(dir.Read("p.html"), "old page");
    // Nothing was created, not even an empty stats file.
    EXPECT_EQ(dir.Files(), std::vector<std::string>{"p.html"});
}

struct ExportFailureCase {
    const char* what;
    std::string page;
    std::string tail; // trailing bytes of a damaged stats file
    std::string message;
};

void PrintTo(const ExportFailureCase& c, std::ostream* os) {
    *os << c.what;
}

// Combines the fixture's folder and Request with one parameter per failure.
class ExportFailure : public ExportPageTest, public testing::WithParamInterface<ExportFailureCase> {};

TEST_P(ExportFailure, LeavesThePageAndStatsFileAsTheyWere) {
    const ExportFailureCase& c = GetParam();
    // A non-empty tail leaves bytes after the last whole record, which makes the stats file
    // damaged.
    dir.WriteRecords("stats.log", SmallRanking(), c.tail);
    dir.Write("p.html", "old page");
    // SmallRanking holds a deleted record, so a rewrite of the stats file that survived the
    // failure would change these bytes.
    const std::string stats = dir.Read("stats.log");

    // ErrorOf runs the export and yields the message it failed with, which is compared to the
    // case's message.
    EXPECT_EQ(ErrorOf([&] { ExportPage(Request(c.page), NoProgress()); }), c.message);
    EXPECT_EQ(dir.Read("p.html"), "old page");
    EXPECT_EQ(dir.Read("stats.log"), stats);
    // The failed attempt must leave no scratch file in the folder.
    EXPECT_EQ(dir.Files(), (std::vector<std::string>{"p.html", "stats.log"}));
}

// The cases are an empty page name, a folder that does not exist, a path through a regular file, a
// page name that is a folder, and a stats file with bytes past its last whole record. The last
// gives the same message RequireWhole gives in stats_file_test.
INSTANTIATE_TEST_SUITE_P(Cases, ExportFailure,
                         testing::Values(ExportFailureCase{"EmptyName", "", "", "I/O error 105"},
                                         ExportFailureCase{"MissingFolder", "nowhere/p.html", "", "Invalid filename"},
                                         ExportFailureCase{"FolderIsAFile", "p.html/q.html", "", "Invalid filename"},
                                         ExportFailureCase{"PageIsAFolder", ".", "", "Invalid filename"},
                                         ExportFailureCase{"DamagedStatsFile", "p.html", "xyz",
                                                           "Read beyond end of file"}),
                         [](const auto& tc) { return std::string(tc.param.what); });

TEST_F(ExportPageTest, DiskFullWhileWritingLeavesTheOldPage) {
    dir.WriteRecords("stats.log", SmallRanking());
    dir.Write("p.html", "old page");
    // Room for the ranked stats file, not for the page.
    EXPECT_EQ(test::WithFileSizeLimit(2000, [&] { ExportPage(Request("p.html"), NoProgress()); }), "Disk full");
    // The size limit makes the page write fail with Disk full, which the error table gives for
    // EFBIG. The old page survives and no scratch file is left.
    EXPECT_EQ(dir.Read("p.html"), "old page");
    EXPECT_EQ(dir.Files(), (std::vector<std::string>{"p.html", "stats.log"}));
}

class ExportAccess : public ExportPageTest {
protected:
    void SetUp() override {
        // Open to the unprivileged user the export runs as.
        std::filesystem::permissions(dir.Path(), std::filesystem::perms::all);
        dir.WriteRecords("stats.log", SmallRanking());
        // The stats file must be writable by that user too, so the page or its folder is the only
        // thing the user may not write.
        std::filesystem::permissions(dir / "stats.log", std::filesystem::perms::all);
        // Kept so a test can show afterwards that the failure left the stats file as it was.
        stats = dir.Read("stats.log");
    }
    std::string stats;
};

TEST_F(ExportAccess, AReadOnlyPageIsAccessDenied) {
    dir.Write("p.html", "old page");
    // The page becomes read-only for everyone. The export runs through AsUnprivilegedUser because
    // a privileged process passes file permission checks.
    std::filesystem::permissions(dir / "p.html", std::filesystem::perms::owner_read |
                                                     std::filesystem::perms::group_read |
                                                     std::filesystem::perms::others_read);
    EXPECT_EQ(test::AsUnprivilegedUser([&] { ExportPage(Request("p.html"), NoProgress()); }), "File access denied");
    EXPECT_EQ(dir.Read("p.html"), "old page");
    EXPECT_EQ(dir.Read("stats.log"), stats);
    EXPECT_EQ(dir.Files(), (std::vector<std::string>{"p.html", "stats.log"}));
}

TEST_F(ExportAccess, AReadOnlyFolderIsAccessDenied) {
    std::filesystem::create_directory(dir / "ro");
    // Only the owner may write here; other users may list and enter the folder but cannot create a
    // file in it.
    std::filesystem::permissions(dir / "ro", std::filesystem::perms::owner_all | std::filesystem::perms::group_read |
                                                 std::filesystem::perms::group_exec |
                                                 std::filesystem::perms::others_read |
                                                 std::filesystem::perms::others_exec);
    EXPECT_EQ(test::AsUnprivilegedUser([&] { ExportPage(Request("ro/p.html"), NoProgress()); }), "File access denied");
    // Not even a scratch file was left in the read-only folder.
    EXPECT_TRUE(std::filesystem::is_empty(dir / "ro"));
    EXPECT_EQ(dir.Read("stats.log"), stats);
}

} // namespace
} // namespace sk

namespace sk {
namespace {

TEST_F(ExportPageTest, AStatsFileOfManyReadBuffersGivesEveryRowOnce) {
    // The rows are read back from the ranked file a buffer at a time: 2.4 buffers here,
    // with skills that scatter the ranking across all of them.
    std::vector<TPlayerRec> recs;
    // Builds 30000 records of 84 bytes, about 2.5 MB, and every 97th is deleted (310 of them).
    // Kills are spread by multiplying by 7919 modulo 2000, deaths cycle from 0 to 12, and games
    // stay at 1 or more so no record hits the zero-games failure.
    for (int i = 0; i < 30000; ++i)
        recs.push_back(Rec(i % 97 == 0 ? "" : "P" + std::to_string(i), (i * 7919) % 2000, i % 13, 1 + i % 40));
    dir.WriteRecords("stats.log", recs);
    ASSERT_EQ(ExportPage(Request("p.html"), NoProgress()), ExportStatus::Written);
    // The expected page is built in memory from the same records, so a row read twice or missed at
    // a buffer boundary shows as a difference. The empty comment prints as None.
    EXPECT_EQ(dir.Read("p.html"), HtmlPage(RankRecords(recs), "16/12/2026", "Adversarial", ReportCommentOf("")));
}

} // namespace
} // namespace sk
