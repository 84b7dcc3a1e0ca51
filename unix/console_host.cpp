// The host layer's entry points: taking the terminal, the console device over it, giving it back.
#include "unix/console_host.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include "seam/write_loop.h"
#include "unix/event_handlers.h"
#include "unix/frame_sender.h"
#include "unix/terminal_owner.h"
#include "unix/console_modes.h"

namespace {

KeyStroke host_device_read_key(void* context, ConsoleScreen* screen) {
    return terminal_host_read_key(static_cast<TerminalHost*>(context), screen);
}

void host_device_release_for_output(void* context, ConsoleScreen* screen) {
    terminal_host_release_for_output(static_cast<TerminalHost*>(context), screen);
}

}  // namespace

bool terminal_host_open(TerminalHost* host, int terminal_fd, int error_fd) {
    termios modes{};
    if (tcgetattr(terminal_fd, &modes) != 0) {
        return false;
    }
    int output_fd = fcntl(terminal_fd, F_DUPFD_CLOEXEC, 3);
    int null_fd = open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (output_fd < 0 || null_fd < 0) {
        close(output_fd);
        close(null_fd);
        errno = EMFILE;
        return false;
    }
    host->input_fd = terminal_fd;
    host->output_fd = output_fd;
    host->error_fd = error_fd;
    host->handed_over = false;
    host->modes_saved = false;
    host->out.length = 0;
    host->input_length = 0;
    host->decoder = KeyDecoder{};
    host->shown_last_row = 0;
    terminal_modes_start(terminal_fd, output_fd, null_fd);
    std::atexit(restore_terminal);
    if (!take_the_terminal(host)) {
        errno = EBUSY;
        return false;
    }
    return true;
}

ConsoleDevice terminal_host_device(TerminalHost* host) {
    return ConsoleDevice{host_device_read_key, host_device_release_for_output, host};
}

void terminal_host_flush(TerminalHost* host, ConsoleScreen* screen) {
    if (!host->handed_over) {
        send_frame(host, screen);
    }
}

void terminal_host_release_for_output(TerminalHost* host, ConsoleScreen* screen) {
    if (host->handed_over) {
        return;
    }
    send_frame(host, screen);
    host->handed_over = true;
    // The lines come out under the terminal's own modes and colours, wrapping on a narrow one,
    // on the first row below what the screen shows; a stop from now on is the caller's to make.
    restore_terminal();
    signals_hand_stops_back();
}

void terminal_host_close(TerminalHost* host, ConsoleScreen* screen) {
    terminal_host_flush(host, screen);
    restore_terminal();
}
