// "View Player Rankings": ranks the stats file of the selected game type and shows the
// ranking in Form2, at page one.
#include <QCoreApplication>
#include <QGroupBox>
#include <QPushButton>
#include <filesystem>

#include "ranking/rank_players.h"
#include "store/game_folder.h"
#include "store/game_type.h"
#include "store/stats_file.h"
#include "ui/main/bar_progress.h"
#include "ui/main/busy_scope.h"
#include "ui/main/command_guard.h"
#include "ui/main/guarded.h"
#include "ui/main/long_command.h"
#include "ui/main/pass_controls.h"
#include "ui/main/tform1.h"
#include "ui/rankings/tform2.h"
#include "ui_tform1.h"

void TForm1::Button4Click() {
    TForm2* form2 = rankingsWindow_;
    if (!form2) return;
    form2->Button2->setEnabled(true);
    form2->Button3->setEnabled(true);

    sk::ui::CommandGuard guard(sk::ui::RankingPassControls(*ui));
    sk::ui::ProgressShown bar(ui->ProgressBar1);
    const sk::ui::BusyScope busy;
    const sk::ui::LongCommandScope longCommand; // the recorder must not start in the middle
    // An error is reported here, while the controls are still held, so that the box comes
    // first and the window is whole again once it is closed.
    sk::ui::Guarded(this, [&] {
        QCoreApplication::processEvents();

        const std::string gameType = SelectedGameType;
        const auto statsName = sk::StatsFileOf(gameType);
        if (!statsName) return;
        // The caption names the game type asked for, also when its file then fails to open.
        form2->GroupBox1->setTitle(QStringLiteral(" %1 Player Rankings ").arg(QString::fromStdString(gameType)));
        const std::filesystem::path statsFile(*statsName);
        // From the read to the rename no other process may change the file.
        const sk::FolderWork folder(".");
        // The tested open: no stats file yet (or one that cannot be updated) is a quiet end.
        const std::optional<sk::StatsMap> stats = sk::StatsMap::Open(statsFile);
        if (!stats) return;

        bar.show();
        form2->showFirstRanks();
        QCoreApplication::processEvents();

        // Ranked into a buffer of its own: Form2 keeps showing its earlier ranking while the
        // pass pumps events, and takes the new one whole.
        sk::ui::BarProgress progress(ui->ProgressBar1);
        std::vector<TPlayerRec> ranked = sk::Rank_Players(statsFile, *stats, progress);

        if (ranked.size() <= 9) {
            form2->Button2->setEnabled(false);
            form2->Button3->setEnabled(false);
            QCoreApplication::processEvents();
        }
        form2->RankBuf = std::move(ranked);
        form2->FormActivate();
        form2->raise();
        form2->activateWindow();

        guard.end();
        ui->Edit2->clear();
        bar.end();
    });
}
