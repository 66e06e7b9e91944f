// Start-up of the desktop program, shared by main() and the window tests so that both
// build the windows the same way.
#pragma once

#include <memory>

#include "ui/main/tform1.h"
#include "ui/rankings/tform2.h"

namespace sk::ui {

// Application-wide look: the Fusion style, substitutes for the form's fonts, and no
// automatic quit when the last window closes (ending is RequestExit's business).
void PrepareApplication();

struct Forms {
    std::unique_ptr<TForm1> form1;
    std::unique_ptr<TForm2> form2;
};

// Form1 shown as the main window, then Form2 hidden.
Forms CreateForms();

} // namespace sk::ui
