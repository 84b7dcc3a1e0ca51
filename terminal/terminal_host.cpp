// The host layer over POSIX termios, pselect and signals.
#include "terminal/terminal_host.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <fcntl.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include "files/write_loop.h"
#include "terminal/escape_sequences.h"
#include "terminal/platform.h"

namespace {

// What the restore routine needs; kept where a signal handler can reach it. The flags are atomics,
// so that no store to them moves past the calls around it.
struct SavedTerminal {
    int input_fd;   // whose line discipline the program changed
    int output_fd;  // where the terminal's modes go back
    termios modes;
    std::atomic<bool> raw;            // the host's modes may be in force
    std::atomic<bool> gone;           // the terminal went away: write nothing more
    std::atomic<bool> at_line_start;  // the terminal's cursor is known to be in column 1
};
static_assert(std::atomic<bool>::is_always_lock_free && std::atomic<int>::is_always_lock_free,
              "the handlers read them");

SavedTerminal saved_terminal{-1, -1, {}, {false}, {false}, {false}};

// The restore's bytes for what the terminal shows: the default colours, the rows below the last
// one that shows anything erased in them and the cursor at the start of the first (or a new line
// at the bottom when none is below), the cursor shown, autowrap on. Of two slots, the handlers
// send the one published; the other is filled, then published by a release store, so that a
// handler never sees one half made. -1: no frame sent yet.
struct RestoreBytes {
    char bytes[64];
    int length;
};
RestoreBytes restore_bytes[2];
// The longest restore: the default colours, the cursor to a row, the erase below or a new line,
// the cursor shown, autowrap on.
constexpr std::size_t restore_longest =
    (sizeof sequence_default_rendition - 1) + cursor_position_longest +
    std::max(sizeof sequence_erase_below - 1, sizeof sequence_carriage_return + sizeof sequence_line_feed - 2) +
    (sizeof sequence_cursor_show - 1) + (sizeof sequence_autowrap_on - 1);
static_assert(restore_longest <= sizeof RestoreBytes::bytes, "every restore fits its slot");
std::atomic<int> restore_slot{-1};
// The signals the caller had blocked, which stay blocked, in the wait for a key too.
sigset_t caller_mask;
volatile sig_atomic_t window_changed = 0;
volatile sig_atomic_t resumed = 0;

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

// Idempotent and async-signal-safe: the default colours, a new line when the cursor is not at the
// start of one, the cursor shown, autowrap back on, then the line discipline. Every signal waits
// meanwhile, so that a second one cannot end the program halfway; the routine counts as done
// only once the modes are back. The screen keeps what it shows.
void restore_terminal_within(int wait_ms) {
    int saved_errno = errno;
    sigset_t every_signal;
    sigset_t before;
    sigfillset(&every_signal);
    sigprocmask(SIG_BLOCK, &every_signal, &before);
    // Out of the terminal's foreground, the terminal is the shell's: nothing of it is touched.
    pid_t foreground = tcgetpgrp(saved_terminal.input_fd);
    bool ours = foreground < 0 || foreground == getpgrp();
    if (saved_terminal.raw.load() && ours) {
        if (!saved_terminal.gone.load()) {
            int fd = saved_terminal.output_fd;
            // The program opened the terminal itself, so these file status flags are its own.
            int flags = fcntl(fd, F_GETFL);
            if (flags >= 0) {
                fcntl(fd, F_SETFL, flags | O_NONBLOCK);
            }
            int slot = restore_slot.load(std::memory_order_acquire);
            if (slot >= 0) {
                write_within(fd, restore_bytes[slot].bytes, static_cast<size_t>(restore_bytes[slot].length), wait_ms);
            } else if (saved_terminal.at_line_start.load()) {
                write_within(fd, sequence_restore, sizeof sequence_restore - 1, wait_ms);
            } else {
                write_within(fd, sequence_restore_on_new_line, sizeof sequence_restore_on_new_line - 1, wait_ms);
            }
            if (flags >= 0) {
                fcntl(fd, F_SETFL, flags);
            }
        }
        if (set_modes(saved_terminal.input_fd, &saved_terminal.modes) == 0) {
            saved_terminal.raw.store(false);
        }
    }
    sigprocmask(SIG_SETMASK, &before, nullptr);
    errno = saved_errno;
}

// A signal handler never waits on the terminal; the normal way out waits about a second.
constexpr int restore_wait_ms = 1000;

void restore_terminal_from_handler() {
    restore_terminal_within(0);
}

void restore_terminal() {
    restore_terminal_within(restore_wait_ms);
}

// For the ending and crash signals: restore, then the default action, taken here and now: the
// signal alone is unblocked and raised again, while the handler's mask still holds every other.
// The default is put back here rather than by SA_RESETHAND, which puts it back before the mask is
// in force: a second signal in that gap would end the program before the restore. Should the
// raise not end it, the program ends with the status a shell gives for that signal.
void restore_and_reraise(int signal_number) {
    restore_terminal_from_handler();
    struct sigaction action {};
    action.sa_handler = SIG_DFL;
    sigaction(signal_number, &action, nullptr);
    sigset_t only;
    sigemptyset(&only);
    sigaddset(&only, signal_number);
    sigprocmask(SIG_UNBLOCK, &only, nullptr);
    raise(signal_number);
    _exit(128 + signal_number);
}

void note_window_change(int) {
    window_changed = 1;
}

// Continued after any stop, SIGSTOP's too: the terminal may have been changed meanwhile.
void note_continued(int) {
    resumed = 1;
}

// Stopped from outside (SIGTSTP), or for reading or writing the terminal from the background
// (SIGTTIN, SIGTTOU): the terminal goes back to the shell until the program continues. When the
// kernel discards the stop (no job-control shell is there to continue it), the program runs on at
// once and takes the terminal back, as after a continue.
void stop_with_terminal_restored(int signal_number) {
    int saved_errno = errno;
    restore_terminal_from_handler();
    struct sigaction action {};
    action.sa_handler = SIG_DFL;
    sigaction(signal_number, &action, nullptr);
    sigset_t only;
    sigemptyset(&only);
    sigaddset(&only, signal_number);
    sigprocmask(SIG_UNBLOCK, &only, nullptr);
    raise(signal_number);
    action.sa_handler = stop_with_terminal_restored;
    action.sa_flags = SA_ONSTACK;
    sigfillset(&action.sa_mask);
    sigaction(signal_number, &action, nullptr);
    resumed = 1;
    errno = saved_errno;
}

// A stack of its own for the handlers, so that a crash from a stack overflow still restores.
alignas(16) char signal_stack[64 * 1024];

// A signal that the caller set to be ignored (nohup, a shell's background job) stays ignored.
void install_handler(int signal_number, void (*handler)(int), int flags) {
    struct sigaction inherited {};
    if (sigaction(signal_number, nullptr, &inherited) != 0 || inherited.sa_handler == SIG_IGN) {
        return;
    }
    struct sigaction action {};
    action.sa_handler = handler;
    action.sa_flags = flags;
    sigfillset(&action.sa_mask);  // no handler is interrupted by another
    sigaction(signal_number, &action, nullptr);
}

void install_signal_handlers() {
    sigset_t noticed;
    sigemptyset(&noticed);
    sigaddset(&noticed, SIGWINCH);
    sigaddset(&noticed, SIGTSTP);
    sigaddset(&noticed, SIGCONT);
    sigset_t before;
    sigprocmask(SIG_BLOCK, &noticed, &before);
    static bool caller_mask_known = false;  // a second open must not take the host's own blocks for the caller's
    if (!caller_mask_known) {
        caller_mask = before;
        caller_mask_known = true;
    }
    stack_t stack{};
    stack.ss_sp = signal_stack;
    stack.ss_size = sizeof signal_stack;
    sigaltstack(&stack, nullptr);
    // Every signal that would end the program, the crashes and the real-time ones included.
    for (int signal_number = 1; signal_number <= highest_signal_number(); ++signal_number) {
        if (ends_the_program(signal_number)) {
            install_handler(signal_number, restore_and_reraise, SA_ONSTACK);
        }
    }
    install_handler(SIGWINCH, note_window_change, 0);
    install_handler(SIGCONT, note_continued, 0);
    for (int stop : {SIGTSTP, SIGTTIN, SIGTTOU}) {
        install_handler(stop, stop_with_terminal_restored, SA_ONSTACK);
    }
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

[[noreturn]] void end_terminal_lost() {
    saved_terminal.gone.store(true);
    restore_terminal();
    _exit(exit_status_terminal_lost);
}

// A terminal that takes nothing for now is waited for as long as it takes.
bool wait_for_room(int fd, void*) {
    wait_writable(fd, -1);
    return true;
}

void write_all(int fd, const char* bytes, int length) {
    if (write_whole(write, fd, bytes, static_cast<size_t>(length), wait_for_room, nullptr) !=
        static_cast<size_t>(length)) {
        end_terminal_lost();
    }
}

// Marked before the change, so that a signal right after it puts the modes back; one before it
// puts back the modes still in force, which changes nothing. The mark follows what the call did.
void enter_raw_mode(TerminalHost* host) {
    termios modes = raw_modes(saved_terminal.modes);
    saved_terminal.raw.store(true);
    if (set_modes(host->input_fd, &modes) != 0) {
        saved_terminal.raw.store(false);
    }
    write_all(host->output_fd, sequence_autowrap_off, sizeof sequence_autowrap_off - 1);
}

// The restore's bytes for a screen whose last row showing anything is last_row, made in the slot
// the handlers do not send, then published. They are put together past what the output buffer
// holds, which stays as it is: a frame may be waiting there to be sent.
void publish_restore(TerminalHost* host, int last_row) {
    OutputBuffer* out = &host->out;
    int start = out->length;
    output_append_text(out, sequence_default_rendition);
    int below = last_row + 1;
    if (below <= host->view.rows) {
        append_cursor_position(out, below, 1);
        output_append_text(out, sequence_erase_below);
    } else {
        append_cursor_position(out, host->view.rows, 1);
        output_append_text(out, sequence_carriage_return);
        output_append_text(out, sequence_line_feed);
    }
    output_append_text(out, sequence_cursor_show);
    output_append_text(out, sequence_autowrap_on);
    int slot = restore_slot.load() == 0 ? 1 : 0;
    restore_bytes[slot].length = out->length - start;
    std::memcpy(restore_bytes[slot].bytes, out->bytes + start, static_cast<size_t>(restore_bytes[slot].length));
    out->length = start;
    restore_slot.store(slot, std::memory_order_release);
}

void measure_window(TerminalHost* host) {
    winsize size{};
    int rows = screen_rows;
    int columns = screen_columns;
    if (ioctl(host->output_fd, TIOCGWINSZ, &size) == 0 && size.ws_row > 0 && size.ws_col > 0) {
        rows = size.ws_row;
        columns = size.ws_col;
    }
    terminal_view_reset(&host->view, rows, columns);
    if (restore_slot.load() >= 0) {
        publish_restore(host, host->shown_last_row);  // for the rows the terminal has now
    }
}

// A resize or a resume since the last look: the whole screen is sent again.
void take_notices(TerminalHost* host) {
    if (resumed != 0) {
        resumed = 0;
        enter_raw_mode(host);
        measure_window(host);
    }
    if (window_changed != 0) {
        window_changed = 0;
        measure_window(host);
    }
}

// Waits for input, up to timeout_ms unless it is negative; false when the time ran out. The
// resize and stop signals are blocked but here (unless the caller blocked them too), so none can
// slip in between a look at their flags and the wait. A terminal that has gone reads as ready,
// and the read then ends the program.
bool wait_for_input(TerminalHost* host, ConsoleScreen* screen, int timeout_ms) {
    std::int64_t deadline = monotonic_milliseconds() + timeout_ms;
    for (;;) {
        timespec wait = wait_until(deadline, monotonic_milliseconds());
        int ready = wait_readable(host->input_fd, timeout_ms < 0 ? nullptr : &wait, &caller_mask);
        if (ready < 0) {
            if (errno != EINTR) {
                end_terminal_lost();
            }
            terminal_host_flush(host, screen);  // takes the resize or resume that interrupted
            continue;
        }
        if (ready > 0) {
            return true;
        }
        if (deadline <= monotonic_milliseconds()) {
            return false;
        }
    }
}

// Reads what the wait found; a read giving nothing or failing means the terminal is gone.
void read_input(TerminalHost* host) {
    ssize_t count;
    do {
        count = read(host->input_fd, host->input + host->input_length,
                     static_cast<size_t>(input_buffer_capacity - host->input_length));
    } while (count < 0 && errno == EINTR);
    if (count > 0) {
        host->input_length += static_cast<int>(count);
        return;
    }
    if (count < 0 && errno == EAGAIN) {
        return;
    }
    end_terminal_lost();
}

void consume_input(TerminalHost* host, int used) {
    for (int index = used; index < host->input_length; ++index) {
        host->input[index - used] = host->input[index];
    }
    host->input_length -= used;
}

// One frame in one write. While it is on its way the terminal shows some of the last frame and
// some of this one: the hand-back meanwhile keeps every row either shows; then the one for this.
void send_frame(TerminalHost* host, ConsoleScreen* screen) {
    take_notices(host);
    host->out.length = 0;
    terminal_view_render(&host->view, screen, &host->out);
    int drawn = console_last_row_showing(screen);
    publish_restore(host, std::max(host->shown_last_row, drawn));
    // Unknown while the bytes are on their way: a new line too many beats a prompt glued to the screen.
    saved_terminal.at_line_start.store(false);
    write_all(host->output_fd, host->out.bytes, host->out.length);
    saved_terminal.at_line_start.store(host->view.cursor_column == 1);
    host->shown_last_row = drawn;
    publish_restore(host, drawn);
    host->out.length = 0;
}

KeyStroke host_device_read_key(void* context, ConsoleScreen* screen) {
    return terminal_host_read_key(static_cast<TerminalHost*>(context), screen);
}

void host_device_release_for_output(void* context, ConsoleScreen* screen) {
    terminal_host_release_for_output(static_cast<TerminalHost*>(context), screen);
}

volatile sig_atomic_t continued_in_the_background = 0;

void note_continued_in_the_background(int) {
    continued_in_the_background = 1;
}

bool ignored(int signal_number) {
    struct sigaction action {};
    return sigaction(signal_number, nullptr, &action) == 0 && action.sa_handler == SIG_IGN;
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
        int stop = ignored(SIGTTOU) ? SIGTSTP : SIGTTOU;
        if (ignored(stop)) {
            return false;
        }
        struct sigaction noticing {};
        struct sigaction before {};
        noticing.sa_handler = note_continued_in_the_background;
        sigemptyset(&noticing.sa_mask);
        sigaction(SIGCONT, &noticing, &before);
        continued_in_the_background = 0;
        kill(0, stop);  // the whole job stops, as the terminal would stop it
        sigaction(SIGCONT, &before, nullptr);
        if (continued_in_the_background == 0) {
            return false;
        }
    }
}

}  // namespace

