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

std::string ShowName(const std::string& bytes) { return Latin1ToUtf8(bytes); }

std::string JsonString(const std::string& utf8) {
    std::string out = "\"";
    for (char ch : utf8) {
        const auto c = static_cast<unsigned char>(ch);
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
