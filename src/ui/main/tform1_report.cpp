// "Save": ranks the stats file of the selected game type and publishes the ranking as the
// HTML page named in Edit1, with the comment of Edit2 and today's date.
#include <QCoreApplication>
#include <QDate>
#include <QFile>
#include <QLocale>
#include <filesystem>

#include "report/export_page.h"
#include "store/game_type.h"
#include "ui/main/bar_progress.h"
#include "ui/main/busy_scope.h"
#include "ui/main/command_guard.h"
#include "ui/main/long_command.h"
#include "ui/main/guarded.h"
#include "ui/main/message_boxes.h"
#include "ui/main/pass_controls.h"
#include "ui/main/tform1.h"
#include "ui_tform1.h"

namespace {

// The page is single-byte text: a character outside Latin-1 is written as '?'.
std::string pageText(const QString& text) {
    return text.toLatin1().toStdString();
}

} // namespace

void TForm1::Button1Click() {
    using sk::ui::MessageBoxes;
    sk::ui::CommandGuard guard(sk::ui::RankingPassControls(*ui));
    sk::ui::ProgressShown bar(ui->ProgressBar1);
    const sk::ui::BusyScope busy;
    const sk::ui::LongCommandScope longCommand; // the recorder must not start in the middle
    // An error is reported here, while the controls are still held, so that the box comes
    // first and the window is whole again once it is closed.
    sk::ui::Guarded(this, [&] {
        const auto statsName = sk::StatsFileOf(SelectedGameType);
        if (!statsName) {
            MessageBoxes::information(this, QStringLiteral(" You must select a game type. "));
            return;
        }
        bar.show();

        sk::ExportRequest request;
        request.statsFile = std::filesystem::path(*statsName);
        request.gameType = SelectedGameType;
        // The name as the file system spells it; an empty one stays empty and fails as such.
        const QByteArray pageName = QFile::encodeName(ui->Edit1->text());
        request.pageFile = std::filesystem::path(pageName.toStdString());
        request.comment = pageText(ui->Edit2->text());
        request.date = pageText(QLocale::system().toString(QDate::currentDate(), QLocale::ShortFormat));

        sk::ui::BarProgress progress(ui->ProgressBar1);
        if (sk::ExportPage(request, progress) == sk::ExportStatus::NoStatsFile) {
            MessageBoxes::information(this, QString::fromLatin1(sk::kNoStatsFileMessage));
            return;
        }
        MessageBoxes::information(this, QString::fromLatin1(sk::kExportDoneMessage));

        guard.end();
        ui->Edit2->clear();
        bar.end();
    });
}
