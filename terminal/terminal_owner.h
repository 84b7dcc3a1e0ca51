// Who has the terminal, and the one place that takes it for the program: at the start, after a
// stop or a continue, and after a call on it that the terminal refused from the background.
#pragma once

enum class TerminalOwner : unsigned char {
    not_taken,    // before the program first has it
    program,      // in the foreground, in the program's modes: frames may be sent
    handed_back,  // handed back for a stop the program makes
    another_job,  // another job has the foreground; the program's job stops until it is back
    handed_over,  // to standard output, for good: nothing more is drawn
};

struct TerminalHost;

// Takes the terminal for the program: once its job has the foreground, stopping the job until
// then as the terminal would (never spinning), raw mode, autowrap off and the window measured, so
// that the whole screen is sent next. False, with nothing drawn and no mode changed, when the
// program can never have it: its job's stop was discarded (an orphaned job, which no shell can
// continue) or the caller left every stop that could serve ignored.
bool take_the_terminal(TerminalHost* host);

// The terminal taken again, after a continue or a call on it that the terminal refused from the
// background; where the program can never have it, the program ends as end_without_the_terminal.
void take_the_terminal_again(TerminalHost* host);

// What the signal handlers noted, acted on: a stop asked for hands the terminal back, stops the
// job and takes the terminal again; a continue takes it again; a window change measures the
// window. Ends the program, with status 2, where take_the_terminal would give false.
void act_on_notices(TerminalHost* host);

// The terminal is another job's for good: the line that says so, and status 2; nothing of the
// terminal touched.
[[noreturn]] void end_without_the_terminal(TerminalHost* host);
