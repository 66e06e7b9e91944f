/*
 * Turns operating-system error numbers and the core's few failure cases into StatsError
 * exceptions, whose message is the text the user sees. FileErrorMessage folds many errno values
 * into a handful of messages, and RaiseFileError builds its message through it.
 */
#include "store/error.h"

#include <cerrno>
#include <system_error>

namespace sk {

std::string FileErrorMessage(int err, const std::filesystem::path& path) {
    switch (err) {
    case ENOENT: {
        std::error_code ec;
        const auto parent = path.parent_path();
        // An empty parent, as for a bare file name, counts as an existing folder; a failed
        // is_directory check sets ec instead of throwing and counts as a missing folder.
        const bool folderExists = parent.empty() || std::filesystem::is_directory(parent, ec);
        return folderExists ? "File not found" : "Invalid filename";
    }
    case ENOTDIR:
    case ENAMETOOLONG:
    case EISDIR:
    case ELOOP:
    case EINVAL:
        return "Invalid filename";
    case EMFILE:
    case ENFILE:
        return "Too many open files";
    case EACCES:
    case EPERM:
    case EROFS:
    case ETXTBSY:
        return "File access denied";
    case ENOSPC:
    case EFBIG:
    case EDQUOT:
        return "Disk full";
    default:
        // Any other number is shown as the number itself.
        return "I/O error " + std::to_string(err);
    }
}

void RaiseFileError(int err, const std::filesystem::path& path) { throw StatsError(FileErrorMessage(err, path)); }
void RaiseReadBeyondEnd() { throw StatsError("Read beyond end of file"); }
void RaiseDiskFull() { throw StatsError("Disk full"); }
void RaiseInvalidInteger(std::string_view text) {
    throw StatsError("'" + std::string(text) + "' is not a valid integer value");
}
void RaiseDivisionByZero() { throw StatsError("Division by zero"); }
void RaiseIntegerOverflow() { throw StatsError("Integer overflow"); }

} // namespace sk
