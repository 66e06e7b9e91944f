// Figures of the window's recorder: processor use while it records with no log arriving, and
// the time from a finished log to its merge. Runs the real main window (offscreen unless
// QT_QPA_PLATFORM says otherwise) in a fresh directory and ticks CheckBox1; a writer thread
// plays the game. Usage: recorder_window_figures [IDLE_SECONDS] [LOGS]
#include <poll.h>
#include <sys/inotify.h>
#include <sys/resource.h>
#include <unistd.h>

#include <QApplication>
#include <QCheckBox>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "ui/main/start_up.h"

#include "results_log_text.h"

namespace {

using Clock = std::chrono::steady_clock;

// Processor time of the whole process (the window's thread; the writer sleeps meanwhile).
double CpuSeconds() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
           static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

struct Figures {
    double idleCpu = 0;
    double idleWall = 0;
    std::vector<double> latencyMs;
};

// The game's side: waits while the recorder idles, then writes logs one at a time and times
// each from its close to its disappearance (merged and removed).
void PlayTheGame(const std::filesystem::path& dir, int idleSeconds, int logs, Figures& out) {
    std::this_thread::sleep_for(std::chrono::milliseconds(500)); // the loop is running by now
    const double cpu0 = CpuSeconds();
    const auto t0 = Clock::now();
    std::this_thread::sleep_for(std::chrono::seconds(idleSeconds));
    out.idleCpu = CpuSeconds() - cpu0;
    out.idleWall = std::chrono::duration<double>(Clock::now() - t0).count();

    const int ino = inotify_init1(IN_CLOEXEC);
    inotify_add_watch(ino, dir.c_str(), IN_DELETE | IN_MOVED_FROM);
    for (int g = 0; g < logs; ++g) {
        {
            std::ofstream log(dir / "RSResults0.log", std::ios::binary | std::ios::trunc);
            log << bench::RecurringGame(g);
        }
        const auto closed = Clock::now();
        while (std::filesystem::exists(dir / "RSResults0.log")) {
            pollfd p{ino, POLLIN, 0};
            poll(&p, 1, 50);
            char buf[4096];
            if (p.revents & POLLIN) (void)!read(ino, buf, sizeof buf);
        }
        out.latencyMs.push_back(std::chrono::duration<double, std::milli>(Clock::now() - closed).count());
        std::this_thread::sleep_for(std::chrono::milliseconds(20 + g % 7 * 29)); // off the poll's rhythm
    }
    close(ino);
}

} // namespace

int main(int argc, char** argv) {
    const int idleSeconds = argc > 1 ? std::atoi(argv[1]) : 10;
    const int logs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 50;
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    char templ[] = "/tmp/skirmora-window-recorder-XXXXXX";
    const std::filesystem::path dir = mkdtemp(templ);
    std::filesystem::current_path(dir);

    QApplication app(argc, argv);
    sk::ui::PrepareApplication();
    const sk::ui::Forms forms = sk::ui::CreateForms();
    auto* box = forms.form1->findChild<QCheckBox*>(QStringLiteral("CheckBox1"));

    Figures figures;
    std::thread game;
    QTimer::singleShot(100, forms.form1.get(), [&] {
        game = std::thread([&] {
            PlayTheGame(dir, idleSeconds, logs, figures);
            QMetaObject::invokeMethod(box, [box] { QTest::mouseClick(box, Qt::LeftButton); });
        });
        QTest::mouseClick(box, Qt::LeftButton); // returns when the game thread unticks the box
        QCoreApplication::exit(0);
    });
    const int status = QApplication::exec();
    game.join();
    std::filesystem::current_path("/");
    std::filesystem::remove_all(dir);
    if (status != 0 || figures.latencyMs.empty()) return 1;

    auto& ms = figures.latencyMs;
    std::sort(ms.begin(), ms.end());
    std::printf("window recorder idle: %.3f s of processor time in %.1f s = %.2f %% of one core\n", figures.idleCpu,
                figures.idleWall, 100.0 * figures.idleCpu / figures.idleWall);
    std::printf("finished log to merged (%d logs of 16 players): median %.2f ms, 95th %.2f ms, max %.2f ms\n", logs,
                ms[ms.size() / 2], ms[ms.size() * 95 / 100], ms.back());
    return 0;
}
