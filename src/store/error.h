// The one error type of the core. Its message is exactly what the user is shown.
#pragma once

#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>

namespace sk {

class StatsError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The file error's message for an operating-system error number. ENOENT reads as
// "File not found" when the folder of `path` exists, else as "Invalid filename".
std::string FileErrorMessage(int err, const std::filesystem::path& path = {});

[[noreturn]] void RaiseFileError(int err, const std::filesystem::path& path = {});
[[noreturn]] void RaiseReadBeyondEnd();
[[noreturn]] void RaiseDiskFull();
[[noreturn]] void RaiseInvalidInteger(std::string_view text);
[[noreturn]] void RaiseDivisionByZero();
[[noreturn]] void RaiseIntegerOverflow();

} // namespace sk
