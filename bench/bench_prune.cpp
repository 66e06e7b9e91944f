// Pruning 1,000 to 100,000 records by games played (about a quarter go) against writing
// and syncing the same file once.
#include "bench_support.h"
#include "maintenance/prune_players.h"

namespace {

void BM_PrunePlayers(benchmark::State& state) {
    bench::BenchDir dir;
    const std::string bytes = bench::StatsBytes(static_cast<int>(state.range(0)));
    const auto stats = dir.path / "stats.log";
    for (auto _ : state) {
        state.PauseTiming();
        bench::WriteSynced(stats, bytes);
        state.ResumeTiming();
        const auto r = sk::Prune_Players(stats, sk::PruneBy::GamesPlayed, "10", sk::NoProgress());
        benchmark::DoNotOptimize(r);
    }
}

} // namespace

BENCHMARK(bench::BM_WriteAndSyncOnce)->Apply(bench::Sizes);
BENCHMARK(BM_PrunePlayers)->Apply(bench::Sizes);
BENCHMARK_MAIN();
