// Removing a stats file.
#include "maintenance/remove_stats_file.h"

#include <sys/stat.h>

#include <cstdio>

#include "store/crash_point.h"
#include "store/game_folder.h"
#include "store/game_type.h"
#include "store/ledger.h"
#include "store/stats_file.h"

namespace sk {

std::string RemoveStatsFileQuestion(std::string_view gameType) {
    return "Are you sure you want to delete your " + std::string(gameType) + " Stats file?";
}

std::string RemoveStatsFileNotice(std::string_view gameType) {
    return "Your " + std::string(gameType) + " Stats file has been deleted.";
}

void Delete_Stats_File(const std::filesystem::path& statsFile) {
    const std::filesystem::path dir = FolderOf(statsFile);
    const FolderWork folder(dir);
    const std::optional<std::string_view> type = GameTypeOfFile(statsFile.filename().native());
    if (!type) {
        RemoveQuietly(statsFile);
        return;
    }
    // The file (or the link that stands for it) is first renamed to a name of this
    // operation's, and goes for good once the ledger says so: recovery gives it its name
    // back when a crash comes between.
    Ledger ledger(dir);
    struct stat st {};
    const bool there = ::lstat(statsFile.c_str(), &st) == 0;
    if (!there) {
        // Nothing to remove; the ledger still forgets the history a lost file had, as asked.
        const std::optional<EntryKind> last = ledger.LastKindOf(*type);
        if (!last || *last == EntryKind::Remove) return;
    }
    const std::string id = NewScratchId();
    const std::filesystem::path removed = ScratchName(statsFile, id, "removed");
    if (there) {
        if (::rename(statsFile.c_str(), removed.c_str()) != 0) return; // as a failed removal: quietly
        CrashPoint("remove: stats file renamed");
    }
    LedgerEntry entry;
    entry.kind = EntryKind::Remove;
    entry.type = std::string(*type);
    entry.op = id;
    try {
        ledger.Append(entry);
    } catch (...) {
        if (there) RenameFile(removed, statsFile);
        throw;
    }
    CrashPoint("remove: ledger written");
    if (there) {
        RemoveQuietly(removed);
        SyncDir(dir);
    }
}

} // namespace sk
