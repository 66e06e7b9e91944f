// The ledger as the tests compare and count it, read from its text alone.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace sk::test {

// The ledger with each entry's "time" and "op" members left out: two runs of the same
// commands write the same entries but at other instants and under other operation ids.
std::string LedgerWithoutTimeAndOp(const std::string& ledger);

// "KIND TYPE" of each entry in order, e.g. "game Adversarial".
std::vector<std::string> LedgerKinds(const std::string& ledger);

struct LedgerGame {
    std::int64_t id = 0;
    std::string sha256;
};

// The game entries in order.
std::vector<LedgerGame> LedgerGames(const std::string& ledger);

} // namespace sk::test
