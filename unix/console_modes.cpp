// The modes over POSIX termios, and the restore that the signal handlers run too.
#include "unix/console_modes.h"

#include <cerrno>
#include <csignal>
#include <cstdint>
#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include "seam/exit_statuses.h"
#include "seam/write_loop.h"
#include "unix/event_handlers.h"
#include "unix/escape_sequences.h"
#include "unix/platform.h"
#include "unix/restore_record.h"
#include "unix/terminal_calls.h"

TerminalRestoreRecord terminal_restore_record;

namespace {

TerminalRestoreRecord& saved = terminal_restore_record;

// While the deadline (its context) is ahead, waits for the terminal to take more output.
bool wait_until_deadline(int fd, void* context) {
    std::int64_t left = *static_cast<std::int64_t*>(context) - monotonic_milliseconds();
    return left > 0 && wait_writable(fd, static_cast<int>(left)) > 0;
}

// Writes the bytes whole, waiting for the terminal to take them for wait_ms at most; with 0, it
// writes only while the terminal takes them, so that one that reads nothing cannot keep a signal
// from ending the program.
void write_within(int fd, const char* bytes, size_t length, int wait_ms) {
    std::int64_t deadline = monotonic_milliseconds() + wait_ms;
    write_whole(write_in_foreground, fd, bytes, length, wait_until_deadline, &deadline);
}

// The hand-back published for what the terminal shows, or else the default colours, a new line,
// the cursor shown and autowrap on; written once the output is unmuted and the foreground seen to
// be the program's, and again should a continue have muted it meanwhile (a stop and fg at once),
// a few times at most. False when the foreground is another job's.
bool write_hand_back(int wait_ms) {
    for (int attempt = 0; attempt < 3; ++attempt) {
        unsigned mutes = saved.mutes.load();
        unmute_terminal_output();
        if (!foreground_is_ours(saved.input_fd.load())) {
            return false;
        }
        int fd = saved.output_fd.load();
        // The program opened the terminal itself, so these file status flags are its own.
        int flags = fcntl(fd, F_GETFL);
        if (flags >= 0) {
            fcntl(fd, F_SETFL, flags | O_NONBLOCK);
        }
        int slot = saved.hand_back_slot.load(std::memory_order_acquire);
        if (slot >= 0) {
            write_within(fd, saved.hand_back[slot].bytes, static_cast<size_t>(saved.hand_back[slot].length), wait_ms);
        } else {
            write_within(fd, sequence_restore_on_new_line, sizeof sequence_restore_on_new_line - 1, wait_ms);
        }
        if (flags >= 0) {
            fcntl(fd, F_SETFL, flags);
        }
        if (saved.mutes.load() == mutes) {
            break;
        }
    }
    return true;
}

// Async-signal-safe: the hand-back, then the line discipline. Every signal but the job-control
// ones waits meanwhile, so that a second one cannot end the program halfway; those the terminal
// needs, to refuse a call from the background and to mute the output at a continue. The routine
// counts as done only once the modes are back.
void restore_terminal_within(int wait_ms) {
    int saved_errno = errno;
    sigset_t before;
    signals_hold_all_but_job_control(&before);
    if (saved.raw.load(std::memory_order_acquire)) {
        // Out of the terminal's foreground, the terminal is the shell's: nothing of it is touched.
        bool ours = saved.gone.load() ? foreground_is_ours(saved.input_fd.load()) : write_hand_back(wait_ms);
        if (ours && set_modes_in_foreground(saved.input_fd.load(), &saved.modes) == 0) {
            saved.raw.store(false);
        }
    }
    signals_put_mask_back(&before);
    errno = saved_errno;
}

// The normal way out waits about a second for a terminal that takes nothing.
constexpr int restore_wait_ms = 1000;

void restore_terminal_from_handler() {
    restore_terminal_within(0);
}

// No echo, no line editing, no signals or flow control from keys, 8-bit bytes as they come; and
// TOSTOP, so that a write from the background is refused and stops the job, as a change of the
// modes is, rather than reaching the terminal of the job that has the foreground.
termios raw_modes(termios modes) {
    modes.c_iflag &= ~static_cast<tcflag_t>(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON |
                                            IXOFF);
    modes.c_oflag &= ~static_cast<tcflag_t>(OPOST);
    modes.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
    modes.c_lflag |= TOSTOP;
    modes.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB);
    modes.c_cflag |= CS8;
    modes.c_cc[VMIN] = 1;
    modes.c_cc[VTIME] = 0;
    return modes;
}

}  // namespace

void terminal_modes_start(int input_fd, int output_fd, int null_fd) {
    saved.raw.store(false);
    saved.input_fd.store(input_fd);
    saved.output_fd.store(output_fd);
    saved.null_fd.store(null_fd);
    saved.gone.store(false);
    saved.hand_back_slot.store(-1);
    signals_take_over(restore_terminal_from_handler, mute_terminal_output);
}

// Only before raw mode is first set, while raw is clear.
bool save_caller_modes(int input_fd) {
    return tcgetattr(input_fd, &saved.modes) == 0;
}

// Marked before the change, so that a signal right after it puts the modes back; one before it
// puts back the modes still in force, which changes nothing. The mark follows what the call did:
// one that failed left the modes as they were.
int enter_raw_mode(int input_fd) {
    termios modes = raw_modes(saved.modes);
    bool raw_before = saved.raw.load();
    saved.raw.store(true, std::memory_order_release);
    if (set_modes_in_foreground(input_fd, &modes) != 0) {
        int error = errno;
        saved.raw.store(raw_before);
        errno = error;
        return -1;
    }
    return 0;
}

void restore_terminal() {
    restore_terminal_within(restore_wait_ms);
}

void end_terminal_lost() {
    saved.gone.store(true);
    restore_terminal();
    _exit(exit_status_terminal_lost);
}
