// The ranking pass over a stats file, through a scratch file beside it.
#include "ranking/rank_players.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <limits>

#include "ranking/throttled_progress.h"
#include "store/crash_point.h"
#include "store/game_folder.h"
#include "store/skill.h"

namespace sk {
namespace {

int ProgressValue(std::size_t n) {
    return static_cast<int>(std::min<std::size_t>(n, static_cast<std::size_t>(std::numeric_limits<int>::max())));
}

// One 64-bit key per ranked record: its skill, flipped so that a higher skill sorts
// first, above its index in the file. Sorting keys is far cheaper than moving whole
// records. (32 bits of index would take a stats file of over 360 GB to run out.)
std::uint64_t KeyOf(std::int32_t skill, std::size_t index) {
    const std::uint32_t descending = ~(static_cast<std::uint32_t>(skill) ^ 0x80000000u);
    return (static_cast<std::uint64_t>(descending) << 32) | static_cast<std::uint32_t>(index);
}

std::size_t IndexOf(std::uint64_t key) {
    return static_cast<std::uint32_t>(key);
}

// Orders the keys by their upper 32 bits. They arrive in index order, and a
// least-significant-digit radix sort is stable, so equal skills keep their stored order.
// Three passes of 11 bits: linear in the number of records, with small count tables.
void SortBySkill(std::vector<std::uint64_t>& keys) {
    constexpr unsigned kBits = 11;
    constexpr std::size_t kBuckets = std::size_t{1} << kBits;
    std::vector<std::uint64_t> buffer(keys.size());
    std::array<std::size_t, kBuckets> start{};
    for (unsigned shift = 32; shift < 64; shift += kBits) {
        start.fill(0);
        for (const std::uint64_t k : keys)
            ++start[(k >> shift) & (kBuckets - 1)];
        std::size_t sum = 0;
        for (std::size_t& s : start) {
            const std::size_t count = s;
            s = sum;
            sum += count;
        }
        for (const std::uint64_t k : keys)
            buffer[start[(k >> shift) & (kBuckets - 1)]++] = k;
        keys.swap(buffer);
    }
}

std::vector<std::uint64_t> SortedKeys(std::span<const TPlayerRec> records) {
    std::vector<std::uint64_t> keys;
    keys.reserve(records.size());
    for (std::size_t i = 0; i < records.size(); ++i) {
        // A deleted record is dropped unseen: its numbers mean nothing, so even a damaged
        // one must not stop the pass.
        if (records[i].IsDeleted()) continue;
        TPlayerRec r = records[i];
        Recompute_Skill(r);
        keys.push_back(KeyOf(r.SkillPoints, i));
    }
    SortBySkill(keys);
    return keys;
}

// The record as it is written back: as read, with what Recompute_Skill derives.
TPlayerRec Derived(const TPlayerRec& rec) {
    TPlayerRec r = rec;
    Recompute_Skill(r);
    return r;
}

} // namespace

std::vector<TPlayerRec> RankRecords(std::span<const TPlayerRec> records) {
    std::vector<TPlayerRec> ranked;
    const std::vector<std::uint64_t> keys = SortedKeys(records);
    ranked.reserve(keys.size());
    for (const std::uint64_t key : keys)
        ranked.push_back(Derived(records[IndexOf(key)]));
    return ranked;
}

std::vector<TPlayerRec> Rank_Players(const std::filesystem::path& statsFile, const StatsImage& image,
                                     Progress& progress) {
    progress.SetMaximum(ProgressValue(image.records.size()));
    const FolderWork folder(FolderOf(statsFile));
    ScratchFile work(statsFile);

    const std::vector<std::uint64_t> keys = SortedKeys(image.records);
    // A trailing partial record is where a record-by-record read would have failed,
    // after every complete record was loaded: nothing has been written yet.
    image.RequireWhole();

    // Gathered and written in slices, so the bar moves and the window breathes while
    // the file grows.
    constexpr std::size_t kSlice = 1024;
    std::vector<TPlayerRec> ranked;
    ranked.reserve(keys.size());
    ThrottledProgress bar(progress);
    for (std::size_t start = 0; start < keys.size(); start += kSlice) {
        const std::size_t end = std::min(keys.size(), start + kSlice);
        for (std::size_t i = start; i < end; ++i) {
            const std::size_t index = IndexOf(keys[i]);
            ranked.push_back(Derived(image.records[index]));
            bar.Step(ProgressValue(index + 1));
        }
        work.Write(std::span<const TPlayerRec>(ranked).subspan(start, end - start));
    }
    bar.Finish();

    work.Commit();
    CrashPoint("rank: new file written");
    work.RenameOver();
    CrashPoint("rank: stats file replaced");
    return ranked;
}

std::optional<std::vector<TPlayerRec>> Rank_Players(const std::filesystem::path& statsFile, Progress& progress) {
    const FolderWork folder(FolderOf(statsFile));
    const std::optional<StatsImage> image = LoadStats(statsFile);
    if (!image) return std::nullopt;
    return Rank_Players(statsFile, *image, progress);
}

} // namespace sk
