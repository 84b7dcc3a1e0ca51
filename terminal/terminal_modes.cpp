// The modes over POSIX termios, and the restore that the signal handlers run too.
#include "terminal/terminal_modes.h"

#include <cerrno>
#include <csignal>
#include <cstdint>
#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include "files/write_loop.h"
#include "signals/signal_handlers.h"
#include "signals/signal_record.h"
#include "terminal/escape_sequences.h"
#include "terminal/platform.h"
#include "terminal/terminal_host.h"

namespace {

TerminalRestoreState& saved = signal_record.terminal;

// While the deadline (its context) is ahead, waits for the terminal to take more output.
bool wait_until_deadline(int fd, void* context) {
    std::int64_t left = *static_cast<std::int64_t*>(context) - monotonic_milliseconds();
    return left > 0 && wait_writable(fd, static_cast<int>(left)) > 0;
}

// tcsetattr, again after an interruption.
int set_modes(int fd, const termios* modes) {
    int result;
    do {
        result = tcsetattr(fd, TCSANOW, modes);
    } while (result != 0 && errno == EINTR);
    return result;
}

// Writes the bytes whole, waiting for the terminal to take them for wait_ms at most; with 0, it
// writes only while the terminal takes them, so that one that reads nothing cannot keep a signal
// from ending the program.
void write_within(int fd, const char* bytes, size_t length, int wait_ms) {
    std::int64_t deadline = monotonic_milliseconds() + wait_ms;
    write_whole(write, fd, bytes, length, wait_until_deadline, &deadline);
}

// Async-signal-safe: the hand-back published for what the terminal shows, or else the default
// colours, a new line when the cursor is not at the start of one, the cursor shown and autowrap on;
// then the line discipline. Every signal waits meanwhile, so that a second one cannot end the
// program halfway; the routine counts as done only once the modes are back.
void restore_terminal_within(int wait_ms) {
    int saved_errno = errno;
    sigset_t every_signal;
    sigset_t before;
    sigfillset(&every_signal);
    sigprocmask(SIG_BLOCK, &every_signal, &before);
    if (saved.raw.load(std::memory_order_acquire)) {
        int input_fd = saved.input_fd.load();
        // Out of the terminal's foreground, the terminal is the shell's: nothing of it is touched.
        pid_t foreground = tcgetpgrp(input_fd);
        bool ours = foreground < 0 || foreground == getpgrp();
        if (ours && !saved.gone.load()) {
            int fd = saved.output_fd.load();
            // The program opened the terminal itself, so these file status flags are its own.
            int flags = fcntl(fd, F_GETFL);
            if (flags >= 0) {
                fcntl(fd, F_SETFL, flags | O_NONBLOCK);
            }
            int slot = saved.hand_back_slot.load(std::memory_order_acquire);
            if (slot >= 0) {
                write_within(fd, saved.hand_back[slot].bytes, static_cast<size_t>(saved.hand_back[slot].length),
                             wait_ms);
            } else if (saved.at_line_start.load()) {
                write_within(fd, sequence_restore, sizeof sequence_restore - 1, wait_ms);
            } else {
                write_within(fd, sequence_restore_on_new_line, sizeof sequence_restore_on_new_line - 1, wait_ms);
            }
            if (flags >= 0) {
                fcntl(fd, F_SETFL, flags);
            }
        }
        if (ours && set_modes(input_fd, &saved.modes) == 0) {
            saved.raw.store(false);
        }
    }
    sigprocmask(SIG_SETMASK, &before, nullptr);
    errno = saved_errno;
}

// The normal way out waits about a second for a terminal that takes nothing.
constexpr int restore_wait_ms = 1000;

void restore_terminal_from_handler() {
    restore_terminal_within(0);
}

// No echo, no line editing, no signals or flow control from keys, 8-bit bytes as they come.
termios raw_modes(termios modes) {
    modes.c_iflag &= ~static_cast<tcflag_t>(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON |
                                            IXOFF);
    modes.c_oflag &= ~static_cast<tcflag_t>(OPOST);
    modes.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
    modes.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB);
    modes.c_cflag |= CS8;
    modes.c_cc[VMIN] = 1;
    modes.c_cc[VTIME] = 0;
    return modes;
}

// Started in the background, the program takes the terminal only once a shell has brought it to
// the foreground: until then it changes no mode and draws nothing, but stops, as a job that
// touched the terminal would be stopped (SIGTTOU's default, or SIGTSTP where the caller ignores
// SIGTTOU). False where it cannot be stopped: both ignored, or the stop discarded because no
// shell is there to continue it.
bool wait_for_the_foreground(int fd) {
    for (;;) {
        pid_t foreground = tcgetpgrp(fd);
        if (foreground < 0 || foreground == getpgrp()) {
            return true;
        }
        int stop = signals_ignored(SIGTTOU) ? SIGTSTP : SIGTTOU;
        if (signals_ignored(stop) || !signals_stop_job_until_continued(stop)) {
            return false;
        }
    }
}

}  // namespace

bool terminal_modes_take(int input_fd, int output_fd) {
    termios modes{};
    if (tcgetattr(input_fd, &modes) != 0) {
        return false;
    }
    if (!wait_for_the_foreground(input_fd)) {
        errno = EBUSY;
        return false;
    }
    tcgetattr(input_fd, &modes);  // as the shell left them on handing the terminal over
    saved.raw.store(false);
    saved.modes = modes;
    saved.input_fd.store(input_fd);
    saved.output_fd.store(output_fd);
    saved.gone.store(false);
    saved.at_line_start.store(false);
    saved.hand_back_slot.store(-1);
    signals_take_over(restore_terminal_from_handler);
    return true;
}

// Marked before the change, so that a signal right after it puts the modes back; one before it
// puts back the modes still in force, which changes nothing. The mark follows what the call did.
// Continued in the background, the program waits for the foreground again before any change.
void enter_raw_mode(int input_fd) {
    if (!wait_for_the_foreground(input_fd)) {
        return;
    }
    termios modes = raw_modes(saved.modes);
    saved.raw.store(true, std::memory_order_release);
    if (set_modes(input_fd, &modes) != 0) {
        saved.raw.store(false);
    }
}

void restore_terminal() {
    restore_terminal_within(restore_wait_ms);
}

void end_terminal_lost() {
    saved.gone.store(true);
    restore_terminal();
    _exit(exit_status_terminal_lost);
}
