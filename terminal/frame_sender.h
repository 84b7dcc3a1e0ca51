// Sending a frame to the terminal in one write, and making the hand-back for what it then shows.
#pragma once

#include "console/console.h"
#include "terminal/terminal_host.h"

// Raw mode, autowrap off, and the terminal's size looked at: the whole screen is sent next.
void take_the_terminal(TerminalHost* host);

// Takes any resize or resume first, then sends what the terminal lacks of the screen; the program
// ends if the terminal has gone.
void send_frame(TerminalHost* host, ConsoleScreen* screen);
