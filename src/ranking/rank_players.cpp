// The ranking pass over a stats file, mapped read-only, through a scratch file beside it.
#include "ranking/rank_players.h"

#include <sys/mman.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <limits>
#include <new>
#include <utility>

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

// A large working array of a pass, in fresh memory that the kernel may hand out in 2 MB
// pages: a new process pays a page fault for every 4 KB it touches, and the keys of a
// million records are 8 MB. Its elements start out zero.
class KeyArray {
public:
    explicit KeyArray(std::size_t n) : size_(n) {
        if (n == 0) return;
        constexpr std::size_t kHuge = std::size_t{2} << 20;
        bytes_ = n * sizeof(std::uint64_t) + kHuge; // room to start on a 2 MB boundary
        map_ = ::mmap(nullptr, bytes_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (map_ == MAP_FAILED) throw std::bad_alloc();
        const auto at = (reinterpret_cast<std::uintptr_t>(map_) + kHuge - 1) & ~(kHuge - 1);
        data_ = reinterpret_cast<std::uint64_t*>(at);
        if (n * sizeof(std::uint64_t) >= kHuge) (void)::madvise(data_, n * sizeof(std::uint64_t), MADV_HUGEPAGE);
    }
    KeyArray(KeyArray&& other) noexcept
        : map_(std::exchange(other.map_, nullptr)), bytes_(std::exchange(other.bytes_, 0)),
          data_(std::exchange(other.data_, nullptr)), size_(std::exchange(other.size_, 0)) {}
    KeyArray& operator=(KeyArray&&) = delete;
    KeyArray(const KeyArray&) = delete;
    KeyArray& operator=(const KeyArray&) = delete;
    ~KeyArray() {
        if (map_) ::munmap(map_, bytes_);
    }
    void swap(KeyArray& other) noexcept {
        std::swap(map_, other.map_);
        std::swap(bytes_, other.bytes_);
        std::swap(data_, other.data_);
        std::swap(size_, other.size_);
    }

    [[nodiscard]] std::uint64_t* data() { return data_; }
    [[nodiscard]] const std::uint64_t* data() const { return data_; }

private:
    void* map_ = nullptr;
    std::size_t bytes_ = 0;
    std::uint64_t* data_ = nullptr;
    std::size_t size_ = 0;
};

// The keys of the ranked records; `count` of them are in use.
struct Keys {
    KeyArray array;
    std::size_t count = 0;
    std::size_t widestName = 0;
    [[nodiscard]] std::span<const std::uint64_t> Span() const { return {array.data(), count}; }
};

// Orders the keys by their upper 32 bits. They arrive in index order, and a
// least-significant-digit radix sort is stable, so equal skills keep their stored order.
// Three passes of 11 bits: linear in the number of records, with small count tables.
void SortBySkill(Keys& keys, ThrottledProgress* bar) {
    constexpr unsigned kBits = 11;
    constexpr std::size_t kBuckets = std::size_t{1} << kBits;
    // A window breathes between blocks of keys; a million keys take some milliseconds a pass.
    constexpr std::size_t kBlock = 1024;
    const std::size_t n = keys.count;
    KeyArray buffer(n);
    std::array<std::size_t, kBuckets> start{};
    for (unsigned shift = 32; shift < 64; shift += kBits) {
        const std::uint64_t* from = keys.array.data();
        std::uint64_t* to = buffer.data();
        start.fill(0);
        for (std::size_t i = 0; i < n; ++i)
            ++start[(from[i] >> shift) & (kBuckets - 1)];
        std::size_t sum = 0;
        for (std::size_t& s : start) {
            const std::size_t count = s;
            s = sum;
            sum += count;
        }
        for (std::size_t i = 0; i < n; ++i) {
            if (bar && i % kBlock == 0) bar->Tick();
            const std::uint64_t k = from[i];
            to[start[(k >> shift) & (kBuckets - 1)]++] = k;
        }
        keys.array.swap(buffer);
    }
}

Keys SortedKeys(std::span<const TPlayerRec> records, ThrottledProgress* bar, NameWidth nameWidth = nullptr) {
    Keys keys{KeyArray(records.size()), 0, 0};
    std::uint64_t* out = keys.array.data();
    for (std::size_t i = 0; i < records.size(); ++i) {
        if (bar) bar->Tick();
        // A deleted record is dropped unseen: its numbers mean nothing, so even a damaged
        // one must not stop the pass.
        if (records[i].IsDeleted()) continue;
        TPlayerRec r = records[i];
        Recompute_Skill(r);
        out[keys.count++] = KeyOf(r.SkillPoints, i);
        keys.widestName = std::max(keys.widestName, nameWidth ? nameWidth(r.Name()) : r.Name().size());
    }
    SortBySkill(keys, bar);
    return keys;
}

// The record as it is written back: as read, with what Recompute_Skill derives.
TPlayerRec Derived(const TPlayerRec& rec) {
    TPlayerRec r = rec;
    Recompute_Skill(r);
    return r;
}

// The records in key order, from wherever they lie in the file: asking for the records
// a few keys ahead keeps the memory busy instead of waiting for one record at a time.
void Gather(std::span<const TPlayerRec> records, std::span<const std::uint64_t> keys, TPlayerRec* out,
            ThrottledProgress* bar) {
    constexpr std::size_t kAhead = 8;
    for (std::size_t i = 0; i < keys.size(); ++i) {
        if (i + kAhead < keys.size()) {
            const char* ahead = reinterpret_cast<const char*>(&records[IndexOf(keys[i + kAhead])]);
            __builtin_prefetch(ahead);
            __builtin_prefetch(ahead + kRecSize - 1);
        }
        const std::size_t index = IndexOf(keys[i]);
        out[i] = Derived(records[index]);
        if (bar) bar->Step(ProgressValue(index + 1));
    }
}

// The pass over a mapped stats file; `keep`, if given, receives the ranking as written.
RankedFile RankFile(const std::filesystem::path& statsFile, const StatsMap& stats, Progress& progress,
                    std::vector<TPlayerRec>* keep, NameWidth nameWidth = nullptr, const RankedSlices& slices = {}) {
    const std::span<const TPlayerRec> records = stats.Records();
    progress.SetMaximum(ProgressValue(records.size()));
    const FolderWork folder(FolderOf(statsFile));
    ScratchFile work(statsFile);

    ThrottledProgress bar(progress);
    const Keys sorted = SortedKeys(records, &bar, nameWidth);
    const std::span<const std::uint64_t> keys = sorted.Span();
    // A trailing partial record is where a record-by-record read would have failed,
    // after every complete record was loaded: nothing has been written yet.
    stats.RequireWhole();

    // Gathered and written in slices, so the bar moves and the window breathes while
    // the file grows.
    constexpr std::size_t kSlice = 4096;
    // A kept ranking grows slice by slice into memory reserved up front (and not filled:
    // a million records take long to fill, without a breath between).
    std::vector<TPlayerRec> slice(std::min(kSlice, keys.size()));
    if (keep) {
        keep->clear();
        keep->reserve(keys.size());
    }
    for (std::size_t start = 0; start < keys.size(); start += kSlice) {
        const std::size_t n = std::min(keys.size() - start, kSlice);
        TPlayerRec* out = slice.data();
        Gather(records, keys.subspan(start, n), out, &bar);
        work.Write(std::span<const TPlayerRec>(out, n));
        if (keep) keep->insert(keep->end(), out, out + n);
        if (slices) slices(std::span<const TPlayerRec>(out, n), RankedFile{keys.size(), sorted.widestName});
    }
    bar.Finish();

    progress.Wait([&] { work.Commit(); }); // a window answers while the disk takes the file
    CrashPoint("rank: new file written");
    work.RenameOver();
    CrashPoint("rank: stats file replaced");
    return {keys.size(), sorted.widestName};
}

} // namespace

