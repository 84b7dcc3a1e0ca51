// Standard output and standard error as POSIX has them.
#include <cerrno>
#include <climits>
#include <poll.h>
#include <unistd.h>

#include "seam/host_seam.h"

namespace {

// Room reported by poll is at least PIPE_BUF bytes on a pipe, and a terminal or socket that
// reports it takes a short write without waiting; past PIPE_BUF a write could wait again.
ssize_t write_without_waiting(int fd, const void* bytes, size_t count) {
    pollfd room{fd, POLLOUT, 0};
    int ready = poll(&room, 1, 0);
    if (ready < 0) {
        return -1;
    }
    if (ready == 0 || (room.revents & POLLOUT) == 0) {
        if ((room.revents & (POLLERR | POLLHUP | POLLNVAL)) != 0) {
            return write(fd, bytes, count);  // the write itself says what is wrong
        }
        errno = EAGAIN;
        return -1;
    }
    return write(fd, bytes, count < PIPE_BUF ? count : PIPE_BUF);
}

}  // namespace

const OutputCalls* system_output_calls() {
    static constexpr OutputCalls calls{write, write_without_waiting, isatty};
    return &calls;
}
