#include "store/game_folder.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>
#include <algorithm>
#include <map>
#include <optional>
#include <set>
#include <vector>

#include "store/crash_point.h"
#include "store/error.h"
#include "store/game_type.h"
#include "store/ledger.h"
#include "store/stats_file.h"

namespace sk {
namespace {

// The folders this process holds, with how many FolderWork hold each.
struct HeldLock {
    dev_t dev;
    ino_t ino;
    UniqueFd fd; // closing it lets go of the lock
    int depth;
};

std::vector<HeldLock>& Held() {
    static std::vector<HeldLock> held;
    return held;
}

void (*lockWaitHook)() = nullptr;

void Lock(int fd) {
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0) return;
    if (errno != EWOULDBLOCK) return; // a file system without flock: best effort
    CrashPoint("folder: waiting for lock");
    if (lockWaitHook) {
        do {
            lockWaitHook();
        } while (::flock(fd, LOCK_EX | LOCK_NB) != 0 && (errno == EWOULDBLOCK || errno == EINTR));
        return;
    }
    while (::flock(fd, LOCK_EX) != 0 && errno == EINTR) {
    }
}

// "<base>.skirmora-<16 hex digits>.<kind>", the names of scratch files (ScratchName).
struct ScratchParts {
    std::string base;
    std::string id;
    std::string kind;
};

std::optional<ScratchParts> ParseScratch(std::string_view name) {
    constexpr std::string_view kTag = ".skirmora-";
    constexpr std::size_t kIdLength = 16;
    const std::size_t tag = name.rfind(kTag);
    if (tag == std::string_view::npos || tag == 0) return std::nullopt;
    const std::string_view rest = name.substr(tag + kTag.size());
    if (rest.size() < kIdLength + 2 || rest[kIdLength] != '.') return std::nullopt;
    for (const char c : rest.substr(0, kIdLength)) {
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return std::nullopt;
    }
    const std::string_view kind = rest.substr(kIdLength + 1);
    if (kind != "new" && kind != "merge" && kind != "claimed" && kind != "removed") return std::nullopt;
    return ScratchParts{std::string(name.substr(0, tag)), std::string(rest.substr(0, kIdLength)), std::string(kind)};
}

std::vector<std::string> Entries(const fs::path& dir) {
    std::vector<std::string> names;
    DIR* d = ::opendir(dir.c_str());
    if (!d) return names;
    while (const dirent* e = ::readdir(d))
        names.emplace_back(e->d_name);
    ::closedir(d);
    return names;
}

bool Exists(const fs::path& file) {
    struct stat st {};
    return ::lstat(file.c_str(), &st) == 0;
}

// The files of the earlier one-poll-at-a-time naming, which a crash may have left before
// an upgrade: one claim and one scratch file per stats file, and "work.dat".
void RecoverOldNames(const fs::path& dir) {
    for (std::string_view statsName : {kAdversarialFile, kCooperativeFile}) {
        const fs::path scratch = dir / (std::string(statsName) + ".merge");
        const fs::path claimed = dir / (std::string(statsName) + ".claimed");
        const bool hasClaim = Exists(claimed);
        const bool hasScratch = Exists(scratch);
        if (hasClaim && hasScratch) {
            RenameFile(scratch, FollowLinks(dir / statsName));
            SyncDir(dir);
            RemoveQuietly(claimed);
        } else if (hasClaim) {
            RemoveQuietly(claimed);
        } else if (hasScratch) {
            RemoveQuietly(scratch);
        }
    }
    RemoveQuietly(dir / kWorkFile);
}

void Recover(const fs::path& dir) {
    RecoverOldNames(dir);
    CutTornLedgerLine(dir);

    // Claims, by stats file and poll; merge scratch files likewise. A stats file that is a
    // link has its scratch files beside the file it points to.
    std::map<std::string, std::set<std::string>> claims;
    std::map<std::string, std::map<std::string, fs::path>> merges;
    std::map<std::string, fs::path> removals; // by operation: a stats file being removed
    // Operations whose change never took effect: their ledger entry, should they have
    // written it, goes too.
    std::vector<std::string> undone;
    // One look at a folder: `bases` maps the names scratch files there are named after to
    // the stats file they belong to. A linked stats file's folder is another program's,
    // so there only its own leftovers go.
    const auto scan = [&](const fs::path& folder, const std::map<std::string, std::string_view>& bases) {
        for (const std::string& name : Entries(folder)) {
            const auto parts = ParseScratch(name);
            if (!parts) continue;
            const auto base = bases.find(parts->base);
            if (parts->kind == "new") {
                if (folder == dir || base != bases.end()) { // never renamed into place
                    RemoveQuietly(folder / name);
                    undone.push_back(parts->id);
                }
            } else if (base == bases.end()) {
                continue;
            } else if (parts->kind == "merge") {
                merges[std::string(base->second)][parts->id] = folder / name;
            } else if (folder == dir && parts->base == base->second) { // claims and removals always live here
                if (parts->kind == "claimed") claims[std::string(base->second)].insert(parts->id);
                else removals[parts->id] = folder / name;
            }
        }
    };
    const std::map<std::string, std::string_view> here{{std::string(kAdversarialFile), kAdversarialFile},
                                                 {std::string(kCooperativeFile), kCooperativeFile}};
    for (std::string_view statsName : {kAdversarialFile, kCooperativeFile}) {
        const fs::path target = FollowLinks(dir / statsName);
        if (target != dir / statsName) scan(FolderOf(target), {{target.filename().native(), statsName}});
    }
    scan(dir, here);

    bool changed = false;
    for (std::string_view statsName : {kAdversarialFile, kCooperativeFile}) {
        auto& ours = merges[std::string(statsName)];
        for (const std::string& id : claims[std::string(statsName)]) {
            const fs::path claimed = ClaimedLogName(dir, statsName, id);
            if (auto it = ours.find(id); it != ours.end()) {
                // The log was claimed only after this poll's new stats file was complete
                // on disk and its ledger entry written: finish the poll.
                const fs::path target = FollowLinks(dir / statsName);
                RenameFile(it->second, target);
                SyncDir(FolderOf(target));
                ours.erase(it);
            }
            // Without its scratch file the claim outlived the rename: the stats file
            // already holds this game.
            RemoveQuietly(claimed);
            changed = true;
        }
        // A scratch file without a claim: its log is still in place and will be read again.
        for (const auto& [id, file] : ours) {
            RemoveQuietly(file);
            undone.push_back(id);
        }
    }

    // A removal took effect once its ledger entry was written; before that the stats
    // file gets its name back.
    const std::string lastOp = undone.empty() && removals.empty() ? std::string() : LastLedgerOp(dir);
    for (const auto& [id, file] : removals) {
        const std::string statsName = ParseScratch(file.filename().native())->base;
        if (id == lastOp || ::renameat2(AT_FDCWD, file.c_str(), AT_FDCWD, (dir / statsName).c_str(),
                                        RENAME_NOREPLACE) != 0)
            RemoveQuietly(file);
        changed = true;
    }
    if (changed) SyncDir(dir);
    if (!lastOp.empty() && std::find(undone.begin(), undone.end(), lastOp) != undone.end())
        Ledger(dir).Retract(lastOp);
}

} // namespace

