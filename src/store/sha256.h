// SHA-256 of a byte string, as lower-case hexadecimal (the ledger's fingerprint of a
// results log). The core links nothing but the C++ library, so it carries its own.
#pragma once

#include <string>
#include <string_view>

namespace sk {

std::string Sha256Hex(std::string_view bytes);

} // namespace sk
