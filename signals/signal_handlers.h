// The program's signal handlers, each put on by its signal's role; nothing else in the program
// puts a handler on or changes what a signal does.
#pragma once

#include <csignal>

#include "signals/signal_record.h"

// Takes every signal whose role is caught, unless the caller left it ignored. The window, stop and
// continue signals are blocked but in the key wait, which waits with signals_wait_mask(). The
// first call notes the caller's mask; the terminal's restore goes into the record's hook.
void signals_take_over(void (*restore_terminal)());

// The caller's mask, which stays in force in the key wait too.
const sigset_t* signals_wait_mask();

// Whether the window changed, or the program was continued after a stop, since the last look.
bool signals_take_window_change();
bool signals_take_resumed();

// Whether the caller left this signal ignored.
bool signals_ignored(int signal_number);

// Stops the whole job by this signal, as the terminal would stop it, and waits to be continued:
// false when the stop was discarded (an orphaned job, which no shell continues).
bool signals_stop_job_until_continued(int stop_signal);

// From now on a reader of standard output that has gone makes a failed write, not an end.
void signals_ignore_broken_pipe();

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
