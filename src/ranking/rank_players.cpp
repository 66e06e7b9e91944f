// The ranking pass over a stats file, through "work.dat".
#include "ranking/rank_players.h"

#include <algorithm>
#include <cstdint>
#include <limits>

#include "ranking/throttled_progress.h"
#include "store/crash_point.h"
#include "store/game_type.h"
#include "store/skill.h"

namespace sk {
namespace {

int ProgressValue(std::size_t n) {
    return static_cast<int>(std::min<std::size_t>(n, static_cast<std::size_t>(std::numeric_limits<int>::max())));
}

} // namespace

std::vector<TPlayerRec> RankRecords(std::span<const TPlayerRec> records, std::vector<std::size_t>* formerPlace) {
    struct Key {
        std::int32_t skill;
        std::size_t index;
    };
    std::vector<TPlayerRec> derived(records.begin(), records.end());
    std::vector<Key> keys;
    keys.reserve(records.size());
    for (std::size_t i = 0; i < derived.size(); ++i) {
        // A deleted record is dropped unseen: its numbers mean nothing, so even a damaged
        // one must not stop the pass.
        if (derived[i].IsDeleted()) continue;
        Recompute_Skill(derived[i]);
        keys.push_back({derived[i].SkillPoints, i});
    }
    std::stable_sort(keys.begin(), keys.end(), [](const Key& a, const Key& b) { return a.skill > b.skill; });

    std::vector<TPlayerRec> ranked;
    ranked.reserve(keys.size());
    for (const Key& k : keys)
        ranked.push_back(derived[k.index]);
    if (formerPlace) {
        formerPlace->clear();
        formerPlace->reserve(keys.size());
        for (const Key& k : keys)
            formerPlace->push_back(k.index);
    }
    return ranked;
}

std::vector<TPlayerRec> Rank_Players(const std::filesystem::path& statsFile, const StatsImage& image,
                                     Progress& progress) {
    progress.SetMaximum(ProgressValue(image.records.size()));
    ScratchFile work(FolderOf(statsFile) / kWorkFile, image.mode);

    std::vector<std::size_t> former;
    std::vector<TPlayerRec> ranked = RankRecords(image.records, &former);
    // A trailing partial record is where a record-by-record read would have failed,
    // after every complete record was loaded: nothing has been written yet.
    image.RequireWhole();

    // Written in slices so the bar moves and the window breathes while the file grows.
    constexpr std::size_t kSlice = 1024;
    ThrottledProgress bar(progress);
    for (std::size_t start = 0; start < ranked.size(); start += kSlice) {
        const std::size_t end = std::min(ranked.size(), start + kSlice);
        work.Write(std::span<const TPlayerRec>(ranked).subspan(start, end - start));
        for (std::size_t i = start; i < end; ++i)
            bar.Step(ProgressValue(former[i] + 1));
    }
    bar.Finish();

    work.Commit();
    CrashPoint("rank: work.dat written");
    work.RenameOver(statsFile);
    CrashPoint("rank: stats file replaced");
    return ranked;
}

std::optional<std::vector<TPlayerRec>> Rank_Players(const std::filesystem::path& statsFile, Progress& progress) {
    const std::optional<StatsImage> image = LoadStats(statsFile);
    if (!image) return std::nullopt;
    return Rank_Players(statsFile, *image, progress);
}

} // namespace sk
