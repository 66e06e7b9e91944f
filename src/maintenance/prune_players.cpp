// Pruning a stats file, streamed through one buffer into a scratch file beside it.
#include "maintenance/prune_players.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <optional>

#include "ranking/throttled_progress.h"
#include "store/crash_point.h"
#include "store/game_folder.h"
#include "store/game_type.h"
#include "store/ledger.h"
#include "store/int_text.h"
#include "store/stats_file.h"

namespace sk {

PruneResult Prune_Players(const std::filesystem::path& statsFile, PruneBy by, std::string_view thresholdText,
                          Progress& progress) {
    if (thresholdText.empty()) return {};
    const FolderWork folder(FolderOf(statsFile));
    const std::optional<std::string_view> type = GameTypeOfFile(statsFile.filename().native());
    Ledger ledger(FolderOf(statsFile));
    if (type) ledger.Meet(*type, statsFile);
    std::optional<StatsReader> stats = StatsReader::Open(statsFile);
    if (!stats) return {};

    const std::size_t n = stats->RecordCount();
    progress.SetPosition(0);
    progress.SetMaximum(static_cast<int>(std::min<std::size_t>(n, std::numeric_limits<int>::max())));
    ScratchFile work(statsFile);

    const std::int32_t threshold = n > 0 ? StrToInt(thresholdText) : 0;
    // Reading to the end would reach the trailing bytes of a damaged file: it fails now,
    // before anything is written.
    stats->RequireWhole();

    // Each buffer full is pruned where it lies and written on.
    std::size_t kept = 0;
    std::vector<std::string> removed; // the names of the records that go, for the ledger
    ThrottledProgress bar(progress);
    for (std::span<TPlayerRec> chunk = stats->Next(); !chunk.empty(); chunk = stats->Next()) {
        const std::size_t first = stats->Position() - chunk.size();
        std::size_t keep = 0;
        for (std::size_t i = 0; i < chunk.size(); ++i) {
            const TPlayerRec& rec = chunk[i];
            const std::int32_t value = by == PruneBy::GamesPlayed ? rec.GamesPlayed : rec.SkillPoints;
            if (threshold < value) {
                if (keep != i) chunk[keep] = rec;
                ++keep;
            } else if (!rec.IsDeleted()) {
                removed.emplace_back(rec.Name());
            }
            bar.Step(static_cast<int>(std::min<std::size_t>(first + i + 1, std::numeric_limits<int>::max())));
        }
        work.Write(chunk.first(keep));
        kept += keep;
    }
    bar.Finish();

    progress.Wait([&] { work.Commit(); }); // a window answers while the disk takes the file
    if (type && kept < n) {
        LedgerEntry entry;
        entry.kind = EntryKind::Prune;
        entry.type = std::string(*type);
        entry.field = by == PruneBy::GamesPlayed ? "games" : "skill";
        entry.threshold = std::string(thresholdText);
        entry.names = std::move(removed);
        ledger.Replace(work, std::move(entry), "prune");
    } else {
        CrashPoint("prune: new file written");
        work.RenameOver();
    }
    CrashPoint("prune: stats file replaced");
    return {PruneStatus::Pruned, n, kept};
}

} // namespace sk
