// Progress of a long pass, shown on a progress bar.
#include "ui/main/bar_progress.h"

#include <QCoreApplication>
#include <QProgressBar>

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

} // namespace sk::ui
