// Writing to the terminal, in pieces that end between sequences, measuring its window, and the
// hand-back for what it shows: below both the taking of the terminal and the sending of frames.
#pragma once

#include "unix/host_record.h"

// The terminal's size looked at: the whole screen is sent next, and the hand-back is made for it.
void measure_window(TerminalHost* host);

// Linux's terminal layer takes a write in pieces of this many bytes and lets signals in between
// them, so that a stop may fall after any piece: each write of the program's is at most this long,
// and ends where a control sequence or a character does, so that no stop ever leaves the shell's
// first bytes to end one.
constexpr int terminal_write_piece = 2048;

// The length of the first piece of bytes to write: all of them where they fit in one piece, else
// the most that does and ends after a whole control sequence, character or control byte.
int frame_piece_length(const char* bytes, int length);

// Writes the bytes whole to the terminal, in pieces, waiting as long as it takes for it to take them: false
// when the terminal refused them from the background (what it took of them goes for nothing); the
// program ends if the terminal has gone.
bool write_to_terminal(TerminalHost* host, const char* bytes, int length);

// The hand-back for a screen whose last row showing anything is last_row, made in the slot the
// handlers do not send, then published.
void publish_hand_back(TerminalHost* host, int last_row);
