// The program's own calls on the terminal, each with SIGTTIN and SIGTTOU let through, so that from
// the background the terminal refuses the call (and stops the job) rather than letting it
// through as it does for a blocked or ignored one. All async-signal-safe, for the restore that
// the handlers run too.
#pragma once

#include <cstddef>
#include <sys/types.h>
#include <termios.h>

// Whether the terminal's foreground is the program's process group, or the terminal keeps none.
bool foreground_is_ours(int fd);

// As write(2) and read(2); where the call was refused or failed while the foreground is another
// job's, -1 with errno ECANCELED: the terminal is not the program's now, though it is still there.
ssize_t write_in_foreground(int fd, const void* bytes, size_t count);
ssize_t read_in_foreground(int fd, void* bytes, size_t count);

// tcsetattr(TCSANOW), again after an interruption while the foreground is the program's; -1 with
// errno set (ECANCELED as above) when the modes could not be set.
int set_modes_in_foreground(int fd, const termios* modes);

// The program's output to the terminal muted: its descriptor pointed at /dev/null, so that no
// write of the program's, one already on its way included, reaches the terminal. Every continue
// mutes it, from its handler, since a shell hands the terminal to another job and puts back modes
// without TOSTOP while the program is stopped; only a look at the foreground that comes after
// unmuting may let writes through again. Both async-signal-safe.
void mute_terminal_output();
void unmute_terminal_output();
