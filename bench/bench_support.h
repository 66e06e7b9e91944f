// What the ranking, export and pruning benchmarks share: a scratch game directory, a
// stats file of N players in no particular order, and the baseline every atomic rewrite
// is measured against: writing the same file once and syncing it.
#pragma once

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "store/player_rec.h"

namespace bench {

namespace fs = std::filesystem;

struct BenchDir {
    fs::path path;
    BenchDir() {
        // Beside the build, not in a tmpfs: syncing has to reach a disk to mean anything.
        std::string templ = (fs::current_path() / "skirmora-bench-XXXXXX").string();
        if (!::mkdtemp(templ.data())) std::abort();
        path = templ;
    }
    ~BenchDir() { fs::remove_all(path); }
    BenchDir(const BenchDir&) = delete;
    BenchDir& operator=(const BenchDir&) = delete;
};

// Skills spread over a wide range and scattered through the file, one deleted record in 50.
inline std::string StatsBytes(int records) {
    std::string bytes;
    bytes.reserve(static_cast<std::size_t>(records) * kRecSize);
    for (int i = 0; i < records; ++i) {
        TPlayerRec r;
        if (i % 50 != 49) r.SetName("Player" + std::to_string(i));
        r.Kills = static_cast<std::int32_t>((static_cast<unsigned>(i) * 7919u) % 2000u);
        r.Deaths = i % 13;
        r.GamesPlayed = 1 + i % 40;
        r.HitTotal = 30 * r.GamesPlayed;
        r.HitAverage = 30;
        r.RoundsFired = 100 * r.GamesPlayed;
        r.RoundsTaken = 3 * r.GamesPlayed;
        bytes.append(reinterpret_cast<const char*>(&r), kRecSize);
    }
    return bytes;
}

// Writes and syncs a file; with the timer paused this puts a stats file back in place
// without leaving dirty pages for the measured pass to flush.
inline void WriteSynced(const fs::path& file, const std::string& bytes) {
    const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0) std::abort();
    if (::write(fd, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size())) std::abort();
    if (::fsync(fd) != 0) std::abort();
    ::close(fd);
}

// The floor: the same bytes written to a fresh file once and synced.
inline void BM_WriteAndSyncOnce(benchmark::State& state) {
    BenchDir dir;
    const std::string bytes = StatsBytes(static_cast<int>(state.range(0)));
    for (auto _ : state)
        WriteSynced(dir.path / "baseline.log", bytes);
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(bytes.size()));
}

inline void Sizes(benchmark::internal::Benchmark* b) {
    b->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->UseRealTime();
}

} // namespace bench