std::vector<TPlayerRec> RankRecords(std::span<const TPlayerRec> records) {
    const Keys keys = SortedKeys(records, nullptr);
    std::vector<TPlayerRec> ranked(keys.count);
    Gather(records, keys.Span(), ranked.data(), nullptr);
    return ranked;
}

std::vector<TPlayerRec> Rank_Players(const std::filesystem::path& statsFile, const StatsMap& stats,
                                     Progress& progress) {
    std::vector<TPlayerRec> ranked;
    RankFile(statsFile, stats, progress, &ranked);
    return ranked;
}

std::optional<std::vector<TPlayerRec>> Rank_Players(const std::filesystem::path& statsFile, Progress& progress) {
    const FolderWork folder(FolderOf(statsFile));
    const std::optional<StatsMap> stats = StatsMap::Open(statsFile);
    if (!stats) return std::nullopt;
    return Rank_Players(statsFile, *stats, progress);
}

std::optional<RankedFile> RankInPlace(const std::filesystem::path& statsFile, Progress& progress,
                                      NameWidth nameWidth, const RankedSlices& slices) {
    const FolderWork folder(FolderOf(statsFile));
    const std::optional<StatsMap> stats = StatsMap::Open(statsFile);
    if (!stats) return std::nullopt;
    return RankFile(statsFile, *stats, progress, nullptr, nameWidth, slices);
}

RankedFile RankInPlace(const std::filesystem::path& statsFile, const StatsMap& stats, Progress& progress,
                       NameWidth nameWidth, const RankedSlices& slices) {
    return RankFile(statsFile, stats, progress, nullptr, nameWidth, slices);
}

} // namespace sk
