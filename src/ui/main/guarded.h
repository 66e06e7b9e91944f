// The boundary every handler runs behind: an error ends the handler and is reported in the
// program's error box; it never unwinds through Qt's own code.
#pragma once

#include <QWidget>
#include <exception>
#include <utility>

#include "store/error.h"
#include "ui/main/message_boxes.h"

namespace sk::ui {

template <class F> void Guarded(QWidget* owner, F&& handler) noexcept {
    try {
        std::forward<F>(handler)();
    } catch (const sk::StatsError& e) {
        MessageBoxes::error(owner, e.what());
    } catch (const std::exception& e) {
        MessageBoxes::error(owner, e.what());
    }
}

} // namespace sk::ui
