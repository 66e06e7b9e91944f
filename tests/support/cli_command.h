// The command line that runs the built skirmora-stats-cli in a test's game directory.
// Only the core test program knows where the executable is (SKIRMORA_CLI).
#pragma once

#include <string>

#include "support/test_dir.h"

namespace sk::test {

inline std::string CliCommand(const TestDir& dir, const std::string& args) {
    return std::string(SKIRMORA_CLI) + " -C '" + dir.Path().string() + "' " + args;
}

} // namespace sk::test
