// Pruning a stats file, streamed through one buffer into a scratch file beside it.
#include "maintenance/prune_players.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <optional>

#include "ranking/throttled_progress.h"
#include "store/crash_point.h"
#include "store/game_folder.h"
#include "store/int_text.h"
#include "store/stats_file.h"

namespace sk {

PruneResult Prune_Players(const std::filesystem::path& statsFile, PruneBy by, std::string_view thresholdText,
                          Progress& progress) {
    if (thresholdText.empty()) return {};
    const FolderWork folder(FolderOf(statsFile));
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
            }
            bar.Step(static_cast<int>(std::min<std::size_t>(first + i + 1, std::numeric_limits<int>::max())));
        }
        work.Write(chunk.first(keep));
        kept += keep;
    }
    bar.Finish();

    progress.Wait([&] { work.Commit(); }); // a window answers while the disk takes the file
    CrashPoint("prune: new file written");
    work.RenameOver();
    CrashPoint("prune: stats file replaced");
    return {PruneStatus::Pruned, n, kept};
}

} // namespace sk
