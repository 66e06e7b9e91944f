/*
 * Wraps an inotify descriptor on the game directory, so the recorder can sleep in poll() until a
 * file there is created, closed after writing or moved in, or until a second descriptor, such as a
 * signal descriptor, becomes readable. If setup fails, the descriptor is left invalid, and Wait
 * then sleeps on the time limit alone.
 */
#include "intake/log_watch.h"

#include <poll.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <cerrno>

namespace sk {

LogWatch::LogWatch(const std::filesystem::path& dir) {
    fd_ = UniqueFd(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC));
    if (!fd_.Valid()) return;
    // A finished log shows up as closed after writing, or as renamed into place.
    constexpr std::uint32_t kMask = IN_CLOSE_WRITE | IN_MOVED_TO | IN_CREATE;
    if (::inotify_add_watch(fd_.Get(), dir.c_str(), kMask) < 0) fd_ = UniqueFd();
}

void LogWatch::Drain() const {
    if (!fd_.Valid()) return;
    alignas(inotify_event) char buf[4096];
    // The descriptor is non-blocking, so read fails once the queue is empty and the loop ends. The
    // events are only thrown away; they serve to wake the wait.
    while (::read(fd_.Get(), buf, sizeof buf) > 0) {
    }
}

bool LogWatch::Wait(int timeoutMs, int otherFd) const {
    pollfd fds[2] = {{fd_.Get(), POLLIN, 0}, {otherFd, POLLIN, 0}};
    const int n = ::poll(fds, 2, timeoutMs);
    if (n <= 0) return false;
    if (fds[0].revents & POLLIN) Drain();
    return otherFd >= 0 && (fds[1].revents & POLLIN);
}

} // namespace sk
