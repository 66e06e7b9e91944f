// The window's side of sk::Progress: a long pass moves ProgressBar1 and lets the windows
// handle their pending events. A handler that passes it to the core pumps events, so it
// holds a sk::ui::BusyScope while the pass runs.
#pragma once

#include "store/progress.h"

class QProgressBar;

namespace sk::ui {

// Sets the bar's range to 0 .. max. A pass over no records has a maximum of 0, which Qt
// draws as a busy bar that runs for ever; the bar must show nothing done instead.
void SetBarMaximum(QProgressBar* bar, int max);

class BarProgress : public sk::Progress {
public:
    explicit BarProgress(QProgressBar* bar) : bar_(bar) {}
    void SetMaximum(int max) override;
    void SetPosition(int pos) override;
    void Breathe() override;
    void Wait(const std::function<void()>& blocking) override;

private:
    QProgressBar* bar_;
};

} // namespace sk::ui
