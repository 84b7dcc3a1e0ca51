// The terminal taken by its foreground: the job stopped until it has it, the modes and the first
// frame only once it does.
#include "unix/terminal_owner.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <unistd.h>

#include "seam/exit_statuses.h"
#include "seam/write_loop.h"
#include "unix/event_handlers.h"
#include "unix/escape_sequences.h"
#include "unix/host_record.h"
#include "unix/terminal_calls.h"
#include "unix/console_modes.h"
#include "unix/terminal_output.h"

bool take_the_terminal(TerminalHost* host) {
    for (;;) {
        // Unmuted before the look, so that a continue after it mutes the output again.
        unmute_terminal_output();
        if (!foreground_is_ours(host->input_fd)) {
            // As the terminal stops a job that touches it from the background; SIGTSTP where the
            // caller ignored SIGTTOU.
            if (signals_stop_job(SIGTTOU) != JobStop::continued) {
                return false;
            }
            continue;  // continued, perhaps still in the background (bg): looked at again
        }
        // The modes to put back are those the shell hands the terminal over with, the first time.
        if (!host->modes_saved) {
            if (!save_caller_modes(host->input_fd)) {
                end_terminal_lost();
            }
            host->modes_saved = true;
        }
        if (enter_raw_mode(host->input_fd) != 0) {
            if (errno == ECANCELED) {
                continue;
            }
            end_terminal_lost();
        }
        if (!write_to_terminal(host, sequence_autowrap_off, sizeof sequence_autowrap_off - 1)) {
            continue;
        }
        measure_window(host);
        return true;
    }
}

void take_the_terminal_again(TerminalHost* host) {
    if (!take_the_terminal(host)) {
        end_without_the_terminal(host);
    }
}

void act_on_notices(TerminalHost* host) {
    int stop = signals_take_stop_asked();
    bool continued = signals_take_continued();
    if (stop != 0) {
        // Handed back whole first, then the whole job stopped; one the system discards (no shell
        // is there to continue it) goes on at once.
        restore_terminal();
        signals_stop_job(stop);
        continued = true;
    }
    if (continued) {
        take_the_terminal_again(host);
    }
    if (signals_take_window_change()) {
        measure_window(host);
    }
}

void end_without_the_terminal(TerminalHost* host) {
    restore_terminal();
    terminal_host_say_why_not(host->error_fd, EBUSY);
    _exit(exit_status_no_terminal);
}

void terminal_host_say_why_not(int error_fd, int error) {
    char line[256];
    int length = std::snprintf(line, sizeof line, "orvane-appgen: needs a terminal, and /dev/tty cannot be used: %s\n",
                               error == EBUSY ? "another job has it, and this background one cannot be stopped"
                                              : std::strerror(error));
    if (length > 0) {
        write_whole(write, error_fd, line, static_cast<size_t>(length) < sizeof line ? static_cast<size_t>(length) : sizeof line - 1,
                    nullptr, nullptr);
    }
}
