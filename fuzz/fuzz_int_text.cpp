// The integer text rule over arbitrary text, checked against a plain second reading of
// the rule: leading blanks, then a signed decimal in int32 range, or $ x X 0x 0X with one
// to eight significant hex digits taken as the 32 bits; nothing after the digits.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

#include "store/error.h"
#include "store/int_text.h"

namespace {

std::optional<std::int32_t> Reference(std::string_view s) {
    std::size_t i = 0;
    while (i < s.size() && s[i] == ' ')
        ++i;
    s.remove_prefix(i);
    std::size_t prefix = 0;
    if (s.size() >= 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X'))
        prefix = 2;
    else if (!s.empty() && (s[0] == '$' || s[0] == 'x' || s[0] == 'X'))
        prefix = 1;
    if (prefix > 0) {
        const std::string_view digits = s.substr(prefix);
        if (digits.empty()) return std::nullopt;
        std::uint64_t value = 0;
        for (char c : digits) {
            std::uint64_t d = 0;
            if (c >= '0' && c <= '9')
                d = static_cast<std::uint64_t>(c - '0');
            else if (c >= 'a' && c <= 'f')
                d = static_cast<std::uint64_t>(c - 'a' + 10);
            else if (c >= 'A' && c <= 'F')
                d = static_cast<std::uint64_t>(c - 'A' + 10);
            else
                return std::nullopt;
            value = value * 16 + d;
            if (value > 0xFFFFFFFFULL) return std::nullopt; // a ninth significant digit
        }
        return static_cast<std::int32_t>(static_cast<std::uint32_t>(value));
    }
    bool negative = false;
    if (!s.empty() && (s[0] == '+' || s[0] == '-')) {
        negative = s[0] == '-';
        s.remove_prefix(1);
    }
    if (s.empty()) return std::nullopt;
    std::int64_t value = 0;
    for (char c : s) {
        if (c < '0' || c > '9') return std::nullopt;
        value = value * 10 + (c - '0');
        if (value > 2147483648LL) return std::nullopt;
    }
    if (negative) value = -value;
    if (value < INT32_MIN || value > INT32_MAX) return std::nullopt;
    return static_cast<std::int32_t>(value);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    const std::optional<std::int32_t> got = sk::ParseIntText(text);
    if (got != Reference(text)) std::abort();
    try {
        const std::int32_t v = sk::StrToInt(text);
        if (!got || v != *got) std::abort();
    } catch (const sk::StatsError& e) {
        // The message is a C string: a NUL byte in the text ends it there.
        const std::string expected = "'" + text + "' is not a valid integer value";
        if (got || std::string_view(e.what()) != expected.c_str()) std::abort();
    }
    return 0;
}
