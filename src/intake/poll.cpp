#include "intake/poll.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>

#include "intake/merge.h"
#include "intake/results_log.h"
#include "store/crash_point.h"
#include "store/error.h"
#include "store/game_type.h"
#include "store/ledger.h"
#include "store/stats_file.h"

namespace sk {
namespace {

// Without a lease a log counts as finished once it has been left alone this long.
constexpr long long kSettleNanoseconds = 1'000'000'000;

enum class Hold { Lease, Settled, Busy };

long long Nanoseconds(const timespec& t) { return static_cast<long long>(t.tv_sec) * 1'000'000'000LL + t.tv_nsec; }

// Linux refuses a read lease while any process has the file open for writing; while we
// hold one, a writer's open waits for us and the lease shows it (LeaseBroken). Where
// leases are unavailable (another owner without CAP_LEASE, a file system without them)
// the log must have been left alone for a whole second, to the nanosecond: a game that
// writes a block every quarter second never looks finished.
Hold TakeReadLease(int fd, const struct stat& st) {
    if (::fcntl(fd, F_SETLEASE, F_RDLCK) == 0) return Hold::Lease;
    if (errno == EAGAIN || errno == EBUSY) return Hold::Busy; // still being written
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME, &now);
    return Nanoseconds(now) - Nanoseconds(st.st_mtim) >= kSettleNanoseconds ? Hold::Settled : Hold::Busy;
}

// True once a writer has asked for the log while we hold its lease: it waits in its open
// until we let go. The poll then leaves the log where it is and lets the writer through.
bool LeaseBroken(int fd, Hold hold) { return hold == Hold::Lease && ::fcntl(fd, F_GETLEASE) == F_UNLCK; }

bool SameFile(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

bool Unchanged(int fd, const struct stat& read) {
    struct stat now {};
    return ::fstat(fd, &now) == 0 && now.st_size == read.st_size &&
           Nanoseconds(now.st_mtim) == Nanoseconds(read.st_mtim);
}

void RemoveOlderLogs(const fs::path& dir) {
    for (int i = 1; i <= 9; ++i) RemoveQuietly(dir / ("RSResults" + std::to_string(i) + ".log"));
}

// Removes the log only if the name still holds the file that was read.
void RemoveLogRead(const fs::path& log, const struct stat& read) {
    struct stat now {};
    if (::stat(log.c_str(), &now) == 0 && SameFile(now, read)) RemoveQuietly(log);
}

bool RenameNoReplace(const fs::path& from, const fs::path& to) {
    return ::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0;
}

// Renames the log that was read to a name of its own, never over another file. Returns
// that name, or nothing when the name RSResults0.log meanwhile held another file.
std::optional<std::string> SetAside(const fs::path& dir, const fs::path& log, const struct stat& read) {
    char stamp[32];
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    ::localtime_r(&now, &local);
    std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &local);
    const std::string base = std::string("RSResults0-rejected-") + stamp;
    for (int n = 1;; ++n) {
        const std::string name = base + (n == 1 ? "" : "-" + std::to_string(n)) + ".log";
        if (RenameNoReplace(log, dir / name)) {
            struct stat moved {};
            if (::stat((dir / name).c_str(), &moved) != 0 || !SameFile(moved, read)) {
                RenameNoReplace(dir / name, log);
                return std::nullopt;
            }
            SyncDir(dir);
            return name;
        }
        if (errno != EEXIST) RaiseFileError(errno, log);
    }
}

std::string WithFullStop(std::string message) {
    if (!message.empty() && message.back() != '.') message += '.';
    return message;
}

} // namespace

std::string KeptAsText(const std::string& name) { return "The results log was kept as " + name + "."; }

PollResult Read_Results(const fs::path& dir) {
    const FolderWork work(dir);
    RemoveOlderLogs(dir);

    const fs::path logPath = dir / kResultsLog;
    UniqueFd log(::open(logPath.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
    if (!log.Valid()) return {};
    struct stat logStat {};
    if (::fstat(log.Get(), &logStat) != 0) return {};
    if (!S_ISREG(logStat.st_mode)) {
        PollResult result;
        result.notAFile = std::string(kResultsLog) + " is not a regular file; it is left where it is.";
        return result;
    }
    const Hold hold = TakeReadLease(log.Get(), logStat);
    if (hold == Hold::Busy) return {};

    const std::string bytes = ReadAll(log.Get(), logPath);
    if (hold == Hold::Settled && !Unchanged(log.Get(), logStat)) return {};
    CrashPoint("poll: log read");

    PollResult result;
    ResultsLog parsed;
    std::optional<std::string_view> statsName;
    std::string problem;
    try {
        parsed = ParseResultsLog(bytes);
        result.gameType = parsed.gameType;
        statsName = StatsFileOf(parsed.gameType);
        if (!statsName && !parsed.blocks.empty()) problem = "'" + parsed.gameType + "' is not a valid game type";
    } catch (const StatsError& e) {
        problem = e.what();
    }
    if (!problem.empty()) {
        if (LeaseBroken(log.Get(), hold)) return {};
        const auto kept = SetAside(dir, logPath, logStat);
        if (!kept) return {};
        result.rejected = WithFullStop(problem) + " " + KeptAsText(*kept);
        return result;
    }

    result.logRead = true;
    if (parsed.blocks.empty()) {
        RemoveLogRead(logPath, logStat);
        return result;
    }
    const fs::path statsPath = dir / *statsName;
    Ledger ledger(dir);
    ledger.Meet(parsed.gameType, statsPath);

    // The tested open for update: a missing file is created by the merge; a file that is
    // there but refuses reading and writing refuses its creation for the same cause.
    int openErr = 0;
    std::optional<StatsReader> stats = StatsReader::Open(statsPath, &openErr);
    if (!stats && openErr != ENOENT) RaiseFileError(openErr, statsPath);

    StatsMerge merge(stats ? &*stats : nullptr, parsed.blocks);
    for (TPlayerRec current : parsed.blocks) merge.Merge_Player(current);

    const std::string id = NewScratchId();
    ScratchFile scratch(statsPath, id);
    merge.WriteTo(scratch);
    scratch.Name("merge");
    CrashPoint("poll: new stats file written");
    if (LeaseBroken(log.Get(), hold)) return {};

    // The game's ledger entry goes in before the claim: from the claim on, recovery
    // finishes this poll and the entry must be there. Every way back from here takes the
    // entry back with the claim.
    LedgerEntry entry = GameEntry(parsed.gameType, parsed.blocks, parsed.statuses, bytes);
    entry.op = id;
    ledger.Append(entry);
    CrashPoint("poll: ledger written");
    const auto giveBack = [&](const fs::path& claimed) {
        if (!claimed.empty()) RenameNoReplace(claimed, logPath);
        ledger.Retract(id);
    };
    // On the way out with an error, that error is the one to report.
    const auto giveBackQuietly = [&](const fs::path& claimed) {
        try {
            giveBack(claimed);
        } catch (...) {
        }
    };

    // Claim the log. Should the name hold another file than the one read (replaced in
    // the meantime), put it back and leave it for the next poll.
    const fs::path claimed = ClaimedLogName(dir, *statsName, id);
    try {
        RenameFile(logPath, claimed);
    } catch (...) {
        giveBackQuietly({});
        throw;
    }
    struct stat claimedStat {};
    if (::stat(claimed.c_str(), &claimedStat) != 0 || !SameFile(claimedStat, logStat)) {
        giveBack(claimed);
        return {};
    }
    // No flush between the two renames: journalling file systems (ext4, XFS) commit
    // folder changes in the order they were made, so the claim never reaches the disk
    // without the complete new stats file. RenameOver flushes both.
    CrashPoint("poll: log claimed");
    if (LeaseBroken(log.Get(), hold)) {
        giveBack(claimed);
        return {};
    }

    try {
        scratch.RenameOver();
    } catch (...) {
        // The scratch file goes with the error; the claim and the entry must not outlive
        // it, or the next recovery would take the game for merged.
        giveBackQuietly(claimed);
        throw;
    }
    CrashPoint("poll: stats file replaced");

    // A writer that reached the log after it was claimed is writing the next game into
    // this very file: give it back its name, so the next poll reads that game.
    if (!LeaseBroken(log.Get(), hold) || !RenameNoReplace(claimed, logPath)) RemoveQuietly(claimed);
    result.statsFile = std::string(*statsName);
    result.players = static_cast<int>(parsed.blocks.size());
    return result;
}

} // namespace sk
