// Busy handlers and the exit request that waits for them.
#include "ui/main/busy_scope.h"

#include <QCoreApplication>

namespace sk::ui {
namespace {

int busyCount = 0;
bool exitRequested = false;

// exit() rather than quit(): quit() in Qt 6 first tries to close every window, which would
// come back to the main window's close handler; exit() just ends the loop once control
// returns to it.
void endEventLoop() {
    QCoreApplication::exit(0);
}

} // namespace

BusyScope::BusyScope() {
    ++busyCount;
}

BusyScope::~BusyScope() {
    if (--busyCount == 0 && exitRequested) {
        exitRequested = false;
        endEventLoop();
    }
}

bool BusyScope::active() {
    return busyCount > 0;
}

void RequestExit() {
    if (busyCount > 0) {
        exitRequested = true;
        return;
    }
    endEventLoop();
}

bool ExitPending() {
    return exitRequested;
}

} // namespace sk::ui
