// The window's side of sk::Progress: a long pass moves ProgressBar1 and lets the windows
// handle their pending events. A handler that passes it to the core pumps events, so it
// holds a sk::ui::BusyScope while the pass runs.
#pragma once

#include "store/progress.h"

class QProgressBar;

namespace sk::ui {

class BarProgress : public sk::Progress {
public:
    explicit BarProgress(QProgressBar* bar) : bar_(bar) {}
    void SetMaximum(int max) override;
    void SetPosition(int pos) override;
    void Breathe() override;

private:
    QProgressBar* bar_;
};

} // namespace sk::ui
