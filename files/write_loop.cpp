// Writing bytes whole, over short writes, interruptions and a full descriptor.
#include "files/write_loop.h"

#include <cerrno>
#include <climits>
#include <poll.h>
#include <unistd.h>

size_t write_whole(WriteCall write_call, int fd, const char* bytes, size_t length, WaitForRoom wait_for_room,
                   void* context) {
    size_t done = 0;
    while (done < length) {
        ssize_t written = write_call(fd, bytes + done, length - done);
        if (written > 0) {
            done += static_cast<size_t>(written);
            continue;
        }
        if (written < 0 && errno == EINTR) {
            continue;
        }
        if (written < 0 && errno == EAGAIN && wait_for_room != nullptr && wait_for_room(fd, context)) {
            continue;
        }
        if (written == 0) {
            errno = EIO;  // a write that takes nothing would be tried for ever
        }
        return done;
    }
    return done;
}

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
