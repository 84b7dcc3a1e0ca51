// The terminal's modes: the caller's saved, raw mode set, and everything put back on every way out.
#pragma once

// Once the program is in the terminal's foreground (stopping its job until then, as the terminal
// would), saves the caller's modes and puts the restore into every ending handler. False, with
// nothing changed, when input_fd is not a terminal, or (errno EBUSY) when the program is in the
// background and cannot be stopped.
bool terminal_modes_take(int input_fd, int output_fd);

// Raw mode on input_fd, from the saved modes, once the program is in the terminal's foreground.
void enter_raw_mode(int input_fd);

// Hands the terminal back: the hand-back published (or the fixed restore), then the caller's modes;
// idempotent. Waits about a second for a terminal that takes nothing; the signal handlers' own
// restore, put into them here, waits not at all.
void restore_terminal();

// The terminal went away: nothing more is written to it, its modes are put back, the program ends.
[[noreturn]] void end_terminal_lost();
