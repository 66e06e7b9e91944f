// rank TYPE [--json]: the ranking pass, then the ranking as the rankings window shows it.
//
// The ranking is read back from the stats file the pass wrote, a buffer at a time, and
// printed as it is read: a file of millions of players is never held twice.
#include <algorithm>
#include <charconv>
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

// `value` right-aligned in `width` columns, as std::setw does: a wider number is not cut.
void AppendRight(std::string& out, long long value, std::size_t width) {
    char buf[24];
    const auto end = std::to_chars(buf, buf + sizeof buf, value).ptr;
    const auto len = static_cast<std::size_t>(end - buf);
    if (len < width) out.append(width - len, ' ');
    out.append(buf, len);
}

// Most names are printable ASCII and shown as they are; only the others need ShowName.
bool Plain(std::string_view name) {
    return std::all_of(name.begin(), name.end(), [](char c) { return c >= 0x20 && c < 0x7F; });
}

std::size_t WidthOf(std::string_view name) {
    return Plain(name) ? name.size() : ShownWidth(ShowName(std::string(name)));
}

void PrintJson(const std::string& type, std::optional<StatsReader>& ranking) {
    std::string out = "{\"game_type\": " + JsonString(type) + ", \"ranking\": [";
    std::size_t rank = 0;
    for (auto chunk = ranking ? ranking->Next() : std::span<TPlayerRec>(); !chunk.empty(); chunk = ranking->Next()) {
        for (const TPlayerRec& r : chunk) {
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
    }
    out += "]}\n";
    Flush(out);
}

void PrintTable(std::optional<StatsReader>& ranking) {
    // The name column is as wide as the widest name: one pass for the width, one to print.
    std::size_t nameWidth = 4;
    if (ranking) {
        for (auto chunk = ranking->Next(); !chunk.empty(); chunk = ranking->Next()) {
            for (const TPlayerRec& r : chunk)
                nameWidth = std::max(nameWidth, WidthOf(r.Name()));
        }
        ranking->Rewind();
    }
    std::string out = "  Rank  Name" + std::string(nameWidth - 4, ' ') +
                      "  Skill Points        Kills       Deaths Rounds Fired Rounds Taken  Hit Average Games Played\n";
    long long rank = 0;
    for (auto chunk = ranking ? ranking->Next() : std::span<TPlayerRec>(); !chunk.empty(); chunk = ranking->Next()) {
        for (const TPlayerRec& r : chunk) {
            AppendRight(out, ++rank, 6);
            out += "  ";
            if (Plain(r.Name())) {
                out += r.Name();
                out.append(nameWidth - r.Name().size(), ' ');
            } else {
                const std::string shown = ShowName(std::string(r.Name()));
                out += shown;
                out.append(nameWidth - ShownWidth(shown), ' ');
            }
            AppendRight(out, r.SkillPoints, 14);
            for (const std::int32_t v : {r.Kills, r.Deaths, r.RoundsFired, r.RoundsTaken, r.HitAverage, r.GamesPlayed})
                AppendRight(out, v, 13);
            out += '\n';
            if (out.size() >= kFlushAt) Flush(out);
        }
    }
    Flush(out);
}

} // namespace

int RunRank(const Context& ctx) {
    const auto [type, json] = GameTypeAndFlag("rank", ctx.args, "--json");

    const std::string statsName(*StatsFileOf(type));
    const std::filesystem::path statsFile = ctx.dir / statsName;
    std::optional<StatsReader> ranking;
    {
        // Opened before the lock is let go, so what is printed is what this pass wrote
        // (a later change replaces the file; the open one stays as it is).
        const FolderWork folder(ctx.dir);
        if (RankInPlace(statsFile, NoProgress())) ranking.emplace(StatsReader::OpenWritten(statsFile));
    }
    if (!ranking && !json) std::cerr << "no " << statsName << " that can be opened for update: nothing ranked\n";

    if (json) {
        PrintJson(type, ranking);
    } else {
        PrintTable(ranking);
    }
    return 0;
}

} // namespace sk::cli
