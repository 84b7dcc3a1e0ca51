// Writing bytes whole, over short writes, interruptions and a full descriptor.
#include "seam/write_loop.h"

#include <cerrno>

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
