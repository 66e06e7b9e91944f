// The export behind "Save" for 1,000 to 100,000 players: tested open, ranking pass and
// the whole page written and synced beside the old one, then renamed into place.
#include "bench_support.h"
#include "report/export_page.h"

namespace {

void BM_ExportPage(benchmark::State& state) {
    bench::BenchDir dir;
    const std::string bytes = bench::StatsBytes(static_cast<int>(state.range(0)));
    sk::ExportRequest request;
    request.statsFile = dir.path / "stats.log";
    request.gameType = "Adversarial";
    request.pageFile = dir.path / "Stats_adver.html";
    request.comment = "Benchmark";
    request.date = "16/12/2026";
    for (auto _ : state) {
        state.PauseTiming();
        bench::WriteSynced(request.statsFile, bytes);
        state.ResumeTiming();
        if (sk::ExportPage(request, sk::NoProgress()) != sk::ExportStatus::Written) state.SkipWithError("no file");
    }
    state.counters["page_bytes"] = static_cast<double>(std::filesystem::file_size(request.pageFile));
}

} // namespace

BENCHMARK(bench::BM_WriteAndSyncOnce)->Apply(bench::Sizes);
BENCHMARK(BM_ExportPage)->Apply(bench::Sizes);
BENCHMARK_MAIN();
