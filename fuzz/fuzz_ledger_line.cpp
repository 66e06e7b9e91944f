// Any bytes as one ledger line. A line that reads as an entry is written back as one that
// reads as the same entry and is written the same again; nothing else may happen (a
// crash, a hang, memory past the limit).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>

#include "store/ledger.h"

namespace {

bool SameResult(const sk::LedgerResult& a, const sk::LedgerResult& b) {
    return a.name == b.name && a.status == b.status && a.kills == b.kills && a.hit == b.hit && a.fired == b.fired &&
           a.taken == b.taken;
}

bool SameRecord(const TPlayerRec& a, const TPlayerRec& b) { return std::memcmp(&a, &b, sizeof a) == 0; }

template <typename T, typename Same>
bool SameList(const std::vector<T>& a, const std::vector<T>& b, Same same) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (!same(a[i], b[i])) return false;
    }
    return true;
}

bool SameEntry(const sk::LedgerEntry& a, const sk::LedgerEntry& b) {
    return a.kind == b.kind && a.type == b.type && a.time == b.time && a.game == b.game &&
           SameList(a.results, b.results, SameResult) && a.sha256 == b.sha256 && a.names == b.names &&
           a.field == b.field && a.threshold == b.threshold && SameList(a.totals, b.totals, SameRecord) &&
           a.op == b.op;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view line(reinterpret_cast<const char*>(data), size);
    const std::optional<sk::LedgerEntry> entry = sk::ParseEntry(line);
    if (!entry) return 0;
    const std::string written = sk::FormatEntry(*entry);
    // One line: a newline inside would split the entry in the file.
    if (written.find('\n') != std::string::npos) std::abort();
    const std::optional<sk::LedgerEntry> again = sk::ParseEntry(written);
    if (!again || !SameEntry(*again, *entry)) std::abort();
    if (sk::FormatEntry(*again) != written) std::abort();
    return 0;
}
