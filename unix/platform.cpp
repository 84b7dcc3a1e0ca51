// The system-specific pieces over POSIX, each under a feature test rather than a system's name.
#include "unix/platform.h"

#include <cerrno>

#include <fcntl.h>
#include <poll.h>
#include <sys/select.h>
#include <unistd.h>

std::int64_t milliseconds_of(const timespec& time) {
    return static_cast<std::int64_t>(time.tv_sec) * 1000 + time.tv_nsec / 1000000;
}

std::int64_t monotonic_milliseconds() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return milliseconds_of(now);
}

timespec wait_until(std::int64_t deadline_ms, std::int64_t now_ms) {
    std::int64_t left = deadline_ms > now_ms ? deadline_ms - now_ms : 0;
    timespec wait{};
    wait.tv_sec = static_cast<time_t>(left / 1000);
    wait.tv_nsec = static_cast<long>((left % 1000) * 1000000);
    return wait;
}

// select takes only descriptors below FD_SETSIZE; past it, poll, with ppoll for the mask where
// the build found one (ORVANE_HAVE_PPOLL).
int wait_readable(int fd, const timespec* timeout, const sigset_t* mask) {
    if (fd >= FD_SETSIZE) {
#if defined(ORVANE_HAVE_PPOLL)
        pollfd wanted{fd, POLLIN, 0};
        return ppoll(&wanted, 1, timeout, mask);
#else
        errno = EBADF;
        return -1;
#endif
    }
    fd_set readable;
    FD_ZERO(&readable);
    FD_SET(fd, &readable);
    return pselect(fd + 1, &readable, nullptr, nullptr, timeout, mask);
}

int wait_writable(int fd, int timeout_ms) {
    if (fd >= FD_SETSIZE) {
        pollfd wanted{fd, POLLOUT, 0};
        return poll(&wanted, 1, timeout_ms < 0 ? -1 : timeout_ms);
    }
    fd_set writable;
    FD_ZERO(&writable);
    FD_SET(fd, &writable);
    timespec timeout = wait_until(timeout_ms, 0);
    return pselect(fd + 1, nullptr, &writable, nullptr, timeout_ms < 0 ? nullptr : &timeout, nullptr);
}

int descriptor_for_waiting(int fd) {
    if (fd < FD_SETSIZE) {
        return fd;
    }
    int low = fcntl(fd, F_DUPFD_CLOEXEC, 3);
    if (low >= 0 && low < FD_SETSIZE) {
        close(fd);
        return low;
    }
    if (low >= 0) {
        close(low);
    }
#if defined(ORVANE_HAVE_PPOLL)
    // poll does not work on a terminal everywhere: where it does not, it says so at once.
    pollfd probe{fd, POLLIN, 0};
    if (poll(&probe, 1, 0) >= 0 && (probe.revents & POLLNVAL) == 0) {
        return fd;
    }
#endif
    errno = EMFILE;
    return -1;
}
