// The host layer: drives a real terminal for the console (raw mode, output, keys, restore on every way out).
#pragma once

#include "console/console.h"
#include "seam/exit_statuses.h"
#include "unix/host_record.h"
#include "unix/terminal_owner.h"  // terminal_host_say_why_not, for the entry

// Takes the terminal, open for reading and writing on terminal_fd (once the program is in its
// foreground, stopping its job until then, as the terminal would): the caller's modes saved, raw
// mode, the restore in the signal handlers. False, with nothing drawn and no mode changed, when
// terminal_fd is not a terminal, when no descriptor is left for the host's own two (errno EMFILE),
// or (errno EBUSY) when the program is in the background and can never have the foreground.
bool terminal_host_open(TerminalHost* host, int terminal_fd, int error_fd);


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
