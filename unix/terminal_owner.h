// The one place that takes the terminal for the program: at the start, after a stop or a
// continue, and after a call on it that the terminal refused from the background. Whether a byte
// or a mode change may go out is the terminal's own to decide, by its foreground: each call on it
// is let refuse from the background (unix/terminal_calls.h), and a refusal brings the
// program here.
//
// A stop and a continue, in the order the functions run; every step is safe whatever instruction
// a signal comes at, since the handlers only note and mute, and the main line does the rest:
//  1. SIGTSTP from outside, or SIGTTIN or SIGTTOU (the terminal's, for a call from the background)
//     runs note_stop (unix/event_handlers.cpp), which notes it unless the caller ignored it.
//     SIGTSTP is blocked but in the key wait (wait_for_input, unix/key_reading.cpp), SIGTTIN
//     and SIGTTOU but there and in the program's own calls on the terminal (terminal/
//     terminal_calls.cpp), so the notice is looked at before any wait, and only between frames.
//  2. act_on_notices, at the next frame (send_frame, unix/frame_sender.cpp) or the wait that
//     the signal woke: restore_terminal (unix/console_modes.cpp) hands the terminal back with
//     the published hand-back bytes (the caller's colours, the rows below the screen, the cursor
//     shown, autowrap on) and then the caller's modes.
//  3. signals_stop_job stops the whole job by that signal, at its default and alone unblocked for
//     that moment, so the shell sees the job stop. It returns once continued, or at once where the
//     system discarded the stop (an orphaned job), or could not make it (every stop ignored).
//  4. SIGCONT (after SIGSTOP too, which no program can catch) runs note_continued, whose hook,
//     mute_terminal_output (unix/terminal_calls.cpp), points the program's own duplicate of the
//     terminal at /dev/null at once: the shell may have given the terminal to another job, and
//     nothing of a frame already on its way may reach it.
//  5. take_the_terminal_again, then take_the_terminal: unmute_terminal_output, then the look at the
//     foreground (foreground_is_ours); while it is another job's the job stops again by SIGTTOU
//     (step 3), as the terminal would stop it. Once it is the program's: the caller's modes saved
//     the first time (save_caller_modes), enter_raw_mode, autowrap off, and measure_window
//     (unix/terminal_output.cpp), so the whole screen is sent next.
//  6. Where the job can never have the terminal (step 3's discarded or cannot), end_without_the_
//     terminal: the terminal's restore, the line that says why, status 2.
// The terminal record that the restore reads from a handler is unix/restore_record.h.
#pragma once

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

// The line on error_fd that says why there is no terminal: error is the reason's errno, EBUSY
// for a background job that cannot be stopped.
void terminal_host_say_why_not(int error_fd, int error);

// The terminal is another job's for good: the line that says so, and status 2; nothing of the
// terminal touched.
[[noreturn]] void end_without_the_terminal(TerminalHost* host);
