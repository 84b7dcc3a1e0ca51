// Sending a frame to the terminal in one write, and making the hand-back for what it then shows.
#pragma once

#include "console/console.h"
#include "terminal/terminal_host.h"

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

// Acts on what the signal handlers noted first, then sends what the terminal lacks of the screen;
// a frame that the terminal refused from the background is dropped, and the whole screen sent once
// the terminal is the program's again.
void send_frame(TerminalHost* host, ConsoleScreen* screen);
