// Progress for long passes over many records: the position may be set per record, but a
// window only gets to breathe (and its bar to move) about every 20 ms, so a pass over
// 100,000 records is not slowed down by its own progress reports.
#pragma once

#include <chrono>
#include <cstddef>

#include "store/progress.h"

namespace sk {

class ThrottledProgress {
public:
    explicit ThrottledProgress(Progress& progress) : progress_(progress), last_(Clock::now()) {}

    // `pos` is what the bar would show after this record. Looking at the clock costs
    // little, but not nothing, so it is done once every few records.
    void Step(int pos) {
        pos_ = pos;
        if (++sinceCheck_ < kCheckEvery) return;
        sinceCheck_ = 0;
        const auto now = Clock::now();
        if (now - last_ < kInterval) return;
        progress_.SetPosition(pos);
        progress_.Breathe();
        last_ = Clock::now();
    }

    // A step that moves no bar (working out an order, writing a page): the window still
    // breathes about every 20 ms.
    void Tick() {
        if (++sinceCheck_ < kCheckEvery) return;
        sinceCheck_ = 0;
        const auto now = Clock::now();
        if (now - last_ < kInterval) return;
        progress_.Breathe();
        last_ = Clock::now();
    }

    // The bar ends at the last position a record gave it; without records it is left alone.
    void Finish() {
        if (pos_ >= 0) progress_.SetPosition(pos_);
    }

private:
    using Clock = std::chrono::steady_clock;
    static constexpr std::chrono::milliseconds kInterval{20};
    static constexpr int kCheckEvery = 64;

    Progress& progress_;
    Clock::time_point last_;
    int sinceCheck_ = 0;
    int pos_ = -1;
};

} // namespace sk
