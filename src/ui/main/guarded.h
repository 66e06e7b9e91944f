// The boundary every handler runs behind: an error ends the handler and is reported in the
// program's error box; it never unwinds through Qt's own code.
#pragma once

#include <QWidget>
#include <exception>
#include <utility>

#include "store/error.h"
#include "ui/main/busy_scope.h"
#include "ui/main/message_boxes.h"

namespace sk::ui {

template <class F> void Guarded(QWidget* owner, F&& handler) noexcept {
    // The error box is part of the handler. A handler's own busy scope is released while the
    // error unwinds, before the box is shown; an exit requested meanwhile would end the event
    // loop then and take the box with it. This scope keeps the exit waiting until it is closed.
    const BusyScope reporting;
    try {
        std::forward<F>(handler)();
    } catch (const sk::StatsError& e) {
        MessageBoxes::error(owner, e.what());
    } catch (const std::exception& e) {
        MessageBoxes::error(owner, e.what());
    }
}

} // namespace sk::ui
