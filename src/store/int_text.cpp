/*
 * Parses integer text into a signed 32-bit value: ParseIntText skips leading spaces and picks hex
 * or decimal by prefix, and StrToInt turns a failure into the invalid-integer error.
 */
#include "store/int_text.h"

#include "store/error.h"

namespace sk {
namespace {

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

std::optional<std::int32_t> ParseHex(std::string_view digits) {
    if (digits.empty()) return std::nullopt;
    std::uint32_t value = 0;
    int significant = 0;
    for (char c : digits) {
        const int d = HexDigit(c);
        if (d < 0) return std::nullopt;
        // Leading zeros are not counted, so "0x000000FF" passes while nine significant digits
        // fail; eight digits fill all 32 bits, so "$FFFFFFFF" gives -1.
        if (significant > 0 || d != 0) ++significant;
        if (significant > 8) return std::nullopt;
        value = (value << 4) | static_cast<std::uint32_t>(d);
    }
    return static_cast<std::int32_t>(value);
}

std::optional<std::int32_t> ParseDecimal(std::string_view s) {
    bool negative = false;
    if (!s.empty() && (s.front() == '+' || s.front() == '-')) {
        negative = s.front() == '-';
        s.remove_prefix(1);
    }
    if (s.empty()) return std::nullopt;
    // The negative limit is one larger so that "-2147483648" fits; value is int64 and is checked
    // after each digit, so it cannot overflow.
    const std::int64_t limit = negative ? 2147483648LL : 2147483647LL;
    std::int64_t value = 0;
    for (char c : s) {
        if (c < '0' || c > '9') return std::nullopt;
        value = value * 10 + (c - '0');
        if (value > limit) return std::nullopt;
    }
    return static_cast<std::int32_t>(negative ? -value : value);
}

} // namespace

std::optional<std::int32_t> ParseIntText(std::string_view text) {
    std::string_view s = text;
    while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
    if (s.starts_with("0x") || s.starts_with("0X")) return ParseHex(s.substr(2));
    // A hex prefix takes no sign: "-0x1" reaches ParseDecimal and fails at the x.
    if (s.starts_with('$') || s.starts_with('x') || s.starts_with('X')) return ParseHex(s.substr(1));
    return ParseDecimal(s);
}

std::int32_t StrToInt(std::string_view text) {
    if (auto v = ParseIntText(text)) return *v;
    RaiseInvalidInteger(text);
}

} // namespace sk
