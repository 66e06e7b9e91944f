// Ending the program while a handler pumps window events.
//
// "Exit" and the title bar's close ask the event loop to end. A long handler (the recorder
// loop, a ranking pass) handles pending events from inside its own loop, so such a request
// can arrive while it still runs. It must finish first: the window stays open and usable,
// and the program ends once the last such handler has returned. A handler that pumps events
// holds a BusyScope for as long as it runs.
#pragma once

namespace sk::ui {

class BusyScope {
public:
    BusyScope();
    ~BusyScope();
    BusyScope(const BusyScope&) = delete;
    BusyScope& operator=(const BusyScope&) = delete;

    // True while any handler holds a scope.
    static bool active();
};

// Ends the event loop when no handler is busy, else when the last busy one returns.
void RequestExit();

// True between a request made while busy and the moment it is carried out.
bool ExitPending();

} // namespace sk::ui
