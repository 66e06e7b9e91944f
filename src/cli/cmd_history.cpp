// history TYPE [--last N] [--player NAME] [--json]: the games of the ledger, newest first.
#include <algorithm>
#include <charconv>
#include <iostream>

#include "cli/cli.h"
#include "maintenance/ledger_commands.h"
#include "maintenance/player_list.h"

namespace sk::cli {
namespace {

// Only plain decimal digits are taken: a sign, blanks or trailing text stop from_chars short or
// fail it, a value past size_t's range fails, and 0 is refused. For example "12" gives 12, "12x"
// fails because end stops at 'x', and "-3" fails.
std::size_t CountArg(const std::string& text) {
    std::size_t n = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), n);
    if (ec != std::errc{} || end != text.data() + text.size() || n == 0)
        throw UsageError("--last needs a number of games, 1 or more, not '" + text + "'");
    return n;
}

// Each game becomes one object, with a comma before every one after the first. Names and statuses
// are Latin-1 bytes, so they are turned into UTF-8 before JsonString escapes them.
void PrintJson(const std::string& type, const std::vector<HistoryGame>& games) {
    std::cout << "{\"game_type\": " << JsonString(type) << ", \"games\": [";
    for (std::size_t g = 0; g < games.size(); ++g) {
        const LedgerEntry& e = games[g].game;
        std::cout << (g ? ", " : "") << "{\"id\": " << e.game << ", \"time\": " << JsonString(e.time)
                  << ", \"taken_back\": " << (games[g].undone ? "true" : "false")
                  << ", \"sha256\": " << JsonString(e.sha256) << ", \"players\": [";
        for (std::size_t i = 0; i < e.results.size(); ++i) {
            const LedgerResult& r = e.results[i];
            std::cout << (i ? ", " : "") << "{\"name\": " << JsonString(Latin1ToUtf8(r.name))
                      << ", \"status\": " << JsonString(Latin1ToUtf8(r.status)) << ", \"kills\": " << r.kills
                      << ", \"hit\": " << r.hit << ", \"fired\": " << r.fired << ", \"taken\": " << r.taken << "}";
        }
        std::cout << "]}";
    }
    std::cout << "]}\n";
}

// Names are padded to the widest shown width within each game. ShownWidth is used rather than the
// byte count because ShowName can turn one control byte into four characters.
void PrintText(const std::vector<HistoryGame>& games) {
    for (const HistoryGame& game : games) {
        const LedgerEntry& e = game.game;
        std::cout << "game " << e.game << "  " << e.time << (game.undone ? "  (taken back)" : "") << "\n";
        std::vector<std::string> names;
        std::size_t width = 0;
        for (const LedgerResult& r : e.results) {
            names.push_back(ShowName(r.name));
            width = std::max(width, ShownWidth(names.back()));
        }
        for (std::size_t i = 0; i < e.results.size(); ++i) {
            const LedgerResult& r = e.results[i];
            // The width is the maximum over these same names, so this subtraction never goes below
            // zero.
            std::cout << "  " << names[i] << std::string(width - ShownWidth(names[i]), ' ') << "  status "
                      << ShowName(r.status) << "  kills " << r.kills << "  hit " << r.hit << "  fired " << r.fired
                      << "  taken " << r.taken << "\n";
        }
    }
}

} // namespace

int RunHistory(const Context& ctx) {
    std::string type;
    // CountArg never returns 0, so 0 here means --last was not given.
    std::size_t last = 0;
    std::optional<std::string> player;
    bool json = false;
    for (std::size_t i = 0; i < ctx.args.size(); ++i) {
        const std::string& a = ctx.args[i];
        if (a == "--json") {
            json = true;
        } else if (a == "--last" || a == "--player") {
            // A flag given as the last argument has no value after it.
            if (i + 1 >= ctx.args.size()) throw UsageError(a + (a == "--last" ? " needs a number" : " needs a name"));
            const std::string& value = ctx.args[++i];
            if (a == "--last") {
                last = CountArg(value);
            } else {
                // Typed as `list` shows it: each character stands for its Latin-1 byte.
                player = Utf8ToLatin1(value);
                // This ends the command at once with status 0 and nothing printed, even with
                // --json.
                if (!player) return 0; // no name of a record can hold that character
            }
        } else if (type.empty()) {
            type = GameTypeArg(a);
        } else {
            throw UsageError("history takes one game type");
        }
    }
    if (type.empty()) throw UsageError("history needs a game type");

    const std::vector<HistoryGame> games =
        GameHistory(ctx.dir, type, last, player ? std::optional<std::string_view>(*player) : std::nullopt);
    if (json)
        PrintJson(type, games);
    else
        PrintText(games);
    return 0;
}

} // namespace sk::cli
