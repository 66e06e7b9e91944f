// Progress of a long pass, shown on a progress bar.
#include "ui/main/bar_progress.h"

#include <QCoreApplication>
#include <QProgressBar>
#include <QThread>
#include <atomic>
#include <exception>
#include <thread>

namespace sk::ui {

void SetBarMaximum(QProgressBar* bar, int max) {
    bar->setMaximum(max > 0 ? max : 1);
}

void BarProgress::SetMaximum(int max) {
    SetBarMaximum(bar_, max);
}
void BarProgress::SetPosition(int pos) {
    bar_->setValue(pos);
}
void BarProgress::Breathe() {
    QCoreApplication::processEvents();
}

// The step runs on a thread of its own, touching nothing of the windows, while this one
// handles the window's events every few milliseconds; nothing else of the program runs
// beside it.
void BarProgress::Wait(const std::function<void()>& blocking) {
    std::atomic<bool> done{false};
    std::exception_ptr error;
    std::thread step([&] {
        try {
            blocking();
        } catch (...) {
            error = std::current_exception();
        }
        done = true;
    });
    while (!done) {
        QCoreApplication::processEvents();
        if (!done) QThread::msleep(5);
    }
    step.join();
    if (error) std::rethrow_exception(error);
}

} // namespace sk::ui
