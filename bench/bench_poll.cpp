// A poll merging a 16-player log into stats files of 1,000 to 100,000 records, against
// the floor of any atomic rewrite: writing and syncing the same file once.
#include <string>
#include <vector>

#include "bench_support.h"
#include "intake/poll.h"
#include "results_log_text.h"

namespace {

// 16 players: the last 16 named players of the file (its very last record is a deleted
// one), or 16 new ones.
std::string LogText(int records, bool newPlayers) {
    std::vector<std::string> names;
    for (int p = 0; p < 16; ++p)
        names.push_back("Player" + std::to_string(newPlayers ? records + p : records - 17 + p));
    return bench::ResultsLogText(names);
}

void BM_Poll(benchmark::State& state) {
    const int records = static_cast<int>(state.range(0));
    const bool newPlayers = state.range(1) != 0;
    bench::BenchDir dir;
    const std::string stats = bench::StatsBytes(records);
    const std::string log = LogText(records, newPlayers);
    for (auto _ : state) {
        state.PauseTiming();
        bench::WriteSynced(dir.path / "stats.log", stats);
        bench::WriteSynced(dir.path / "RSResults0.log", log);
        state.ResumeTiming();
        const auto r = sk::Read_Results(dir.path);
        state.PauseTiming();
        const bool grew = std::filesystem::file_size(dir.path / "stats.log") != stats.size();
        if (r.players != 16 || grew != newPlayers) state.SkipWithError("poll merged the wrong players");
        state.ResumeTiming();
    }
    state.SetLabel(newPlayers ? "16 new players" : "16 players at the end");
}
BENCHMARK(BM_Poll)->ArgsProduct({{1000, 10000, 100000}, {0, 1}})->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(bench::BM_WriteAndSyncOnce)->Apply(bench::Sizes);

} // namespace

BENCHMARK_MAIN();
