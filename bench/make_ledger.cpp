// Writes a ledger of many games as the program writes its entries, for timing the
// commands that read it: 6 to 16 players a game, both game types (about two games in
// three Adversarial), the names drawn from 100,000 players, one game a minute. The file
// is flushed to disk before it ends. Usage: make_ledger FILE GAMES
#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>

#include "store/ledger.h"
#include "store/sha256.h"

namespace {

// A fixed sequence, so every run of a benchmark reads the same file.
std::uint64_t Next(std::uint64_t& x) {
    x ^= x << 13;
    x ^= x >> 7;
    x ^= x << 17;
    return x;
}

void WriteAll(int fd, const std::string& bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n <= 0) {
            std::perror("make_ledger: write");
            std::exit(1);
        }
        done += static_cast<std::size_t>(n);
    }
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: make_ledger FILE GAMES\n");
        return 2;
    }
    const long long games = std::atoll(argv[2]);
    const int fd = ::open(argv[1], O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) {
        std::perror(argv[1]);
        return 1;
    }
    std::uint64_t x = 0x9E3779B97F4A7C15ull;
    const std::time_t start = 1'700'000'000;
    std::string out;
    for (long long g = 1; g <= games; ++g) {
        sk::LedgerEntry e;
        e.kind = sk::EntryKind::Game;
        e.type = Next(x) % 3 == 0 ? "Cooperative" : "Adversarial";
        e.game = g;
        const std::time_t when = start + static_cast<std::time_t>(g) * 60;
        std::tm utc{};
        ::gmtime_r(&when, &utc);
        char time[32];
        std::strftime(time, sizeof time, "%Y-%m-%dT%H:%M:%SZ", &utc);
        e.time = time;
        const int players = 6 + static_cast<int>(Next(x) % 11);
        for (int p = 0; p < players; ++p) {
            const std::uint64_t r = Next(x);
            e.results.push_back({"Player" + std::to_string(r % 100'000), std::to_string(r % 4),
                                 static_cast<std::int32_t>(r % 31), static_cast<std::int32_t>(r % 101),
                                 static_cast<std::int32_t>(r % 500), static_cast<std::int32_t>(r % 60)});
        }
        e.sha256 = sk::Sha256Hex(std::to_string(g));
        char op[17];
        std::snprintf(op, sizeof op, "%016llx", static_cast<unsigned long long>(Next(x)));
        e.op = op;
        out += sk::FormatEntry(e);
        out += '\n';
        if (out.size() >= (std::size_t{8} << 20)) {
            WriteAll(fd, out);
            out.clear();
        }
    }
    WriteAll(fd, out);
    if (::fsync(fd) != 0 || ::close(fd) != 0) {
        std::perror(argv[1]);
        return 1;
    }
    return 0;
}
