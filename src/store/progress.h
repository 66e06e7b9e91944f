// How a long pass reports progress and lets a window breathe, without knowing of any window.
#pragma once

namespace sk {

class Progress {
public:
    virtual ~Progress() = default;
    virtual void SetMaximum(int /*max*/) {}
    virtual void SetPosition(int /*pos*/) {}
    // Called now and then during a pass: a window handles its pending events here.
    virtual void Breathe() {}
};

inline Progress& NoProgress() {
    static Progress none;
    return none;
}

} // namespace sk
