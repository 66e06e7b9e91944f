// Signed 32-bit arithmetic of the record fields: sums and products wrap, div truncates.
#pragma once

#include <cstdint>
#include <limits>

#include "store/error.h"

namespace sk {

inline std::int32_t Add32(std::int32_t a, std::int32_t b) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) + static_cast<std::uint32_t>(b));
}

inline std::int32_t Mul32(std::int32_t a, std::int32_t b) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) * static_cast<std::uint32_t>(b));
}

// A zero divisor and a quotient outside 32 bits (lowest int32 div -1) only come from damaged records.
inline std::int32_t Div32(std::int32_t a, std::int32_t b) {
    if (b == 0) RaiseDivisionByZero();
    if (a == std::numeric_limits<std::int32_t>::min() && b == -1) RaiseIntegerOverflow();
    return a / b;
}

} // namespace sk
