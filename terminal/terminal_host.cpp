// The host layer's entry points: taking the terminal, the console device over it, giving it back.
#include "terminal/terminal_host.h"

#include <cstdlib>

#include "terminal/frame_sender.h"
#include "terminal/terminal_modes.h"

namespace {

// Takes a terminal, lends it to the console as a device and gives it back. Opening fills in the
// host and the restore's record before it tries to take the terminal. Frames then go out until the
// owner becomes handed_over, after which flush and release do nothing. The restore can run at
// release, close and exit; once the modes are back, later runs find the raw mark clear and change
// nothing.
KeyStroke host_device_read_key(void* context, ConsoleScreen* screen) {
    return terminal_host_read_key(static_cast<TerminalHost*>(context), screen);
}

void host_device_release_for_output(void* context, ConsoleScreen* screen) {
    terminal_host_release_for_output(static_cast<TerminalHost*>(context), screen);
}

}  // namespace

bool terminal_host_open(TerminalHost* host, int input_fd, int output_fd) {
    if (!terminal_modes_take(input_fd, output_fd)) {
        return false;
    }
    host->input_fd = input_fd;
    host->output_fd = output_fd;
    host->released = false;
    host->out.length = 0;
    host->input_length = 0;
    host->decoder = KeyDecoder{};
    host->shown_last_row = 0;
    std::atexit(restore_terminal);
    take_the_terminal(host);
    return true;
}

// The device keeps a bare pointer to the host, which must outlive it.
ConsoleDevice terminal_host_device(TerminalHost* host) {
    return ConsoleDevice{host_device_read_key, host_device_release_for_output, host};
}

void terminal_host_flush(TerminalHost* host, ConsoleScreen* screen) {
    if (!host->released) {
        send_frame(host, screen);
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