FolderWork::FolderWork(const fs::path& dir) {
    UniqueFd fd(::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!fd.Valid()) RaiseFileError(errno, dir / ".");
    struct stat st {};
    if (::fstat(fd.Get(), &st) != 0) RaiseFileError(errno, dir / ".");
    dev_ = st.st_dev;
    ino_ = st.st_ino;
    for (HeldLock& held : Held()) {
        if (held.dev == dev_ && held.ino == ino_) {
            ++held.depth;
            return;
        }
    }
    Lock(fd.Get());
    Held().push_back({dev_, ino_, std::move(fd), 1});
    try {
        Recover(dir);
    } catch (...) {
        Held().pop_back();
        throw;
    }
}

FolderWork::~FolderWork() {
    auto& held = Held();
    for (auto it = held.begin(); it != held.end(); ++it) {
        if (it->dev == dev_ && it->ino == ino_) {
            if (--it->depth == 0) held.erase(it);
            return;
        }
    }
}

void SetLockWaitHook(void (*hook)()) { lockWaitHook = hook; }

void RecoverInterrupted(const fs::path& dir) { const FolderWork work(dir); }

fs::path ClaimedLogName(const fs::path& dir, std::string_view statsFile, std::string_view id) {
    return ScratchName(dir / statsFile, id, "claimed");
}

bool IsFolderOwnFile(std::string_view name) {
    if (name == kAdversarialFile || name == kCooperativeFile || name == kWorkFile || name == kLedgerFile) return true;
    for (std::string_view statsName : {kAdversarialFile, kCooperativeFile}) {
        if (name == std::string(statsName) + ".before-rebuild") return true;
    }
    if (name.size() == 14 && name.starts_with("RSResults") && name[9] >= '0' && name[9] <= '9' &&
        name.ends_with(".log"))
        return true;
    if (name.starts_with("RSResults0-rejected-")) return true;
    for (std::string_view statsName : {kAdversarialFile, kCooperativeFile}) {
        if (name == std::string(statsName) + ".merge" || name == std::string(statsName) + ".claimed") return true;
    }
    return ParseScratch(name).has_value();
}

} // namespace sk
