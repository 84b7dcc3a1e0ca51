// The host layer: drives a real terminal for the console (raw mode, output, keys, restore on every way out).
#pragma once

#include "console/console.h"
#include "terminal/key_decoder.h"
#include "terminal/output_buffer.h"
#include "terminal/terminal_view.h"

// Exit statuses of the host layer's own.
constexpr int exit_status_no_terminal = 2;
constexpr int exit_status_terminal_lost = 3;

constexpr int input_buffer_capacity = 4096;
// A read always has room: the decoder decides before the bytes it waits on fill the buffer.
static_assert(key_longest_pending < input_buffer_capacity);

struct TerminalHost {
    int input_fd;
    int output_fd;
    bool released;  // standard output has the terminal; nothing more is drawn
    TerminalView view;
    OutputBuffer out;
    unsigned char input[input_buffer_capacity];
    int input_length;
    KeyDecoder decoder;
    int shown_last_row;  // of the frame last sent: the last row that shows anything
};

// Saves the terminal's modes, sets raw mode and puts the restore into the signal handlers. False,
// with nothing changed, when input_fd is not a terminal, or (errno EBUSY) when the program is in
// the background and cannot be stopped.
bool terminal_host_open(TerminalHost* host, int input_fd, int output_fd);

// The console device that reads keys from and shows the screen on this host.
ConsoleDevice terminal_host_device(TerminalHost* host);

// Sends what the terminal lacks of the screen, in one write.
void terminal_host_flush(TerminalHost* host, ConsoleScreen* screen);

// Shows the screen, then gives the next key; ends the program if the terminal goes away.
KeyStroke terminal_host_read_key(TerminalHost* host, ConsoleScreen* screen);

// Shows the screen and puts back the terminal's output processing for lines on standard output.
void terminal_host_release_for_output(TerminalHost* host, ConsoleScreen* screen);

// Shows the screen and puts back every mode the host changed.
void terminal_host_close(TerminalHost* host, ConsoleScreen* screen);
