// Commands that work on a stats file while they let the windows handle events ("View Player
// Rankings", "Save"). The recorder must not start in their middle: a poll would merge into
// the file they are reading or about to replace. Such a command holds a LongCommandScope for
// as long as it runs; CheckBox1Click refuses to start while one is held.
#pragma once

namespace sk::ui {

namespace detail {
inline int& longCommandDepth() {
    static int depth = 0;
    return depth;
}
} // namespace detail

class LongCommandScope {
public:
    LongCommandScope() { ++detail::longCommandDepth(); }
    ~LongCommandScope() { --detail::longCommandDepth(); }
    LongCommandScope(const LongCommandScope&) = delete;
    LongCommandScope& operator=(const LongCommandScope&) = delete;
};

inline bool LongCommandRunning() {
    return detail::longCommandDepth() > 0;
}

} // namespace sk::ui
