// The results log reader over arbitrary bytes: it either returns blocks that keep the
// format's limits or raises the invalid-number error, and never reads outside the input.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "intake/results_log.h"
#include "store/error.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    try {
        const sk::ResultsLog log = sk::ParseResultsLog(bytes);
        if (log.gameType.size() > sk::kGameTypeMax) std::abort();
        // A block starts only where a character is left, so the blocks (and the memory
        // they take) are bounded by the input's size.
        if (log.blocks.size() > size) std::abort();
        for (const TPlayerRec& rec : log.blocks) {
            if (rec.NameLen > kNameMax || rec.GamesPlayed != 1 || rec.Deaths < 0 || rec.Deaths > 1) std::abort();
            if (rec.HitAverage != 0 || rec.SkillPoints != 0 || rec.Align != 0) std::abort();
        }
    } catch (const sk::StatsError& e) {
        // The message is a C string: a NUL byte in the value ends it there.
        const std::string_view message = e.what();
        const bool hasNul = bytes.find('\0') != std::string_view::npos;
        if (!message.starts_with('\'') || (!message.ends_with("' is not a valid integer value") && !hasNul))
            std::abort();
    }
    return 0;
}
