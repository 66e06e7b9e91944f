// export TYPE FILE [--comment TEXT]: the HTML stats page, as "Save" writes it.
#include <langinfo.h>

#include <clocale>
#include <ctime>
#include <iostream>
#include <string_view>

#include "cli/cli.h"
#include "report/export_page.h"
#include "store/error.h"
#include "store/game_type.h"

namespace sk::cli {
namespace {

// The page holds single-byte characters. Text from a UTF-8 terminal is written as the
// Latin-1 bytes it stands for; a character outside Latin-1 (or a broken sequence)
// becomes '?', as the window's own conversion does.
std::string PageText(std::string_view utf8) {
    std::string out;
    for (std::size_t i = 0; i < utf8.size();) {
        const auto c = static_cast<unsigned char>(utf8[i]);
        if (c < 0x80) {
            out += static_cast<char>(c);
            ++i;
            continue;
        }
        std::size_t len = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1;
        std::size_t j = 1;
        while (j < len && i + j < utf8.size() && (static_cast<unsigned char>(utf8[i + j]) & 0xC0) == 0x80)
            ++j;
        if (j == 2 && len == 2 && (c == 0xC2 || c == 0xC3)) {
            out += static_cast<char>(((c & 0x03) << 6) | (static_cast<unsigned char>(utf8[i + 1]) & 0x3F));
        } else {
            out += '?';
        }
        i += j;
    }
    return out;
}

bool Utf8Locale() {
    const std::string_view codeset = ::nl_langinfo(CODESET);
    return codeset == "UTF-8" || codeset == "utf8";
}

// Today in the user's short date format, as the regional settings give it.
std::string ShortDate() {
    std::setlocale(LC_TIME, "");
    std::setlocale(LC_CTYPE, "");
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    ::localtime_r(&now, &local);
    char buf[128];
    const std::size_t n = std::strftime(buf, sizeof buf, "%x", &local);
    const std::string date(buf, n);
    return Utf8Locale() ? PageText(date) : date;
}

} // namespace

int RunExport(const Context& ctx) {
    std::string type;
    std::optional<std::string> file;
    std::string comment;
    for (std::size_t i = 0; i < ctx.args.size(); ++i) {
        const std::string& a = ctx.args[i];
        if (a == "--comment") {
            if (i + 1 >= ctx.args.size()) throw UsageError("--comment needs a text");
            comment = ctx.args[++i];
        } else if (type.empty()) {
            type = GameTypeArg(a);
        } else if (!file) {
            file = a;
        } else {
            throw UsageError("export takes a game type and one file name");
        }
    }
    if (type.empty() || !file) throw UsageError("export needs a game type and a file name");

    ExportRequest request;
    request.statsFile = ctx.dir / *StatsFileOf(type);
    request.gameType = type;
    // A page name is taken from the game directory; an empty one stays empty and fails
    // the way an empty name does.
    if (!file->empty()) request.pageFile = ctx.dir / *file;
    request.comment = PageText(comment);
    request.date = ShortDate();

    if (ExportPage(request, NoProgress()) == ExportStatus::NoStatsFile) throw StatsError(kNoStatsFileMessage);
    std::cout << kExportDoneMessage << "\n";
    return 0;
}

} // namespace sk::cli
