// The ranking pass over 1,000 to 100,000 records (read, sort, write "work.dat", sync,
// rename) against writing and syncing the same file once.
#include "bench_support.h"
#include "ranking/rank_players.h"

namespace {

void BM_RankPlayers(benchmark::State& state) {
    bench::BenchDir dir;
    const std::string bytes = bench::StatsBytes(static_cast<int>(state.range(0)));
    const auto stats = dir.path / "stats.log";
    for (auto _ : state) {
        state.PauseTiming();
        bench::WriteSynced(stats, bytes);
        state.ResumeTiming();
        auto ranking = sk::Rank_Players(stats, sk::NoProgress());
        benchmark::DoNotOptimize(ranking);
    }
}

} // namespace

BENCHMARK(bench::BM_WriteAndSyncOnce)->Apply(bench::Sizes);
BENCHMARK(BM_RankPlayers)->Apply(bench::Sizes);
BENCHMARK_MAIN();
