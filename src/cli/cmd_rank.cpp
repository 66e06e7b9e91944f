// rank TYPE [--json]: the ranking pass, then the ranking as the rankings window shows it.
//
// The ranking is read back from the stats file the pass wrote, mapped read-only once the
// pass has let go of the old one: a file of millions of players is never held twice.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <iostream>
#include <optional>
#include <string>
#include <string_view>

#include "cli/cli.h"
#include "maintenance/player_list.h"
#include "ranking/rank_players.h"
#include "store/game_folder.h"
#include "store/game_type.h"
#include "store/stats_file.h"

namespace sk::cli {
namespace {

// Output goes out in blocks of this size.
constexpr std::size_t kFlushAt = 1 << 16;

void Flush(std::string& out) {
    std::cout.write(out.data(), static_cast<std::streamsize>(out.size()));
    out.clear();
}

// `value` right-aligned in `width` columns, as std::setw does (a wider number is not
// cut), written straight into the row.
char* PutRight(char* p, long long value, std::size_t width) {
    char digits[24];
    char* q = digits + sizeof digits;
    auto u = static_cast<unsigned long long>(value);
    if (value < 0) u = ~u + 1;
    do {
        *--q = static_cast<char>('0' + u % 10);
        u /= 10;
    } while (u != 0);
    if (value < 0) *--q = '-';
    const auto len = static_cast<std::size_t>(digits + sizeof digits - q);
    if (len < width) {
        std::memset(p, ' ', width - len);
        p += width - len;
    }
    std::memcpy(p, q, len);
    return p + len;
}

// The same for a record field in a column wider than any int32 (11 characters at most):
// a million rows have seven million of them, so the field is filled in place.
template <std::size_t kWidth>
char* PutField(char* p, std::int32_t value) {
    static_assert(kWidth >= 11);
    std::memset(p, ' ', kWidth);
    char* q = p + kWidth;
    auto u = static_cast<std::uint32_t>(value);
    if (value < 0) u = ~u + 1;
    do {
        *--q = static_cast<char>('0' + u % 10);
        u /= 10;
    } while (u != 0);
    if (value < 0) *--q = '-';
    return p + kWidth;
}

// Most names are printable ASCII and shown as they are; only the others need ShowName.
bool Plain(std::string_view name) {
    return std::all_of(name.begin(), name.end(), [](char c) { return c >= 0x20 && c < 0x7F; });
}

std::size_t WidthOf(std::string_view name) {
    return Plain(name) ? name.size() : ShownWidth(ShowName(std::string(name)));
}

void PrintJson(const std::string& type, std::span<const TPlayerRec> ranking) {
    std::string out = "{\"game_type\": " + JsonString(type) + ", \"ranking\": [";
    std::size_t rank = 0;
    for (const TPlayerRec& r : ranking) {
        out += rank ? ", {\"rank\": " : "{\"rank\": ";
        out += std::to_string(++rank);
        out += ", \"name\": " + JsonString(Latin1ToUtf8(r.Name()));
        out += ", \"skill_points\": " + std::to_string(r.SkillPoints) + ", \"kills\": " + std::to_string(r.Kills);
        out += ", \"deaths\": " + std::to_string(r.Deaths) + ", \"rounds_fired\": " + std::to_string(r.RoundsFired);
        out += ", \"rounds_taken\": " + std::to_string(r.RoundsTaken);
        out += ", \"hit_average\": " + std::to_string(r.HitAverage);
        out += ", \"games_played\": " + std::to_string(r.GamesPlayed) + "}";
        if (out.size() >= kFlushAt) Flush(out);
    }
    out += "]}\n";
    Flush(out);
}

void PrintTable(std::span<const TPlayerRec> ranking) {
    // The name column is as wide as the widest name: one pass for the width, one to print.
    std::size_t nameWidth = 4;
    for (const TPlayerRec& r : ranking)
        nameWidth = std::max(nameWidth, WidthOf(r.Name()));
    std::string out = "  Rank  Name" + std::string(nameWidth - 4, ' ') +
                      "  Skill Points        Kills       Deaths Rounds Fired Rounds Taken  Hit Average Games Played\n";
    long long rank = 0;
    // Rows go into `out` by hand; a row is never longer than this.
    constexpr std::size_t kRowMax = 1024;
    std::size_t used = out.size();
    out.resize(kFlushAt + kRowMax);
    for (const TPlayerRec& r : ranking) {
        char* p = PutRight(out.data() + used, ++rank, 6);
        *p++ = ' ';
        *p++ = ' ';
        const std::string_view name = r.Name();
        std::size_t width = name.size();
        if (Plain(name)) {
            std::memcpy(p, name.data(), name.size());
            p += name.size();
        } else {
            const std::string shown = ShowName(std::string(name));
            std::memcpy(p, shown.data(), shown.size());
            p += shown.size();
            width = ShownWidth(shown);
        }
        std::memset(p, ' ', nameWidth - width);
        p += nameWidth - width;
        p = PutField<14>(p, r.SkillPoints);
        for (const std::int32_t v : {r.Kills, r.Deaths, r.RoundsFired, r.RoundsTaken, r.HitAverage, r.GamesPlayed})
            p = PutField<13>(p, v);
        *p++ = '\n';
        used = static_cast<std::size_t>(p - out.data());
        if (used >= kFlushAt) {
            std::cout.write(out.data(), static_cast<std::streamsize>(used));
            used = 0;
        }
    }
    std::cout.write(out.data(), static_cast<std::streamsize>(used));
}

} // namespace

int RunRank(const Context& ctx) {
    const auto [type, json] = GameTypeAndFlag("rank", ctx.args, "--json");

    const std::string statsName(*StatsFileOf(type));
    const std::filesystem::path statsFile = ctx.dir / statsName;
    std::optional<StatsMap> ranking;
    {
        // Opened before the lock is let go, so what is printed is what this pass wrote
        // (a later change replaces the file; the open one stays as it is).
        const FolderWork folder(ctx.dir);
        if (RankInPlace(statsFile, NoProgress())) ranking.emplace(StatsMap::OpenWritten(statsFile));
    }
    if (!ranking && !json) std::cerr << "no " << statsName << " that can be opened for update: nothing ranked\n";

    const std::span<const TPlayerRec> ranked = ranking ? ranking->Records() : std::span<const TPlayerRec>();
    if (json) {
        PrintJson(type, ranked);
    } else {
        PrintTable(ranked);
    }
    return 0;
}

} // namespace sk::cli
