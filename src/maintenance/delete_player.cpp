// Delete Player over a whole stats file, streamed and written back atomically.
#include "maintenance/delete_player.h"

#include <optional>

#include "store/crash_point.h"
#include "store/game_folder.h"
#include "store/game_type.h"
#include "store/ledger.h"
#include "store/stats_file.h"

namespace sk {

std::optional<int> Delete_Player(const std::filesystem::path& statsFile, std::optional<std::string_view> name) {
    const FolderWork folder(FolderOf(statsFile));
    const std::optional<std::string_view> type = GameTypeOfFile(statsFile.filename().native());
    Ledger ledger(FolderOf(statsFile));
    if (type && name) ledger.Meet(*type, statsFile);
    std::optional<StatsReader> stats = StatsReader::Open(statsFile);
    if (!stats) return std::nullopt;
    if (!name) return 0;
    // Reading to the end reaches the trailing bytes of a damaged file.
    stats->RequireWhole();

    // The file streams through one buffer. Until the first match there is nothing to
    // write; from there on the scratch file gets the part before it copied by the kernel,
    // then every buffer full as it comes.
    int deleted = 0;
    std::optional<ScratchFile> work;
    for (std::span<TPlayerRec> chunk = stats->Next(); !chunk.empty(); chunk = stats->Next()) {
        const int before = deleted;
        for (TPlayerRec& rec : chunk) {
            if (rec.IsDeleted() || rec.Name() != *name) continue;
            rec.MakeDeleted();
            ++deleted;
        }
        if (!work && deleted > before) {
            work.emplace(statsFile);
            work->CopyFrom(stats->Fd(), 0, (stats->Position() - chunk.size()) * kRecSize);
        }
        if (work) work->Write(std::span<const TPlayerRec>(chunk));
    }
    if (!work) return 0; // the file would come back byte for byte as it is

    if (type) {
        LedgerEntry entry;
        entry.kind = EntryKind::Delete;
        entry.type = std::string(*type);
        entry.names.emplace_back(*name);
        ledger.Replace(*work, std::move(entry), "delete");
    } else {
        work->Commit();
        CrashPoint("delete: new file written");
        work->RenameOver();
    }
    CrashPoint("delete: stats file replaced");
    return deleted;
}

} // namespace sk
