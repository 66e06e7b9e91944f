#include "intake/poll.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>

#include "intake/merge.h"
#include "intake/results_log.h"
#include "store/crash_point.h"
#include "store/error.h"
#include "store/game_type.h"
#include "store/stats_file.h"

namespace sk {
namespace {

// Without leases a log counts as finished once it has been left alone this long.
constexpr std::time_t kSettleSeconds = 1;

// Linux refuses a read lease while any process has the file open for writing; while we
// hold one, a writer's open waits for us. Where leases are unavailable (another owner
// without CAP_LEASE, a file system without them) fall back to the log's age.
bool TakeReadLease(int fd, const struct stat& st) {
    if (::fcntl(fd, F_SETLEASE, F_RDLCK) == 0) return true;
    if (errno == EAGAIN || errno == EBUSY) return false; // still being written
    return std::time(nullptr) - st.st_mtime >= kSettleSeconds;
}

// Polls and recovery take this lock on the game directory, so that recovery run by one
// process (a command started beside a running recorder) never takes a live poll's scratch
// file or claimed log for what a crash left: removing that scratch file under the poll
// would leave its log claimed and the game lost. Best effort where flock is unsupported.
class DirLock {
public:
    explicit DirLock(const fs::path& dir) : fd_(::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)) {
        if (!fd_.Valid()) return;
        while (::flock(fd_.Get(), LOCK_EX) != 0 && errno == EINTR) {
        }
    }

private:
    UniqueFd fd_; // closing it lets go of the lock
};

bool SameFile(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

void RemoveOlderLogs(const fs::path& dir) {
    for (int i = 1; i <= 9; ++i) RemoveQuietly(dir / ("RSResults" + std::to_string(i) + ".log"));
}

// Removes the log only if the name still holds the file that was read.
void RemoveLogRead(const fs::path& log, const struct stat& read) {
    struct stat now {};
    if (::stat(log.c_str(), &now) == 0 && SameFile(now, read)) RemoveQuietly(log);
}

} // namespace

std::string MergeScratchName(std::string_view statsFile) { return std::string(statsFile) + ".merge"; }
std::string ClaimedLogName(std::string_view statsFile) { return std::string(statsFile) + ".claimed"; }

PollResult Read_Results(const fs::path& dir) {
    const DirLock lock(dir);
    RemoveOlderLogs(dir);

    const fs::path logPath = dir / kResultsLog;
    UniqueFd log(::open(logPath.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    if (!log.Valid()) return {};
    struct stat logStat {};
    if (::fstat(log.Get(), &logStat) != 0 || !S_ISREG(logStat.st_mode)) return {};
    if (!TakeReadLease(log.Get(), logStat)) return {};

    const ResultsLog parsed = ParseResultsLog(ReadAll(log.Get(), logPath));

    PollResult result;
    result.logRead = true;
    result.gameType = parsed.gameType;
    if (parsed.blocks.empty()) {
        RemoveLogRead(logPath, logStat);
        return result;
    }

    const auto statsName = StatsFileOf(parsed.gameType);
    if (!statsName) throw StatsError("'" + parsed.gameType + "' is not a valid game type");
    const fs::path statsPath = dir / *statsName;

    // The tested open for update: a missing file is created by the merge; a file that is
    // there but refuses reading and writing refuses its creation for the same cause.
    int openErr = 0;
    std::optional<StatsImage> image = LoadStats(statsPath, &openErr);
    if (!image) {
        if (openErr != ENOENT) RaiseFileError(openErr, statsPath);
        image.emplace();
    }

    StatsMerge merge(*image, parsed.blocks);
    for (TPlayerRec current : parsed.blocks) merge.Merge_Player(current);

    ScratchFile scratch(dir / MergeScratchName(*statsName), image->mode);
    scratch.Write(std::span<const TPlayerRec>(image->records));
    scratch.Write(image->tail);
    scratch.Commit();
    CrashPoint("poll: new stats file written");

    // Claim the log. Should the name hold another file than the one read (replaced in
    // the meantime), put it back and leave it for the next poll.
    const fs::path claimed = dir / ClaimedLogName(*statsName);
    RenameFile(logPath, claimed);
    struct stat claimedStat {};
    if (::stat(claimed.c_str(), &claimedStat) != 0 || !SameFile(claimedStat, logStat)) {
        ::renameat2(AT_FDCWD, claimed.c_str(), AT_FDCWD, logPath.c_str(), RENAME_NOREPLACE);
        return {};
    }
    // No flush between the two renames: both change this one folder, and journalling file
    // systems (ext4, XFS) commit folder changes in the order they were made, so the new
    // stats file never reaches the disk without the claim. RenameOver flushes both.
    CrashPoint("poll: log claimed");

    scratch.RenameOver(statsPath);
    CrashPoint("poll: stats file replaced");

    RemoveQuietly(claimed);
    result.statsFile = std::string(*statsName);
    result.players = static_cast<int>(parsed.blocks.size());
    return result;
}

void RecoverInterrupted(const fs::path& dir) {
    const DirLock lock(dir);
    for (std::string_view statsName : {kAdversarialFile, kCooperativeFile}) {
        const fs::path scratch = dir / MergeScratchName(statsName);
        const fs::path claimed = dir / ClaimedLogName(statsName);
        std::error_code ec;
        const bool hasClaim = fs::exists(claimed, ec);
        const bool hasScratch = fs::exists(scratch, ec);
        if (hasClaim && hasScratch) {
            // The log was claimed only after the new stats file was complete on disk:
            // finish the poll.
            RenameFile(scratch, dir / statsName);
            SyncDir(dir);
            RemoveQuietly(claimed);
        } else if (hasClaim) {
            RemoveQuietly(claimed); // the stats file already holds this game
        } else if (hasScratch) {
            RemoveQuietly(scratch); // the log is still in place and will be read again
        }
    }
    // A ranking or pruning writes "work.dat" and renames it over the stats file: a
    // leftover one was never put in place.
    RemoveQuietly(dir / kWorkFile);
}

} // namespace sk
