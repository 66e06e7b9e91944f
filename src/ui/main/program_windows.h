// Which of the program's two windows was active last. For either window, activation (Form1
// refreshing its list, Form2 going back to page one) means taking over from the other one:
// the program coming back to the front from another program, or one of its message boxes
// closing, hands the activation back to the window that had it, and that is no activation.
#pragma once

class QWidget;

namespace sk::ui {

// Records `form` as the program's active window. True when it takes over from the other
// window, or is the first of them to become active.
bool TakeOverActivation(QWidget* form);

} // namespace sk::ui
