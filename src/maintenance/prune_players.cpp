// Pruning a stats file through a scratch file beside it.
#include "maintenance/prune_players.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <optional>
#include <vector>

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
    const std::optional<StatsImage> image = LoadStats(statsFile);
    if (!image) return {};

    const std::size_t n = image->records.size();
    progress.SetPosition(0);
    progress.SetMaximum(static_cast<int>(std::min<std::size_t>(n, std::numeric_limits<int>::max())));
    ScratchFile work(statsFile);

    std::vector<TPlayerRec> kept;
    kept.reserve(n);
    std::int32_t threshold = 0;
    ThrottledProgress bar(progress);
    for (std::size_t i = 0; i < n; ++i) {
        if (i == 0) threshold = StrToInt(thresholdText);
        const TPlayerRec& rec = image->records[i];
        const std::int32_t value = by == PruneBy::GamesPlayed ? rec.GamesPlayed : rec.SkillPoints;
        if (threshold < value) kept.push_back(rec);
        bar.Step(static_cast<int>(std::min<std::size_t>(i + 1, std::numeric_limits<int>::max())));
    }
    bar.Finish();
    image->RequireWhole();

    work.Write(std::span<const TPlayerRec>(kept));
    work.Commit();
    CrashPoint("prune: new file written");
    work.RenameOver();
    CrashPoint("prune: stats file replaced");
    return {PruneStatus::Pruned, n, kept.size()};
}

} // namespace sk
