// The main-window controls that "View Player Rankings" and "Save" hold disabled while their
// ranking pass runs. Only for the main window's own source files (it needs the form's
// generated header).
#pragma once

#include <vector>

#include "ui_tform1.h"

namespace sk::ui {

// The eight the user knows from the window's behaviour, in their order; then those whose
// handlers would share the pass's files: the recorder would merge into the stats file
// being ranked, the pruning commands would rewrite it under the pass.
inline std::vector<QWidget*> RankingPassControls(const Ui::TForm1& ui) {
    return {ui.ComboBox1, ui.ComboBox2, ui.Button1, ui.Button5, ui.Button3, ui.Button4, ui.Button6,
            ui.Edit1,     ui.CheckBox1, ui.Button7, ui.Button8, ui.Edit3,   ui.Edit4};
}

} // namespace sk::ui
