// Sending a frame to the terminal in one write, and making the hand-back for what it then shows.
#pragma once

#include "console/console.h"
#include "terminal/terminal_host.h"

// The terminal's size looked at: the whole screen is sent next, and the hand-back is made for it.
void measure_window(TerminalHost* host);

// Writes the bytes whole to the terminal, waiting as long as it takes for it to take them: false
// when the terminal refused them from the background (what it took of them goes for nothing); the
// program ends if the terminal has gone.
bool write_to_terminal(TerminalHost* host, const char* bytes, int length);

// Acts on what the signal handlers noted first, then sends what the terminal lacks of the screen;
// a frame that the terminal refused from the background is dropped, and the whole screen sent once
// the terminal is the program's again.
void send_frame(TerminalHost* host, ConsoleScreen* screen);
