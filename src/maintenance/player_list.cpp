/*
 * Builds the player list of a stats file and converts single-byte names to and from UTF-8 for
 * display. ListPlayers loads the whole file, skips deleted records, sums with wrapping 32-bit adds
 * and sorts names with NameLessIgnoringCase, which folds case through FoldCase.
 */
#include "maintenance/player_list.h"

#include <algorithm>

#include "store/arith.h"
#include "store/stats_file.h"

namespace sk {
namespace {

unsigned char FoldCase(unsigned char c) {
    if (c >= 'A' && c <= 'Z') return static_cast<unsigned char>(c + 32);
    // Latin-1 capitals À..Þ (but not the multiplication sign) fold to à..þ.
    if (c >= 0xC0 && c <= 0xDE && c != 0xD7) return static_cast<unsigned char>(c + 32);
    return c;
}

} // namespace

// Folded bytes decide first, then length, then raw bytes: "AB" and "ab" fold alike and match in
// length, so byte order puts "AB" first.
bool NameLessIgnoringCase(std::string_view a, std::string_view b) {
    const std::size_t n = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < n; ++i) {
        const unsigned char x = FoldCase(static_cast<unsigned char>(a[i]));
        const unsigned char y = FoldCase(static_cast<unsigned char>(b[i]));
        if (x != y) return x < y;
    }
    if (a.size() != b.size()) return a.size() < b.size();
    return a < b;
}

std::optional<PlayerListing> ListPlayers(const std::filesystem::path& statsFile) {
    auto image = LoadStats(statsFile);
    if (!image) return std::nullopt;
    PlayerListing listing;
    listing.names.reserve(image->records.size());
    for (const TPlayerRec& rec : image->records) {
        if (rec.IsDeleted()) continue;
        listing.names.emplace_back(rec.Name());
        listing.players = Add32(listing.players, 1);
        listing.kills = Add32(listing.kills, rec.Kills);
        listing.deaths = Add32(listing.deaths, rec.Deaths);
    }
    std::sort(listing.names.begin(), listing.names.end(), NameLessIgnoringCase);
    // The names and totals gathered so far are still returned, with the error beside them.
    if (image->HasPartialRecord()) listing.error = "Read beyond end of file";
    return listing;
}

std::string Latin1ToUtf8(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size() * 2);
    for (char ch : bytes) {
        const auto c = static_cast<unsigned char>(ch);
        if (c < 0x80) {
            out += ch;
        } else {
            // 0xE9 becomes 0xC3 0xA9: the top two bits go to the lead byte, the low six to the
            // continuation byte.
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return out;
}

std::optional<std::string> Utf8ToLatin1(std::string_view text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else if ((c == 0xC2 || c == 0xC3) && i + 1 < text.size() &&
                   (static_cast<unsigned char>(text[i + 1]) & 0xC0) == 0x80) {
            // C3 A9 gives (3 << 6) | 0x29 = 0xE9; only leads C2 and C3 reach Latin-1, so any
            // three-byte character returns nothing.
            out += static_cast<char>(((c & 0x03) << 6) | (static_cast<unsigned char>(text[i + 1]) & 0x3F));
            ++i;
        } else {
            return std::nullopt;
        }
    }
    return out;
}

} // namespace sk
