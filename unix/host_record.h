// The host's record of the terminal it drives: what the host's parts (taking the terminal,
// writing and measuring it, sending frames, reading keys) share, below the host's entry points.
#pragma once

#include "console/console.h"
#include "unix/key_decoder.h"
#include "unix/output_buffer.h"
#include "unix/terminal_view.h"

constexpr int input_buffer_capacity = 4096;
// A read always has room: the decoder decides before the bytes it waits on fill the buffer.
static_assert(key_longest_pending < input_buffer_capacity);

struct TerminalHost {
    int input_fd;   // the terminal
    int output_fd;  // the host's own duplicate of it, which it writes through and mutes at a continue
    int error_fd;  // where the line goes that says why the program ends without a terminal
    bool handed_over;  // to standard output, for good: nothing more is drawn
    bool modes_saved;  // the caller's modes, to put back, are noted
    TerminalView view;
    OutputBuffer out;
    unsigned char input[input_buffer_capacity];
    int input_length;
    KeyDecoder decoder;
    int shown_last_row;  // of the frame last sent: the last row that shows anything
};
