// The player list of a stats file: names in alphabetical order (letter case ignored)
// with the totals of players, kills and deaths.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace sk {

struct PlayerListing {
    std::vector<std::string> names; // raw single-byte names, sorted by CompareNamesIgnoringCase
    std::int32_t players = 0;
    std::int32_t kills = 0;  // 32-bit sums, wrapping
    std::int32_t deaths = 0;
    // Set when the file could be opened but not read to its end (a damaged file):
    // `names` then holds the entries read before the failure and the totals are not valid.
    std::optional<std::string> error;
};

// Reads the stats file through a tested open for update. Nothing when it cannot be
// opened (missing, read-only): the caller leaves its list empty and its totals alone.
std::optional<PlayerListing> ListPlayers(const std::filesystem::path& statsFile);

// Alphabetical order with letter case ignored; bytes are Latin-1 characters.
// Ties (names equal but for case) are ordered by their bytes, so the order is total.
bool NameLessIgnoringCase(std::string_view a, std::string_view b);

// A single-byte name shown as text: each byte is the Latin-1 character of its value.
std::string Latin1ToUtf8(std::string_view bytes);
// The reverse, for a name typed back; nothing when a character lies outside Latin-1.
std::optional<std::string> Utf8ToLatin1(std::string_view text);

} // namespace sk
