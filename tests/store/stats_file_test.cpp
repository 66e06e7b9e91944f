// Reading stats files whole and replacing files atomically.
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include "store/error.h"
#include "store/process_setup.h"
#include "store/stats_file.h"
#include "support/test_dir.h"

namespace sk {
namespace {

TEST(LoadStats, SplitsCompleteRecordsFromTrailingBytes) {
    const test::TestDir dir;
    // One 84-byte record plus 16 stray bytes makes 100.
    dir.WriteRecords("stats.log", {test::Rec("Ace", 5)}, std::string(16, 'x')); // 100 bytes
    auto image = LoadStats(dir / "stats.log");
    ASSERT_TRUE(image);
    ASSERT_EQ(image->records.size(), 1u);
    EXPECT_EQ(image->records[0].Name(), "Ace");
    EXPECT_EQ(image->tail, std::string(16, 'x'));
    try {
        // RequireWhole refuses an image that ends in a partial record.
        image->RequireWhole();
        ADD_FAILURE();
    } catch (const StatsError& e) {
        EXPECT_STREQ(e.what(), "Read beyond end of file");
    }
}

TEST(LoadStats, MissingOrEmpty) {
    const test::TestDir dir;
    int err = 0;
    // A missing file gives no image and reports ENOENT through the out parameter, whereas an empty
    // file gives an empty image.
    EXPECT_FALSE(LoadStats(dir / "stats.log", &err));
    EXPECT_EQ(err, ENOENT);
    dir.Write("stats.log", "");
    auto image = LoadStats(dir / "stats.log");
    ASSERT_TRUE(image);
    EXPECT_TRUE(image->records.empty());
    EXPECT_FALSE(image->HasPartialRecord());
}

TEST(ScratchFile, KeepsTheOldFileWhenTheDiskIsFull) {
    const test::TestDir dir;
    dir.WriteRecords("stats.log", {test::Rec("Old")});
    const std::string before = dir.Read("stats.log");
    // A file size limit in a child stands in for a full disk.
    const pid_t pid = fork();
    if (pid == 0) {
        SetUpProcess();
        rlimit lim{100, 100};
        // Five 84-byte records need 420 bytes, past the 100-byte limit.
        setrlimit(RLIMIT_FSIZE, &lim);
        StatsImage image;
        image.records.assign(5, test::Rec("New"));
        try {
            ScratchFile out(dir / "stats.log");
            out.Write(std::span<const TPlayerRec>(image.records));
            out.RenameOver();
        } catch (const StatsError& e) {
            // Exit 0 means the expected message, 2 means any other error, and 3 means the
            // replacement went through.
            _exit(std::string(e.what()) == "Disk full" ? 0 : 2);
        }
        _exit(3);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    // WIFEXITED requires the child to end through _exit rather than by a signal.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    // The original file stays, and no scratch file remains.
    EXPECT_EQ(dir.Read("stats.log"), before);
    EXPECT_EQ(dir.Files(), std::vector<std::string>{"stats.log"});
}

} // namespace
} // namespace sk
