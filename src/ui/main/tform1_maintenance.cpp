// Player maintenance: Delete Player, the two Delete Players rows and Delete Player Stats File.
// A pruning of a big file takes a while, so it lets the windows handle events as the
// ranking pass does, holding the same controls meanwhile: no other command of the window,
// nor the recorder, may change the stats file in its middle (a poll merged then would be
// lost when the pruned copy replaces the file). The others are short and pump no events.
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <filesystem>
#include <optional>
#include <string>

#include "maintenance/delete_player.h"
#include "maintenance/prune_players.h"
#include "maintenance/remove_stats_file.h"
#include "store/game_type.h"
#include "store/progress.h"
#include "ui/main/bar_progress.h"
#include "ui/main/busy_scope.h"
#include "ui/main/command_guard.h"
#include "ui/main/long_command.h"
#include "ui/main/message_boxes.h"
#include "ui/main/pass_controls.h"
#include "ui/main/tform1.h"
#include "ui_tform1.h"

namespace {

// ProgressBar1 during a pruning: shown once the stats file is open (the first SetMaximum),
// hidden again when the pruning ends, however it ends.
class PruneBar : public sk::ui::BarProgress {
public:
    explicit PruneBar(QProgressBar* bar) : BarProgress(bar), bar_(bar) {}
    ~PruneBar() override {
        bar_->setValue(0);
        bar_->hide();
    }
    PruneBar(const PruneBar&) = delete;
    PruneBar& operator=(const PruneBar&) = delete;

    void SetMaximum(int max) override {
        sk::ui::SetBarMaximum(bar_, max);
        bar_->show();
    }

private:
    QProgressBar* bar_;
};

void prune(const std::string& gameType, Ui::TForm1& ui, QLineEdit* edit, sk::PruneBy by) {
    const QString text = edit->text();
    if (text.isEmpty()) return;
    const auto statsFile = sk::StatsFileOf(gameType);
    if (!statsFile) return;
    const sk::PruneResult result = [&] {
        const sk::ui::CommandGuard guard(sk::ui::RankingPassControls(ui));
        const sk::ui::BusyScope busy;
        const sk::ui::LongCommandScope longCommand; // the recorder must not start in the middle
        PruneBar progress(ui.ProgressBar1);
        return sk::Prune_Players(std::filesystem::path(*statsFile), by, text.toLatin1().toStdString(), progress);
    }();
    if (result.status == sk::PruneStatus::Pruned) edit->clear();
}

QString fromStd(const std::string& text) {
    return QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size()));
}

} // namespace

void TForm1::Button6Click() {
    const auto statsFile = sk::StatsFileOf(SelectedGameType);
    if (!statsFile) return;
    std::optional<std::string> name;
    const QList<QListWidgetItem*> selected = ui->ListBox1->selectedItems();
    if (!selected.isEmpty()) name = listedName(ui->ListBox1->row(selected.front()));
    // A file that does not open for update: nothing changes, the list keeps its selection.
    if (!sk::Delete_Player(std::filesystem::path(*statsFile), name)) return;
    Button5Click();
}

void TForm1::Button7Click() {
    prune(SelectedGameType, *ui, ui->Edit3, sk::PruneBy::GamesPlayed);
}

void TForm1::Button8Click() {
    prune(SelectedGameType, *ui, ui->Edit4, sk::PruneBy::SkillPoints);
}

void TForm1::Button3Click() {
    using sk::ui::MessageBoxes;
    for (const std::string_view gameType : {sk::kCooperative, sk::kAdversarial}) {
        if (SelectedGameType != gameType) continue;
        if (!MessageBoxes::confirm(this, fromStd(sk::RemoveStatsFileQuestion(gameType)))) return;
        // The notice comes first and is shown whatever the deletion then does.
        MessageBoxes::information(this, fromStd(sk::RemoveStatsFileNotice(gameType)));
        sk::Delete_Stats_File(std::filesystem::path(*sk::StatsFileOf(gameType)));
        return;
    }
    if (SelectedGameType.empty()) MessageBoxes::information(this, QStringLiteral(" You must select a game type. "));
}
