// The program's active window, as its two windows report their activations.
#include "ui/main/program_windows.h"

#include <QPointer>
#include <QWidget>

namespace sk::ui {
namespace {

// Message boxes and other programs' windows never report, so they leave this unchanged.
QPointer<QWidget> lastActive;

} // namespace

bool TakeOverActivation(QWidget* form) {
    const bool takesOver = lastActive != form;
    lastActive = form;
    return takesOver;
}

} // namespace sk::ui
