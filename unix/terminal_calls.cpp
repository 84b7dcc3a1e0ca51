// The calls on the terminal over POSIX, with the job-control signals let through for each.
#include "unix/terminal_calls.h"

#include <cerrno>
#include <unistd.h>

#include "unix/event_handlers.h"
#include "unix/restore_record.h"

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
    signals_let_job_control_through(&before);
    ssize_t written = write(fd, bytes, count);
    int error = errno;
    signals_put_mask_back(&before);
    errno = written < 0 ? refused_unless_ours(fd, error) : error;
    return written;
}

ssize_t read_in_foreground(int fd, void* bytes, size_t count) {
    sigset_t before;
    signals_let_job_control_through(&before);
    ssize_t got = read(fd, bytes, count);
    int error = errno;
    signals_put_mask_back(&before);
    errno = got < 0 ? refused_unless_ours(fd, error) : error;
    return got;
}

int set_modes_in_foreground(int fd, const termios* modes) {
    for (;;) {
        sigset_t before;
        signals_let_job_control_through(&before);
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

// The descriptor's number stays, so that a write about to be made, its number already loaded,
// goes where the number points at the moment of the call.
void mute_terminal_output() {
    int saved_errno = errno;
    int null_fd = terminal_restore_record.null_fd.load();
    int output_fd = terminal_restore_record.output_fd.load();
    if (null_fd >= 0 && output_fd >= 0) {
        dup2(null_fd, output_fd);
    }
    terminal_restore_record.mutes.fetch_add(1);
    errno = saved_errno;
}

void unmute_terminal_output() {
    int saved_errno = errno;
    int input_fd = terminal_restore_record.input_fd.load();
    int output_fd = terminal_restore_record.output_fd.load();
    if (input_fd >= 0 && output_fd >= 0) {
        dup2(input_fd, output_fd);
    }
    errno = saved_errno;
}
