// Running a piece of the core in a forked child, for the failures a test process cannot
// provoke in itself: a file size limit ("Disk full") and a user that permission bits
// apply to ("File access denied"; tests often run as root, which ignores them).
#pragma once

#include <sys/resource.h>

#include <functional>
#include <string>

namespace sk::test {

// What the child reported: "" when `run` returned, else the StatsError's message.
std::string InChild(const std::function<void()>& run);

// With RLIMIT_FSIZE at `maxBytes`: a write past it fails with EFBIG.
std::string WithFileSizeLimit(rlim_t maxBytes, const std::function<void()>& run);

// As an unprivileged user (nobody) when the tests run as root; as is otherwise. The
// folders it works in must be open to everybody (0777).
std::string AsUnprivilegedUser(const std::function<void()>& run);

} // namespace sk::test
