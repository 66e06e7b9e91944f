// rank TYPE [--json]: the ranking pass, then the ranking as the rankings window shows it.
//
// The ranking is printed slice by slice as the pass writes it: a file of millions of
// players is never held twice, nor read back.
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

// The digits of `u`, written backwards from `end` two at a time; returns their start.
char* Digits(char* end, std::uint64_t u) {
    static constexpr char kPairs[] = "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
                                     "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
                                     "8081828384858687888990919293949596979899";
    while (u >= 100) {
        end -= 2;
        std::memcpy(end, kPairs + 2 * (u % 100), 2);
        u /= 100;
    }
    if (u >= 10) {
        end -= 2;
        std::memcpy(end, kPairs + 2 * u, 2);
    } else {
        *--end = static_cast<char>('0' + u);
    }
    return end;
}

// `value` right-aligned in `width` columns, as std::setw does (a wider number is not
// cut), written straight into the row.
char* PutRight(char* p, long long value, std::size_t width) {
    char digits[24];
    char* q = Digits(digits + sizeof digits, value < 0 ? ~static_cast<unsigned long long>(value) + 1
                                                       : static_cast<unsigned long long>(value));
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
    const auto u = static_cast<std::uint32_t>(value);
    char* q = Digits(p + kWidth, value < 0 ? ~u + 1 : u);
    if (value < 0) q[-1] = '-';
    return p + kWidth;
}

// Most names are printable ASCII and shown as they are; only the others need ShowName.
bool Plain(std::string_view name) {
    return std::all_of(name.begin(), name.end(), [](char c) { return c >= 0x20 && c < 0x7F; });
}

std::size_t WidthOf(std::string_view name) {
    return Plain(name) ? name.size() : ShownWidth(ShowName(std::string(name)));
}

// Prints the ranking slice by slice as the pass writes it, as a table or as JSON.
class RankPrinter {
public:
    RankPrinter(std::string type, bool json) : type_(std::move(type)), json_(json) {}

    void Slice(std::span<const TPlayerRec> slice, const RankedFile& ranked) {
        Start(ranked);
        for (const TPlayerRec& r : slice) {
            if (json_) {
                Json(r);
            } else {
                Row(r);
            }
            if (out_.size() >= kFlushAt) Flush(out_);
        }
    }

    void Finish(const RankedFile& ranked) {
        Start(ranked);
        if (json_) out_ += "]}\n";
        Flush(out_);
    }

private:
    void Start(const RankedFile& ranked) {
        if (started_) return;
        started_ = true;
        out_.reserve(kFlushAt + 1024);
        if (json_) {
            out_ = "{\"game_type\": " + JsonString(type_) + ", \"ranking\": [";
            return;
        }
        nameWidth_ = std::max<std::size_t>(4, ranked.widestName);
        out_ = "  Rank  Name" + std::string(nameWidth_ - 4, ' ') +
               "  Skill Points        Kills       Deaths Rounds Fired Rounds Taken  Hit Average Games Played\n";
    }

    void Json(const TPlayerRec& r) {
        out_ += rank_ ? ", {\"rank\": " : "{\"rank\": ";
        out_ += std::to_string(++rank_);
        out_ += ", \"name\": " + JsonString(Latin1ToUtf8(r.Name()));
        out_ += ", \"skill_points\": " + std::to_string(r.SkillPoints) + ", \"kills\": " + std::to_string(r.Kills);
        out_ += ", \"deaths\": " + std::to_string(r.Deaths) + ", \"rounds_fired\": " + std::to_string(r.RoundsFired);
        out_ += ", \"rounds_taken\": " + std::to_string(r.RoundsTaken);
        out_ += ", \"hit_average\": " + std::to_string(r.HitAverage);
        out_ += ", \"games_played\": " + std::to_string(r.GamesPlayed) + "}";
    }

    // A row put together by hand: a million of them are printed at a time.
    void Row(const TPlayerRec& r) {
        char row[1024]; // no row is longer
        char* p = PutRight(row, ++rank_, 6);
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
        std::memset(p, ' ', nameWidth_ - width);
        p += nameWidth_ - width;
        p = PutField<14>(p, r.SkillPoints);
        for (const std::int32_t v : {r.Kills, r.Deaths, r.RoundsFired, r.RoundsTaken, r.HitAverage, r.GamesPlayed})
            p = PutField<13>(p, v);
        *p++ = '\n';
        out_.append(row, static_cast<std::size_t>(p - row));
    }

    std::string type_;
    bool json_;
    bool started_ = false;
    std::size_t nameWidth_ = 4;
    long long rank_ = 0;
    std::string out_;
};

} // namespace

int RunRank(const Context& ctx) {
    const auto [type, json] = GameTypeAndFlag("rank", ctx.args, "--json");

    const std::string statsName(*StatsFileOf(type));
    const std::filesystem::path statsFile = ctx.dir / statsName;
    // Printed as it is written: the pass has each slice at hand then, and nothing is read
    // twice. Should the new file then fail to reach the disk, the error follows the ranking
    // and the exit status is 1, with the stats file as it was.
    RankPrinter printer(type, json);
    const std::optional<RankedFile> ranked =
        RankInPlace(statsFile, NoProgress(), json ? nullptr : WidthOf,
                    [&](std::span<const TPlayerRec> slice, const RankedFile& r) { printer.Slice(slice, r); });
    if (!ranked && !json) std::cerr << "no " << statsName << " that can be opened for update: nothing ranked\n";
    printer.Finish(ranked.value_or(RankedFile{}));
    return 0;
}

} // namespace sk::cli
