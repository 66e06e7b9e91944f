// The integer text rule: how typed or logged text becomes a signed 32-bit integer.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace sk {

// Leading blanks (space only); then a signed decimal in int32 range, or one of the
// prefixes $ x X 0x 0X with one to eight significant hex digits taken as the 32 bits.
// Nothing may follow the digits.
std::optional<std::int32_t> ParseIntText(std::string_view text);

// As above; raises "'<text>' is not a valid integer value" on failure.
std::int32_t StrToInt(std::string_view text);

} // namespace sk
