// Time and peak memory of one poll over a results log of about 100 MB, in a separate
// skirmora-stats-cli process. Usage: big_log_figures [MEGABYTES]
//
// Shapes: blocks of a thousand recurring players; blocks of players all new (the stats
// file grows by one record per block); one line with no line end at all.
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// Builds one player's block for log position n: the value v is n % 97, rounds fired is v with a
// "0" appended (ten times v), and status is n % 4, so n = 100 gives v 3, 30 rounds fired and
// status 0.
std::string Block(const std::string& name, int n) {
    const std::string v = std::to_string(n % 97);
    return "[Player]\r\nSquad           1\r\nKit             Rifleman\r\nPlayerStatus    " + std::to_string(n % 4) +
           ";\r\nPlayerName     " + name + ";\r\nPlayerKills        " + v + ";\r\nHitPercentage     " + v +
           ";\r\nPlayerRoundsFired      " + v + "0;\r\nPlayerRoundsTaken      " + v +
           ";\r\nMedals          0\r\nObjectives      0\r\n[End]\r\n";
}

// Writes the game-type line and six header lines, then blocks until at least `bytes` have gone
// out, so the file always ends on a whole block and may run a little past the target.
void WriteLog(const fs::path& file, std::size_t bytes, const std::function<std::string(int)>& block) {
    std::ofstream out(file, std::ios::binary);
    std::string t = "GameTypeAdversarial;\r\n";
    for (int i = 0; i < 6; ++i)
        t += "header\r\n";
    std::size_t written = 0;
    for (int n = 0; written < bytes; ++n) {
        t += block(n);
        // Buffers in chunks of just over 1 MiB to keep the writer's own memory small; the second
        // test flushes the final partial chunk, after which `written` reaches `bytes` and the loop
        // stops.
        if (t.size() > (1 << 20) || written + t.size() >= bytes) {
            out << t;
            written += t.size();
            t.clear();
        }
    }
}

struct Figures {
    double seconds = 0;
    long peakRssKb = 0;
    // Stays -1 when the child did not exit normally, for example when it was killed by a signal.
    int status = -1;
};

// Timing covers fork, exec and the whole poll; only stdout goes to /dev/null, so the tool's errors
// still show.
Figures Poll(const fs::path& dir) {
    Figures f;
    const auto start = Clock::now();
    const pid_t pid = fork();
    if (pid == 0) {
        const int null = open("/dev/null", O_WRONLY);
        dup2(null, 1);
        execl(SKIRMORA_CLI, SKIRMORA_CLI, "-C", dir.c_str(), "poll", static_cast<char*>(nullptr));
        // Reached only if exec fails, which shows up as exit status 127.
        _exit(127);
    }
    int status = 0;
    rusage usage{};
    // wait4 returns the child's resource use; on Linux ru_maxrss is in kilobytes, hence the
    // division by 1024 when printing.
    wait4(pid, &status, 0, &usage);
    f.seconds = std::chrono::duration<double>(Clock::now() - start).count();
    f.peakRssKb = usage.ru_maxrss;
    f.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return f;
}

} // namespace

int main(int argc, char** argv) {
    const std::size_t megabytes = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 100;
    // Megabytes mean MiB here: the default of 100 gives 104,857,600 bytes.
    const std::size_t bytes = megabytes << 20;
    char templ[] = "/tmp/skirmora-big-log-XXXXXX";
    const fs::path dir = mkdtemp(templ);
    const fs::path log = dir / "RSResults0.log";

    struct Shape {
        const char* what;
        std::function<void()> write;
    };
    const Shape shapes[] = {
        {"1000 recurring players",
         [&] { WriteLog(log, bytes, [](int n) { return Block("P" + std::to_string(n % 1000), n); }); }},
        {"every player new",
         [&] { WriteLog(log, bytes, [](int n) { return Block("Player" + std::to_string(n), n); }); }},
        {"one line, no line end",
         [&] {
             std::ofstream out(log, std::ios::binary);
             const std::string chunk(1 << 20, 'x');
             // One 1 MiB run of 'x' per megabyte, with no CR LF anywhere in the file.
             for (std::size_t i = 0; i < megabytes; ++i)
                 out << chunk;
         }},
    };
    std::printf("%-24s %10s %12s %14s %s\n", "log", "MB", "seconds", "peak RSS MB", "result");
    int failures = 0;
    for (const Shape& s : shapes) {
        // Each shape starts with no stats file, so the recurring shape's stats hold at most its
        // 1000 players.
        fs::remove(dir / "stats.log");
        s.write();
        const double mb = static_cast<double>(fs::file_size(log)) / (1 << 20);
        const Figures f = Poll(dir);
        // A successful poll removes the log; a log still present counts as a failure even when the
        // exit status is 0.
        const bool consumed = !fs::exists(log);
        const double statsMb =
            fs::exists(dir / "stats.log") ? static_cast<double>(fs::file_size(dir / "stats.log")) / (1 << 20) : 0;
        std::printf("%-24s %10.1f %12.2f %14.1f exit %d, log %s, stats.log %.1f MB\n", s.what, mb, f.seconds,
                    static_cast<double>(f.peakRssKb) / 1024, f.status, consumed ? "consumed" : "left", statsMb);
        if (f.status != 0 || !consumed) ++failures;
        // Clears any log left behind so the next shape writes a fresh one.
        fs::remove(log);
    }
    fs::remove_all(dir);
    return failures == 0 ? 0 : 1;
}
