// How often the window handles its events while View Player Rankings, Save and Delete
// Players work on a stats file of 1,000,000 players (or the count given as the first
// argument). A 1 ms timer ticks whenever the handler lets the window breathe; the longest
// gap between two ticks is the longest the window went without answering. Prints, per
// command, its time, the longest gap and how many gaps were over 40 ms.
#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "store/player_rec.h"
#include "ui/main/message_boxes.h"
#include "ui/main/start_up.h"
#include "ui/main/tform1.h"

namespace {

namespace fs = std::filesystem;

void writeStats(const fs::path& file, int players) {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    std::string bytes;
    for (int i = 0; i < players; ++i) {
        TPlayerRec r;
        r.SetName("Player" + std::to_string(i));
        r.Kills = (i * 7919) % 2000;
        r.Deaths = i % 13;
        r.GamesPlayed = 1 + i % 40;
        r.HitTotal = 30 * r.GamesPlayed;
        r.HitAverage = 30;
        bytes.append(reinterpret_cast<const char*>(&r), kRecSize);
        if (bytes.size() >= (1u << 20)) {
            out << bytes;
            bytes.clear();
        }
    }
    out << bytes;
}

// Runs `command` with the tick timer going and reports the gaps between ticks.
void measure(const char* name, const std::function<void()>& command) {
    QElapsedTimer clock;
    qint64 last = 0;
    qint64 longest = 0;
    int over40 = 0;
    QTimer tick;
    tick.setInterval(1);
    QObject::connect(&tick, &QTimer::timeout, [&] {
        const qint64 now = clock.elapsed();
        if (std::getenv("BREATHING_GAPS") && now - last > 40)
            std::printf("  gap %lld ms from %lld ms\n", static_cast<long long>(now - last), static_cast<long long>(last));
        longest = std::max(longest, now - last);
        over40 += now - last > 40;
        last = now;
    });
    clock.start();
    tick.start();
    command();
    const qint64 total = clock.elapsed();
    // The stretch after the last tick counts too: the handler's end, without a breath.
    longest = std::max(longest, total - last);
    over40 += total - last > 40;
    tick.stop();
    std::printf("%-22s %8lld ms   longest gap %4lld ms   gaps over 40 ms: %d\n", name, static_cast<long long>(total),
                static_cast<long long>(longest), over40);
}

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    const int players = argc > 1 ? std::atoi(argv[1]) : 1000000;
    QApplication app(argc, argv);
    sk::ui::PrepareApplication();

    std::string templ = (fs::current_path() / "skirmora-breathing-XXXXXX").string();
    if (!::mkdtemp(templ.data())) return 1;
    const fs::path dir = templ;
    const fs::path startDir = fs::current_path();
    fs::current_path(dir);
    writeStats("stats.log", players);
    std::printf("%d players\n", players);
    {
        sk::ui::MessageBoxes::Script boxes; // every box answered at once, Yes to a question
        boxes.answer(sk::ui::MessageBoxes::Answer::Yes);
        sk::ui::Forms forms = sk::ui::CreateForms();
        TForm1& form = *forms.form1;
        // The first activation lists the players; let it and the painting be done first.
        QElapsedTimer settle;
        settle.start();
        while (settle.elapsed() < 1000)
            QApplication::processEvents(QEventLoop::AllEvents, 50);
        measure("View Player Rankings", [&] { form.Button4Click(); });
        form.findChild<QLineEdit*>(QStringLiteral("Edit1"))->setText(QStringLiteral("page.html"));
        measure("Save", [&] { form.Button1Click(); });
        form.findChild<QLineEdit*>(QStringLiteral("Edit3"))->setText(QStringLiteral("0"));
        measure("Delete Players", [&] { form.Button7Click(); });
    }
    fs::current_path(startDir);
    fs::remove_all(dir);
    return 0;
}
