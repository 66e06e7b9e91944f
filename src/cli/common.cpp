// Helpers the commands share: argument checks and output encoding.
#include <cstdio>

#include "cli/cli.h"
#include "maintenance/player_list.h"
#include "store/game_type.h"

namespace sk::cli {

std::string GameTypeArg(const std::string& arg) {
    if (!StatsFileOf(arg)) throw UsageError("game type must be \"Adversarial\" or \"Cooperative\", not '" + arg + "'");
    return arg;
}

TypeAndFlag GameTypeAndFlag(const std::string& command, const std::vector<std::string>& args, const std::string& flag) {
    TypeAndFlag out;
    for (const std::string& a : args) {
        if (a == flag)
            out.flag = true;
        else if (out.type.empty())
            out.type = GameTypeArg(a);
        else
            throw UsageError(command + " takes one game type");
    }
    if (out.type.empty()) throw UsageError(command + " needs a game type");
    return out;
}

std::string ShowName(const std::string& bytes) {
    // A name is the game's text, not ours: a control character in it (C0, DEL or C1,
    // which some terminals obey even as UTF-8) must not move the cursor, clear the screen
    // or end a line on the user's terminal.
    std::string escaped;
    escaped.reserve(bytes.size());
    for (const char ch : bytes) {
        const auto c = static_cast<unsigned char>(ch);
        if (c < 0x20 || (c >= 0x7F && c < 0xA0)) {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\x%02x", c);
            escaped += buf;
        } else {
            escaped += ch;
        }
    }
    return Latin1ToUtf8(escaped);
}

std::size_t ShownWidth(const std::string& utf8) {
    std::size_t n = 0;
    for (const char ch : utf8)
        n += (static_cast<unsigned char>(ch) & 0xC0) != 0x80;
    return n;
}

std::string JsonString(const std::string& utf8) {
    std::string out = "\"";
    for (std::size_t i = 0; i < utf8.size(); ++i) {
        const char ch = utf8[i];
        const auto c = static_cast<unsigned char>(ch);
        // C1 controls (U+0080 to U+009F) too: some terminals obey them as UTF-8.
        if (c == 0xC2 && i + 1 < utf8.size() && static_cast<unsigned char>(utf8[i + 1]) < 0xA0 &&
            static_cast<unsigned char>(utf8[i + 1]) >= 0x80) {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\u%04x", static_cast<unsigned char>(utf8[++i]));
            out += buf;
            continue;
        }
        switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        default:
            if (c < 0x20 || c == 0x7F) {
                char buf[8];
                std::snprintf(buf, sizeof buf, "\\u%04x", c);
                out += buf;
            } else {
                out += ch;
            }
        }
    }
    return out + "\"";
}

} // namespace sk::cli
