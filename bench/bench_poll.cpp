// A poll merging a 16-player log into stats files of 1,000 to 100,000 records, against
// the floor of any atomic rewrite: writing and syncing the same file once.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "intake/poll.h"
#include "store/player_rec.h"

namespace {

namespace fs = std::filesystem;

struct BenchDir {
    fs::path path;
    BenchDir() {
        std::string templ = (fs::temp_directory_path() / "skirmora-bench-XXXXXX").string();
        if (!mkdtemp(templ.data())) std::abort();
        path = templ;
    }
    ~BenchDir() { fs::remove_all(path); }
};

std::string StatsBytes(int records) {
    std::string bytes;
    bytes.reserve(static_cast<size_t>(records) * kRecSize);
    for (int i = 0; i < records; ++i) {
        TPlayerRec r;
        r.SetName("Player" + std::to_string(i));
        r.Kills = i % 97;
        r.Deaths = i % 13;
        r.GamesPlayed = 1 + i % 40;
        r.HitTotal = 30 * r.GamesPlayed;
        bytes.append(reinterpret_cast<const char*>(&r), kRecSize);
    }
    return bytes;
}

// 16 players: the last 16 of the file, or 16 new ones.
std::string LogText(int records, bool newPlayers) {
    std::string t = "GameTypeAdversarial;\r\n";
    for (int i = 0; i < 6; ++i) t += "header\r\n";
    for (int p = 0; p < 16; ++p) {
        const int id = newPlayers ? records + p : records - 16 + p;
        t += "[Player]\r\nSquad\r\nKit\r\n";
        t += "PlayerStatus    2;\r\n";
        t += "PlayerName     Player" + std::to_string(id) + ";\r\n";
        t += "PlayerKills        7;\r\n";
        t += "HitPercentage     40;\r\n";
        t += "PlayerRoundsFired      120;\r\n";
        t += "PlayerRoundsTaken      9;\r\n";
        t += "Medals\r\nObjectives\r\n[End]\r\n";
    }
    return t;
}

void Write(const fs::path& p, const std::string& bytes) {
    std::ofstream(p, std::ios::binary | std::ios::trunc) << bytes;
}

void BM_Poll(benchmark::State& state) {
    const int records = static_cast<int>(state.range(0));
    const bool newPlayers = state.range(1) != 0;
    BenchDir dir;
    const std::string stats = StatsBytes(records);
    const std::string log = LogText(records, newPlayers);
    for (auto _ : state) {
        state.PauseTiming();
        Write(dir.path / "stats.log", stats);
        Write(dir.path / "RSResults0.log", log);
        state.ResumeTiming();
        const auto r = sk::Read_Results(dir.path);
        if (r.players != 16) state.SkipWithError("poll merged the wrong number of players");
    }
    state.SetLabel(newPlayers ? "16 new players" : "16 players at the end");
}
BENCHMARK(BM_Poll)->ArgsProduct({{1000, 10000, 100000}, {0, 1}})->Unit(benchmark::kMillisecond);

// The floor: one write of the whole file and an fsync.
void BM_WriteAndSyncOnce(benchmark::State& state) {
    const int records = static_cast<int>(state.range(0));
    BenchDir dir;
    const std::string stats = StatsBytes(records);
    const fs::path file = dir.path / "copy.log";
    for (auto _ : state) {
        const int fd = open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (write(fd, stats.data(), stats.size()) != static_cast<ssize_t>(stats.size())) std::abort();
        fsync(fd);
        close(fd);
    }
}
BENCHMARK(BM_WriteAndSyncOnce)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
