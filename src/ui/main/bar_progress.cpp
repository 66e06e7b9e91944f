// Progress of a long pass, shown on a progress bar.
#include "ui/main/bar_progress.h"

#include <QCoreApplication>
#include <QProgressBar>

namespace sk::ui {

void BarProgress::SetMaximum(int max) {
    bar_->setMaximum(max);
}
void BarProgress::SetPosition(int pos) {
    bar_->setValue(pos);
}
void BarProgress::Breathe() {
    QCoreApplication::processEvents();
}

} // namespace sk::ui
