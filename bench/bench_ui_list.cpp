// Refresh Players on the main window with 1,000 to 100,000 players: reading the stats
// file, sorting the names, filling ListBox1 and letting the window lay out and paint it.
// The window must list 100,000 players in well under 300 ms.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QCoreApplication>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "store/player_rec.h"
#include "ui/main/start_up.h"
#include "ui/main/tform1.h"

namespace {

namespace fs = std::filesystem;

// Names in no order and of mixed case, so the listing's sort has real work to do.
void writeStats(const fs::path& file, int players) {
    std::string bytes;
    bytes.reserve(static_cast<std::size_t>(players) * kRecSize);
    for (int i = 0; i < players; ++i) {
        const unsigned scrambled = static_cast<unsigned>(i) * 2654435761u;
        TPlayerRec r;
        r.SetName(std::string(1, (scrambled & 1u) ? 'a' : 'B') + "layer" + std::to_string(scrambled % 1000003u));
        r.Kills = static_cast<std::int32_t>(scrambled % 500u);
        r.Deaths = i % 17;
        r.GamesPlayed = 1 + i % 40;
        bytes.append(reinterpret_cast<const char*>(&r), kRecSize);
    }
    std::ofstream(file, std::ios::binary | std::ios::trunc) << bytes;
}

void BM_RefreshPlayers(benchmark::State& state) {
    std::string templ = (fs::temp_directory_path() / "skirmora-bench-XXXXXX").string();
    if (!::mkdtemp(templ.data())) std::abort();
    const fs::path dir = templ;
    const fs::path startDir = fs::current_path();
    fs::current_path(dir);
    writeStats("stats.log", static_cast<int>(state.range(0)));
    {
        TForm1 form;
        form.show();
        form.ComboBox1Change(); // takes "Adversarial" and lists once
        QCoreApplication::processEvents();
        for (auto _ : state) {
            form.Button5Click();
            QCoreApplication::processEvents();
        }
        state.counters["players"] = static_cast<double>(state.range(0));
    }
    fs::current_path(startDir);
    fs::remove_all(dir);
}

} // namespace

BENCHMARK(BM_RefreshPlayers)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    sk::ui::PrepareApplication();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
