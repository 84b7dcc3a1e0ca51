// The calls on the terminal over POSIX, with the job-control signals let through for each.
#include "terminal/terminal_calls.h"

#include <cerrno>
#include <unistd.h>

#include "signals/signal_handlers.h"

namespace {

// A call that failed while another job has the foreground was the terminal refusing the program
// (EINTR, its SIGTTIN or SIGTTOU noted; EIO, for an orphaned job), not the terminal failing.
int refused_unless_ours(int fd, int error) {
    return (error == EINTR || error == EIO) && !foreground_is_ours(fd) ? ECANCELED : error;
}

}  // namespace

bool foreground_is_ours(int fd) {
    int saved_errno = errno;
    pid_t foreground = tcgetpgrp(fd);
    errno = saved_errno;
    return foreground < 0 || foreground == getpgrp();
}

ssize_t write_in_foreground(int fd, const void* bytes, size_t count) {
    sigset_t before;
    signals_let_terminal_stops_through(&before);
    ssize_t written = write(fd, bytes, count);
    int error = errno;
    signals_put_mask_back(&before);
    errno = written < 0 ? refused_unless_ours(fd, error) : error;
    return written;
}

ssize_t read_in_foreground(int fd, void* bytes, size_t count) {
    sigset_t before;
    signals_let_terminal_stops_through(&before);
    ssize_t got = read(fd, bytes, count);
    int error = errno;
    signals_put_mask_back(&before);
    errno = got < 0 ? refused_unless_ours(fd, error) : error;
    return got;
}

int set_modes_in_foreground(int fd, const termios* modes) {
    for (;;) {
        sigset_t before;
        signals_let_terminal_stops_through(&before);
        int result = tcsetattr(fd, TCSANOW, modes);
        int error = errno;
        signals_put_mask_back(&before);
        if (result == 0) {
            return 0;
        }
        error = refused_unless_ours(fd, error);
        if (error != EINTR) {
            errno = error;
            return -1;
        }
    }
}
