// The program's signal handlers, each put on by its signal's role; nothing else in the program
// puts a handler on or changes what a signal does.
#pragma once

#include <csignal>

#include "unix/signal_record.h"

// Takes every signal whose role is caught, unless the caller left it ignored (but for SIGTTIN and
// SIGTTOU). The window, stop and continue signals are blocked but in the key wait, which waits
// with signals_wait_mask(), and SIGTTIN, SIGTTOU and SIGCONT but there and in the program's own
// calls on the terminal. The first call notes the caller's mask and its stops; the terminal's
// restore, and what it does at a continue, go into the record's hooks.
void signals_take_over(void (*restore_terminal)(), void (*on_continue)());

// The caller's mask, but for SIGTTIN and SIGTTOU: the key wait's.
const sigset_t* signals_wait_mask();

// Around one of the program's own calls on the terminal: SIGTTIN and SIGTTOU let through, so that
// the terminal refuses the call from the background (the handler noting it, the call giving EINTR)
// rather than letting it through, as it does for a blocked or ignored one; and SIGCONT, so that a
// continue after a stop in the middle of the call runs its hook before the call goes on.
// Async-signal-safe.
void signals_let_job_control_through(sigset_t* before);
// Every signal blocked but those three, for the restore: no other can end the program halfway.
void signals_hold_all_but_job_control(sigset_t* before);
void signals_put_mask_back(const sigset_t* before);

// What the noting handlers saw since the last look: the window changed; the program was continued
// after a stop, SIGSTOP's too; the stop signal that asked for a stop (0: none), one the caller
// left ignored never counting.
bool signals_take_window_change();
bool signals_take_continued();
int signals_take_stop_asked();
// Whether any of those is there, none taken.
bool signals_noticed();

enum class JobStop {
    continued,  // stopped, and continued since
    discarded,  // the system discarded the stop: an orphaned job, which no shell continues
    cannot,     // the caller left every stop signal that could serve ignored
};
// Stops the whole job, as the terminal would, by the signal wanted, or by SIGTSTP where the caller
// left that one ignored; the signal at its default and alone unblocked for that moment, whatever
// the program holds elsewhere. Returns once continued, or at once when the stop cannot be made.
JobStop signals_stop_job(int wanted);

// The terminal handed over for good: the stop signals back as the caller left them.
void signals_hand_stops_back();

// From now on a reader of standard output that has gone, or a file-size limit, makes a failed
// write, not an end.
void signals_fail_writes_to_output();

// The application file's holds, for the form: from before its name until the file is in place,
// the file's hold below; one at a time.
void signals_hold_while_writing();
void signals_release_after_writing();

// While a file is written: each signal by its role's rule, held or turned into a failed write,
// and a fault handler on each fault signal that removes the published temporary.
struct HeldSignals {
    sigset_t mask_before;
    bool fault_caught[fault_signal_limit];
    struct sigaction size_limit_before;
};
void signals_hold_for_file(HeldSignals* held);
// Everything as before: a signal that waited takes effect now.
void signals_release_after_file(const HeldSignals* held);

// The temporary that a fault removes through remove_call, or none; the path is copied.
void signals_publish_disposable(const char* path, int (*remove_call)(const char* path));
void signals_clear_disposable();

// The fault signals held over the few calls that create a temporary and publish it, so that one
// sent from outside between the two cannot leave it: it takes effect once the temporary is
// published, and removes it. A fault of those calls' own ends the program at once, as the system
// does with a fault it cannot deliver.
void signals_hold_faults(sigset_t* before);
void signals_release_faults(const sigset_t* before);
