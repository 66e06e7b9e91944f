// Figures of the headless recorder: processor use while idle and the time from a finished
// log to its merge. Usage: recorder_figures [IDLE_SECONDS] [LOGS]
#include <fcntl.h>
#include <signal.h>
#include <sys/inotify.h>
#include <sys/wait.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "results_log_text.h"

namespace {

using Clock = std::chrono::steady_clock;

// Fields 14 and 15 of /proc/PID/stat are user and system time in clock ticks; the loop skips the
// first 13 fields and the sum is divided by ticks per second.
double CpuSeconds(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string field;
    for (int i = 1; i <= 13 && in >> field; ++i) {
    }
    long utime = 0, stime = 0;
    in >> utime >> stime;
    return static_cast<double>(utime + stime) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

} // namespace

int main(int argc, char** argv) {
    const int idleSeconds = argc > 1 ? std::atoi(argv[1]) : 10;
    const int logs = argc > 2 ? std::atoi(argv[2]) : 50;
    char templ[] = "/tmp/skirmora-recorder-XXXXXX";
    const std::filesystem::path dir = mkdtemp(templ);

    const pid_t pid = fork();
    if (pid == 0) {
        const int null = open("/dev/null", O_WRONLY);
        dup2(null, 1);
        dup2(null, 2);
        execl(SKIRMORA_CLI, SKIRMORA_CLI, "-C", dir.c_str(), "record", static_cast<char*>(nullptr));
        _exit(127);
    }
    // Gives the recorder time to start before the first sample, so startup work stays out of the
    // idle figure.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));

    const double cpu0 = CpuSeconds(pid);
    const auto t0 = Clock::now();
    std::this_thread::sleep_for(std::chrono::seconds(idleSeconds));
    // The idle cost is the processor-time difference across the sleep; later it is divided by wall
    // time to give a share of one core.
    const double idleCpu = CpuSeconds(pid) - cpu0;
    const double wall = std::chrono::duration<double>(Clock::now() - t0).count();

    // Latency: from the game closing the log to the log being gone (merged and removed).
    const int ino = inotify_init1(IN_CLOEXEC);
    // Watching deletes and renames out of the directory lets the wait loop wake as the log goes,
    // instead of only on its 50 ms timeout.
    inotify_add_watch(ino, dir.c_str(), IN_DELETE | IN_MOVED_FROM);
    std::vector<double> ms;
    for (int g = 0; g < logs; ++g) {
        const std::string text = bench::RecurringGame(g);
        const int fd = open((dir / "RSResults0.log").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (write(fd, text.data(), text.size()) < 0) return 1;
        const auto closed = Clock::now();
        close(fd);
        while (std::filesystem::exists(dir / "RSResults0.log")) {
            pollfd p{ino, POLLIN, 0};
            poll(&p, 1, 50);
            char buf[4096];
            // Draining the events keeps the next poll from returning at once on events already
            // seen.
            if (p.revents & POLLIN) (void)!read(ino, buf, sizeof buf);
        }
        ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - closed).count());
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    kill(pid, SIGTERM);
    waitpid(pid, nullptr, 0);
    std::filesystem::remove_all(dir);

    // Sorted so that index size / 2 gives the median and index size * 95 / 100 gives the 95th;
    // with 50 logs these are 25 and 47.
    std::sort(ms.begin(), ms.end());
    std::printf("idle: %.3f s of processor time in %.1f s = %.2f %% of one core\n", idleCpu, wall,
                100.0 * idleCpu / wall);
    std::printf("finished log to merged (%d logs of 16 players): median %.2f ms, 95th %.2f ms, max %.2f ms\n",
                logs, ms[ms.size() / 2], ms[ms.size() * 95 / 100], ms.back());
    return 0;
}
