// How a long pass reports progress and lets a window breathe, without knowing of any window.
#pragma once

#include <functional>

namespace sk {

class Progress {
public:
    virtual ~Progress() = default;
    virtual void SetMaximum(int /*max*/) {}
    virtual void SetPosition(int /*pos*/) {}
    // Called now and then during a pass: a window handles its pending events here.
    virtual void Breathe() {}
    // Runs one step that blocks for a while (flushing a big file to the disk). By default
    // it runs right here; a window runs it beside its event loop and handles its events
    // until it is done. Whatever the step throws comes out of Wait.
    virtual void Wait(const std::function<void()>& blocking) { blocking(); }
};

inline Progress& NoProgress() {
    static Progress none;
    return none;
}

} // namespace sk
