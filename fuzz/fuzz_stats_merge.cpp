// A stats file another program damaged, loaded and merged into: any bytes at all (a
// partial record at the end, name lengths over 50, every byte value in names, huge
// counts). Loading, merging and ranking either work or raise the core's error, and the
// merge (reading the file a buffer at a time, writing only what changes) gives exactly
// what the plain record-by-record merge gives.
//
// Input: two bytes of little-endian length, that many bytes of stats file, then games,
// each an opcode byte (odd: the name of record opcode/2 of the file; even: a name of
// opcode/2 bytes that follow) and five int32 (kills, deaths in the low bit, hit
// percentage, rounds fired, rounds taken).
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "intake/merge.h"
#include "ranking/rank_players.h"
#include "store/arith.h"
#include "store/error.h"
#include "store/skill.h"
#include "store/stats_file.h"

namespace {

class Reader {
public:
    Reader(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
    [[nodiscard]] bool Empty() const { return pos_ >= size_; }
    std::string_view Bytes(std::size_t n) {
        n = std::min(n, size_ - pos_);
        const std::string_view out(reinterpret_cast<const char*>(data_ + pos_), n);
        pos_ += n;
        return out;
    }
    std::int32_t Int() {
        std::uint32_t v = 0;
        const std::string_view b = Bytes(4);
        std::memcpy(&v, b.data(), b.size());
        return static_cast<std::int32_t>(v);
    }
    std::uint8_t Byte() { return Empty() ? 0 : data_[pos_++]; }

private:
    const std::uint8_t* data_;
    std::size_t size_;
    std::size_t pos_ = 0;
};

// The merge as one record at a time would do it on the file: scan from record 0 for the
// first record with the name, else append, failing on a trailing partial record.
void PlainMerge(sk::StatsImage& image, const TPlayerRec& game) {
    for (TPlayerRec& stored : image.records) {
        if (!SameName(stored, game)) continue;
        TPlayerRec rec = game;
        rec.Kills = sk::Add32(game.Kills, stored.Kills);
        rec.Deaths = sk::Add32(game.Deaths, stored.Deaths);
        rec.HitTotal = sk::Add32(game.HitTotal, stored.HitTotal);
        rec.RoundsFired = sk::Add32(game.RoundsFired, stored.RoundsFired);
        rec.RoundsTaken = sk::Add32(game.RoundsTaken, stored.RoundsTaken);
        rec.GamesPlayed = sk::Add32(game.GamesPlayed, stored.GamesPlayed);
        rec.HitAverage = sk::Div32(rec.HitTotal, rec.GamesPlayed);
        Compute_Skill(rec);
        stored = rec;
        return;
    }
    if (image.HasPartialRecord()) sk::RaiseReadBeyondEnd();
    TPlayerRec rec = game;
    rec.HitAverage = sk::Div32(rec.HitTotal, rec.GamesPlayed);
    Compute_Skill(rec);
    image.records.push_back(rec);
}

int StatsFd() {
    static const int fd = [] {
        const int f = ::memfd_create("stats", 0);
        if (f < 0) std::abort();
        return f;
    }();
    return fd;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Reader in(data, size);
    const std::size_t statsSize = in.Byte() | static_cast<std::size_t>(in.Byte()) << 8;
    const std::string_view statsBytes = in.Bytes(statsSize);

    const int fd = StatsFd();
    if (::ftruncate(fd, 0) != 0) std::abort();
    if (::pwrite(fd, statsBytes.data(), statsBytes.size(), 0) != static_cast<ssize_t>(statsBytes.size())) std::abort();
    const std::string path = "/proc/self/fd/" + std::to_string(fd);
    std::optional<sk::StatsImage> image = sk::LoadStats(path);
    if (!image) std::abort();
    if (image->records.size() != statsBytes.size() / kRecSize || image->tail.size() != statsBytes.size() % kRecSize ||
        (!image->records.empty() &&
         std::memcmp(image->records.data(), statsBytes.data(), image->records.size() * kRecSize) != 0))
        std::abort();

    std::vector<TPlayerRec> games;
    while (!in.Empty() && games.size() < 64) {
        const std::uint8_t op = in.Byte();
        TPlayerRec game;
        if ((op & 1) != 0 && !image->records.empty())
            game.SetName(image->records[(op >> 1) % image->records.size()].Name());
        else
            game.SetName(in.Bytes(op >> 1));
        game.Kills = in.Int();
        game.Deaths = in.Int() & 1;
        game.HitTotal = in.Int();
        game.RoundsFired = in.Int();
        game.RoundsTaken = in.Int();
        game.GamesPlayed = 1;
        games.push_back(game);
    }

    sk::StatsImage plain = *image;
    std::optional<sk::StatsReader> reader = sk::StatsReader::Open(path);
    if (!reader || reader->RecordCount() != image->records.size() ||
        reader->HasPartialRecord() != image->HasPartialRecord())
        std::abort();
    // Announce only the first half, so the lookup of games the merge was not told about
    // is tried as well.
    sk::StatsMerge merge(&*reader, std::span<const TPlayerRec>(games).first(games.size() / 2));
    for (const TPlayerRec& game : games) {
        std::string fast;
        std::string slow;
        TPlayerRec current = game;
        try {
            merge.Merge_Player(current);
        } catch (const sk::StatsError& e) {
            fast = e.what();
        }
        try {
            PlainMerge(plain, game);
        } catch (const sk::StatsError& e) {
            slow = e.what();
        }
        if (fast != slow) std::abort();
        if (!fast.empty()) break;
    }
    // The new file as the merge writes it: the old records with the rewritten ones over
    // them, then the appended ones.
    for (const auto& [index, rec] : merge.Rewritten()) {
        if (index >= image->records.size()) std::abort();
        image->records[index] = rec;
    }
    image->records.insert(image->records.end(), merge.Appended().begin(), merge.Appended().end());
    if (image->records.size() != plain.records.size() ||
        !std::equal(image->records.begin(), image->records.end(), plain.records.begin(),
                    [](const TPlayerRec& a, const TPlayerRec& b) { return std::memcmp(&a, &b, kRecSize) == 0; }))
        std::abort();

    try {
        const std::vector<TPlayerRec> ranked = sk::RankRecords(image->records);
        const auto named = std::count_if(image->records.begin(), image->records.end(),
                                         [](const TPlayerRec& r) { return !r.IsDeleted(); });
        if (ranked.size() != static_cast<std::size_t>(named)) std::abort();
        for (std::size_t i = 1; i < ranked.size(); ++i) {
            if (ranked[i - 1].SkillPoints < ranked[i].SkillPoints) std::abort();
        }
    } catch (const sk::StatsError&) {
        // "Division by zero" or an out-of-range quotient from a damaged record.
    }
    return 0;
}