bool terminal_host_open(TerminalHost* host, int input_fd, int output_fd) {
    termios modes{};
    if (tcgetattr(input_fd, &modes) != 0) {
        return false;
    }
    if (!wait_for_the_foreground(input_fd)) {
        errno = EBUSY;
        return false;
    }
    tcgetattr(input_fd, &modes);  // as the shell left them on handing the terminal over
    host->input_fd = input_fd;
    host->output_fd = output_fd;
    host->released = false;
    host->out.length = 0;
    host->input_length = 0;
    host->decoder = KeyDecoder{};
    host->shown_last_row = 0;
    saved_terminal.input_fd = input_fd;
    saved_terminal.output_fd = output_fd;
    saved_terminal.modes = modes;
    saved_terminal.gone.store(false);
    saved_terminal.at_line_start.store(false);
    install_signal_handlers();
    std::atexit(restore_terminal);
    enter_raw_mode(host);
    measure_window(host);
    return true;
}

ConsoleDevice terminal_host_device(TerminalHost* host) {
    return ConsoleDevice{host_device_read_key, host_device_release_for_output, host};
}

void terminal_host_flush(TerminalHost* host, ConsoleScreen* screen) {
    if (!host->released) {
        send_frame(host, screen);
    }
}

KeyStroke terminal_host_read_key(TerminalHost* host, ConsoleScreen* screen) {
    for (;;) {
        if (host->input_length == 0) {
            // Only when no key is waiting: typed-ahead keys are taken before the screen catches up.
            terminal_host_flush(host, screen);
            // The rest of a string being skipped comes at once or not at all.
            bool skipping = key_decoder_skipping(&host->decoder);
            if (wait_for_input(host, screen, skipping ? key_sequence_timeout_ms : -1)) {
                read_input(host);
            } else {
                key_decoder_time_out(&host->decoder);
            }
            continue;
        }
        KeyDecodeResult result = decode_key(&host->decoder, host->input, host->input_length);
        if (result.status == KeyDecodeStatus::need_more) {
            terminal_host_flush(host, screen);
            if (wait_for_input(host, screen, key_sequence_timeout_ms)) {
                read_input(host);
                continue;
            }
            result = decode_key_at_timeout(&host->decoder, host->input, host->input_length);
        }
        consume_input(host, result.used);
        if (result.status == KeyDecodeStatus::key) {
            return result.key;
        }
    }
}

void terminal_host_release_for_output(TerminalHost* host, ConsoleScreen* screen) {
    if (host->released) {
        return;
    }
    send_frame(host, screen);
    host->released = true;
    // The lines come out under the terminal's own modes and colours, wrapping on a narrow one,
    // on the first row below what the screen shows.
    restore_terminal();
}

void terminal_host_close(TerminalHost* host, ConsoleScreen* screen) {
    terminal_host_flush(host, screen);
    restore_terminal();
}
