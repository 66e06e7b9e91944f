/*
 * Reads the ledger's text line by line with regular expressions and no JSON parser. Lines splits
 * the text, then each function matches fixed patterns at a line's start or around one member, so
 * entries must keep their members in the order and spacing the patterns spell out.
 * LedgerWithoutTimeAndOp strips the run-dependent "time" and trailing "op" members. LedgerKinds
 * and LedgerGames pick out the kind and type, and the game id and sha256.
 */
#include "support/ledger_text.h"

#include <regex>
#include <sstream>

namespace sk::test {
namespace {

// Splits on '\n' only: "a\n\nb\n" gives "a", "" and "b", with no empty line after the last
// newline, and any '\r' stays on its line.
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

} // namespace

std::string LedgerWithoutTimeAndOp(const std::string& ledger) {
    // A quote inside a name is written escaped, so these never match inside one.
    static const std::regex time(R"re("time":"[^"]*",)re");
    // Matches only an op of 16 lower-case hex digits that is the line's last member, and the
    // replacement keeps the closing brace.
    static const std::regex op(R"re(,"op":"[0-9a-f]{16}"\}$)re");
    std::string out;
    for (const std::string& line : Lines(ledger))
        out += std::regex_replace(std::regex_replace(line, time, ""), op, "}") + "\n";
    return out;
}

std::vector<std::string> LedgerKinds(const std::string& ledger) {
    static const std::regex head(R"re(^\{"entry":"([a-z]+)","type":"([A-Za-z]+)")re");
    std::vector<std::string> kinds;
    for (const std::string& line : Lines(ledger)) {
        std::smatch m;
        // An unmatched line yields "?" rather than being skipped, so the result keeps one item per
        // line.
        kinds.push_back(std::regex_search(line, m, head) ? m[1].str() + " " + m[2].str() : "?");
    }
    return kinds;
}

std::vector<LedgerGame> LedgerGames(const std::string& ledger) {
    static const std::regex id(R"re(^\{"entry":"game","type":"[A-Za-z]+","id":([0-9]+),)re");
    static const std::regex sha(R"re(,"sha256":"([0-9a-f]{64})",)re");
    std::vector<LedgerGame> games;
    for (const std::string& line : Lines(ledger)) {
        std::smatch m;
        if (!std::regex_search(line, m, id)) continue;
        // The sha256 stays empty when the line has no 64-hex-digit one.
        LedgerGame game{std::stoll(m[1].str()), {}};
        if (std::regex_search(line, m, sha)) game.sha256 = m[1].str();
        games.push_back(game);
    }
    return games;
}

} // namespace sk::test
