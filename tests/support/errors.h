// The message of the error a piece of code throws, for comparing with the one the user sees.
#pragma once

#include <functional>
#include <string>

#include "store/error.h"

namespace sk::test {

// Runs f; the message of the StatsError it throws, or "" when it throws none.
inline std::string ErrorOf(const std::function<void()>& f) {
    try {
        f();
    } catch (const StatsError& e) {
        return e.what();
    }
    return "";
}

} // namespace sk::test
