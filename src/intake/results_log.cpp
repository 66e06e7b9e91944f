/*
 * Turns the results log into a game type and one player record per block by walking the text with
 * a forward-only cursor. ParseResultsLog alternates NextLine, which steps over whole lines, with
 * Value, which skips a fixed column prefix and takes the rest of the line. Each field is therefore
 * found only by the count of lines skipped before it.
 */
#include "intake/results_log.h"

#include "store/int_text.h"

namespace sk {
namespace {

constexpr char kCR = '\r';
constexpr char kLF = '\n';
constexpr char kEOF = '\x1A';

// The reading steps of the log, character by character.
class LogCursor {
public:
    // Without a Ctrl-Z, find gives npos and substr keeps the whole text.
    explicit LogCursor(std::string_view bytes) : text_(bytes.substr(0, bytes.find(kEOF))) {}

    [[nodiscard]] bool AtEnd() const { return pos_ >= text_.size(); }

    // A CR and an LF each count as one character; at the end the count is used up.
    void Skip(std::size_t n) { pos_ = std::min(text_.size(), pos_ + n); }

    // Stops at the next CR, not past it, so the following NextLine still sees that line's end.
    std::string_view RestOfLine(std::size_t limit = std::string_view::npos) {
        const std::size_t cr = text_.find(kCR, pos_);
        std::size_t end = cr == std::string_view::npos ? text_.size() : cr;
        if (limit != std::string_view::npos) end = std::min(end, pos_ + limit);
        const std::string_view value = text_.substr(pos_, end - pos_);
        pos_ = end;
        return value;
    }

    void NextLine(int times = 1) {
        for (int i = 0; i < times; ++i) {
            const std::size_t cr = text_.find(kCR, pos_);
            if (cr == std::string_view::npos) {
                pos_ = text_.size();
                return;
            }
            pos_ = cr + 1;
            // An LF counts as part of the line end only right after a CR.
            if (pos_ < text_.size() && text_[pos_] == kLF) ++pos_;
        }
    }

    // Skip the prefix, take the rest of the line (or up to 50 characters), drop the last one.
    std::string_view Value(std::size_t prefix, std::size_t limit = std::string_view::npos) {
        Skip(prefix);
        std::string_view v = RestOfLine(limit);
        // A prefix of 16 on a 20-character line leaves 4 characters, which are returned as 3.
        if (!v.empty()) v.remove_suffix(1);
        return v;
    }

private:
    std::string_view text_;
    std::size_t pos_ = 0;
};

constexpr std::size_t kNumberLimit = 50;

} // namespace

ResultsLog ParseResultsLog(std::string_view bytes) {
    LogCursor log(bytes);
    ResultsLog result;
    result.gameType = std::string(log.Value(8).substr(0, kGameTypeMax));
    log.NextLine(7);

    while (!log.AtEnd()) {
        TPlayerRec rec;
        log.NextLine(3);
        const std::string_view status = log.Value(16);
        rec.Deaths = DeathsOfStatus(status);
        result.statuses.emplace_back(status);
        log.NextLine();
        rec.SetName(log.Value(15));
        log.NextLine();
        rec.Kills = StrToInt(log.Value(19, kNumberLimit));
        log.NextLine();
        rec.HitTotal = StrToInt(log.Value(18, kNumberLimit));
        log.NextLine();
        rec.RoundsFired = StrToInt(log.Value(23, kNumberLimit));
        log.NextLine();
        rec.RoundsTaken = StrToInt(log.Value(23, kNumberLimit));
        log.NextLine();
        rec.GamesPlayed = 1;
        log.NextLine(3);
        result.blocks.push_back(rec);
    }
    return result;
}

} // namespace sk
