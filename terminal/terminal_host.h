// The host layer: drives a real terminal for the console (raw mode, output, keys, restore on every way out).
#pragma once

#include "console/console.h"
#include "console/exit_statuses.h"
#include "terminal/key_decoder.h"
#include "terminal/output_buffer.h"
#include "terminal/terminal_owner.h"
#include "terminal/terminal_view.h"

constexpr int input_buffer_capacity = 4096;
// A read always has room: the decoder decides before the bytes it waits on fill the buffer.
static_assert(key_longest_pending < input_buffer_capacity);

struct TerminalHost {
    int input_fd;   // the terminal
    int output_fd;  // the host's own duplicate of it, which it writes through and mutes at a continue
    int error_fd;  // where the line goes that says why the program ends without a terminal
    TerminalOwner owner;
    bool modes_saved;  // the caller's modes, to put back, are noted
    TerminalView view;
    OutputBuffer out;
    unsigned char input[input_buffer_capacity];
    int input_length;
    KeyDecoder decoder;
    int shown_last_row;  // of the frame last sent: the last row that shows anything
};

// Takes the terminal, open for reading and writing on terminal_fd (once the program is in its
// foreground, stopping its job until then, as the terminal would): the caller's modes saved, raw
// mode, the restore in the signal handlers. False, with nothing drawn and no mode changed, when
// terminal_fd is not a terminal, when no descriptor is left for the host's own two (errno EMFILE),
// or (errno EBUSY) when the program is in the background and can never have the foreground.
bool terminal_host_open(TerminalHost* host, int terminal_fd, int error_fd);

// The line on error_fd that says why there is no terminal: error is the reason's errno, EBUSY
// for a background job that cannot be stopped.
void terminal_host_say_why_not(int error_fd, int error);

// The console device that reads keys from and shows the screen on this host.
ConsoleDevice terminal_host_device(TerminalHost* host);

// Sends what the terminal lacks of the screen, in one write.
void terminal_host_flush(TerminalHost* host, ConsoleScreen* screen);

// Shows the screen, then gives the next key; ends the program if the terminal goes away.
KeyStroke terminal_host_read_key(TerminalHost* host, ConsoleScreen* screen);

// Shows the screen, then hands the terminal over for good for lines on standard output: its
// modes, and the stop signals as the caller left them.
void terminal_host_release_for_output(TerminalHost* host, ConsoleScreen* screen);

// Shows the screen and puts back every mode the host changed.
void terminal_host_close(TerminalHost* host, ConsoleScreen* screen);
