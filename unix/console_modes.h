// The terminal's modes: the caller's saved, raw mode set, and everything put back on every way out.
#pragma once

// Notes the terminal for the restore (input_fd the terminal itself, output_fd the duplicate the
// program writes through, null_fd one on /dev/null), and takes the signals over with the restore
// that their handlers run and the muting of the output at a continue, put into them here.
void terminal_modes_start(int input_fd, int output_fd, int null_fd);

// The modes the shell handed the terminal over with, noted as the ones to put back; false when
// they cannot be read.
bool save_caller_modes(int input_fd);

// Raw mode on input_fd, from the saved modes: 0, or -1 with errno set (ECANCELED: another job has
// the foreground).
int enter_raw_mode(int input_fd);

// Hands the terminal back: the hand-back published (or, before any frame, a fixed restore), then
// the caller's modes; idempotent, and nothing touched while another job has the foreground. Waits
// about a second for a terminal that takes nothing; the signal handlers' own restore waits not at
// all.
void restore_terminal();

// The terminal went away: nothing more is written to it, its modes are put back, the program ends.
[[noreturn]] void end_terminal_lost();
