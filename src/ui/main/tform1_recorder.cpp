// The recorder switch of the main window (CheckBox1): while the box is ticked, poll the
// results log, let the windows handle their events, and poll again.
//
// Unticking the box is itself a window event, so it runs CheckBox1Click nested inside the
// running loop's event handling: that run polls once more (a log the game finished at that
// moment is still counted), finds the box unticked and ends; the outer run then ends at its
// own test. A log that cannot be merged is set aside by the poll and shown in a box that
// does not stop the loop. An error of the stats file stops recording: the box is unticked,
// the controls are enabled and the text says so, then the error is reported.
#include <QCoreApplication>
#include <QEventLoop>
#include <QSignalBlocker>
#include <QSocketNotifier>
#include <QTimer>
#include <array>
#include <memory>

#include "intake/log_watch.h"
#include "intake/poll.h"
#include "ui/main/busy_scope.h"
#include "ui/main/long_command.h"
#include "ui/main/message_boxes.h"
#include "ui/main/tform1.h"
#include "ui_tform1.h"

namespace {

// Disabled while recording and enabled again after it, in this order.
std::array<QWidget*, 12> recorderControls(Ui::TForm1& ui) {
    return {ui.ComboBox1, ui.ComboBox2, ui.Button1, ui.Button5, ui.Button3, ui.Button4,
            ui.Button6,   ui.Edit1,     ui.Edit3,   ui.Edit4,   ui.Button7, ui.Button8};
}

// The colour goes first, then the caption: the label never shows one state's text in the
// other state's colour for longer than that.
void showRecorderState(QLabel* label, bool recording) {
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, recording ? QColor(255, 0, 0) : QColor(128, 128, 128));
    label->setPalette(palette);
    label->setText(recording ? QStringLiteral("Recording Player Stats") : QStringLiteral("Stat Recorder is OFF"));
    label->resize(label->sizeHint()); // the bold red text is wider than the grey one
}

// The pause between two polls. Polling without one keeps a processor busy, taken from the
// game on the same machine. Instead the loop sleeps in the event dispatcher until a window
// event arrives, the game directory changes (the game closing its log wakes it at once) or
// kIdlePollMs pass (a log the game still held open at the last poll, or a directory that
// cannot be watched). The windows answer as fast as before: any event ends the sleep.
class RecorderWait {
public:
    RecorderWait() : watch_(".") {
        if (watch_.Fd() >= 0) {
            notifier_ = std::make_unique<QSocketNotifier>(watch_.Fd(), QSocketNotifier::Read);
            // The descriptor stays readable until the reports are read; left unread, the
            // notifier would fire again at once and the loop would spin.
            QObject::connect(notifier_.get(), &QSocketNotifier::activated, [this] { watch_.Drain(); });
        }
        timer_.setSingleShot(true);
        timer_.setInterval(sk::LogWatch::kIdlePollMs);
    }

    // Returns after at least one event (window, directory or the time limit) was handled.
    void sleep() {
        timer_.start();
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        timer_.stop();
    }

private:
    sk::LogWatch watch_;
    std::unique_ptr<QSocketNotifier> notifier_; // declared after watch_: gone before its descriptor
    QTimer timer_;
};

} // namespace

void TForm1::CheckBox1Click() {
    // "View Player Rankings" and "Save" disable the box while they run; this covers a click
    // that reaches it anyway. The click is undone, nothing else happens.
    if (sk::ui::LongCommandRunning()) {
        const QSignalBlocker block(ui->CheckBox1);
        ui->CheckBox1->setChecked(!ui->CheckBox1->isChecked());
        return;
    }
    // The loop handles events, "Exit" among them; the program ends once it has returned.
    const sk::ui::BusyScope busy;
    const auto controls = recorderControls(*ui);
    for (QWidget* w : controls)
        w->setEnabled(false);
    bool endFlag = false;
    showRecorderState(ui->Label29, true);
    RecorderWait wait;
    std::string lastNotice; // a log that is no file is told once, not at every poll
    do {
        sk::PollResult result;
        try {
            result = sk::Read_Results(".");
        } catch (...) {
            const QSignalBlocker block(ui->CheckBox1);
            ui->CheckBox1->setChecked(false);
            for (QWidget* w : controls)
                w->setEnabled(true);
            showRecorderState(ui->Label29, false);
            throw;
        }
        if (!result.rejected.empty()) sk::ui::MessageBoxes::notice(this, result.rejected);
        if (!result.notAFile.empty() && result.notAFile != lastNotice)
            sk::ui::MessageBoxes::notice(this, result.notAFile);
        lastNotice = result.notAFile;
        // A nested run (the untick) must not sleep: it polls once and ends.
        if (ui->CheckBox1->isChecked()) wait.sleep();
        QCoreApplication::processEvents();
        if (!ui->CheckBox1->isChecked()) endFlag = true;
    } while (!endFlag);
    for (QWidget* w : controls)
        w->setEnabled(true);
    showRecorderState(ui->Label29, false);
}
