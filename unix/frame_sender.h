// Sending a frame to the terminal, the one place that acts on the signal handlers' notices first.
#pragma once

#include "console/console.h"
#include "unix/host_record.h"

// Acts on what the signal handlers noted first, then sends what the terminal lacks of the screen;
// a frame that the terminal refused from the background is dropped, and the whole screen sent once
// the terminal is the program's again.
void send_frame(TerminalHost* host, ConsoleScreen* screen);
