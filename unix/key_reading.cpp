// The key wait over the platform's wait, and reading and decoding what it finds.
#include <cerrno>
#include <cstdint>
#include <unistd.h>

#include "unix/event_handlers.h"
#include "unix/platform.h"
#include "unix/terminal_calls.h"
#include "unix/console_host.h"
#include "unix/console_modes.h"
#include "unix/terminal_owner.h"

namespace {

// Waits for input, up to timeout_ms unless it is negative; false when the time ran out. The
// resize, stop and continue signals are blocked but here (unless the caller blocked them too) and,
// for SIGTTIN and SIGTTOU, in the calls on the terminal, after which their notices are looked at
// before any wait; so none can slip in between a look at their notices and the wait. A terminal
// that has gone reads as ready, and the read then ends the program.
bool wait_for_input(TerminalHost* host, ConsoleScreen* screen, int timeout_ms) {
    std::int64_t deadline = monotonic_milliseconds() + timeout_ms;
    for (;;) {
        timespec wait = wait_until(deadline, monotonic_milliseconds());
        int ready = wait_readable(host->input_fd, timeout_ms < 0 ? nullptr : &wait, signals_wait_mask());
        if (ready < 0) {
            if (errno != EINTR) {
                end_terminal_lost();
            }
            terminal_host_flush(host, screen);  // acts on the notice that interrupted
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

// Reads what the wait found; a read giving nothing or failing means the terminal is gone. One the
// terminal refused from the background reads nothing until the terminal is the program's again.
void read_input(TerminalHost* host) {
    ssize_t count;
    do {
        count = read_in_foreground(host->input_fd, host->input + host->input_length,
                                   static_cast<size_t>(input_buffer_capacity - host->input_length));
    } while (count < 0 && errno == EINTR);
    if (count > 0) {
        host->input_length += static_cast<int>(count);
        return;
    }
    if (count < 0 && errno == EAGAIN) {
        return;
    }
    if (count < 0 && errno == ECANCELED) {
        take_the_terminal_again(host);
        return;
    }
    end_terminal_lost();
}

}  // namespace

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
        host->input_length = key_decoder_take_used(host->input, host->input_length, result);
        if (result.status == KeyDecodeStatus::key) {
            return result.key;
        }
    }
}
