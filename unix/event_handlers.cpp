// The handlers for each role, and putting them on and taking them off by the roles' table.
#include "unix/event_handlers.h"

#include <cerrno>
#include <cstring>
#include <signal.h>
#include <unistd.h>

#include "unix/signal_roles.h"

SignalRecord signal_record;

namespace {

using Handler = void (*)(int);

void hand_back_terminal() {
    void (*restore)() = signal_record.restore.load(std::memory_order_acquire);
    if (restore != nullptr) {
        restore();
    }
}

// The action given, taken here and now: the signal alone unblocked and raised again, while the
// handler's mask still holds every other. Should the raise not end the program, it ends with the
// status a shell gives for that signal.
[[noreturn]] void end_by(int signal_number, const struct sigaction* action) {
    sigaction(signal_number, action, nullptr);
    sigset_t only;
    sigemptyset(&only);
    sigaddset(&only, signal_number);
    sigprocmask(SIG_UNBLOCK, &only, nullptr);
    raise(signal_number);
    _exit(128 + signal_number);
}

// The default is put back here rather than by SA_RESETHAND, which puts it back before the
// handler's mask is in force: a second signal in that gap would end the program before the
// hand-back.
void end_after_hand_back(int signal_number) {
    hand_back_terminal();
    struct sigaction default_action {};
    default_action.sa_handler = SIG_DFL;
    end_by(signal_number, &default_action);
}

// A temporary holding nothing else's only copy removed, the terminal handed back, then the action
// from before. A handler from before (a sanitizer's) takes the signal as this one returns, since
// this one's mask holds it; a fault of the code itself faults again at the same instruction.
void on_fault(int signal_number) {
    int saved_errno = errno;
    if (signal_record.file.disposable.exchange(false, std::memory_order_acquire)) {
        signal_record.file.disposable_remove.load(std::memory_order_relaxed)(signal_record.file.disposable_path);
    }
    hand_back_terminal();
    std::atomic_signal_fence(std::memory_order_acquire);
    const struct sigaction* before = &signal_record.fault_before[signal_number];
    if (before->sa_handler == SIG_DFL && (before->sa_flags & SA_SIGINFO) == 0) {
        end_by(signal_number, before);
    }
    sigaction(signal_number, before, nullptr);
    raise(signal_number);
    errno = saved_errno;
}

// Puts the handler on, unless the caller left the signal ignored and the role keeps it so. No
// handler is interrupted by another; the ending ones run on a stack of their own, so that a stack
// overflow still hands back. None restarts the call it interrupts, so that a call on the terminal
// from the background gives EINTR rather than being tried again at once.
bool put_on(int signal_number, Handler handler, int flags, bool even_if_ignored = false) {
    struct sigaction found {};
    if (sigaction(signal_number, nullptr, &found) != 0 || (found.sa_handler == SIG_IGN && !even_if_ignored)) {
        return false;
    }
    if (handler == on_fault && found.sa_handler != on_fault) {
        signal_record.fault_before[signal_number] = found;
        std::atomic_signal_fence(std::memory_order_release);
    }
    struct sigaction action {};
    action.sa_handler = handler;
    action.sa_flags = flags;
    sigfillset(&action.sa_mask);
    return sigaction(signal_number, &action, nullptr) == 0;
}

// The signals that stop a job, each with its bit in the record's stops_ignored.
constexpr int stop_signals[] = {SIGTSTP, SIGTTIN, SIGTTOU};
constexpr int stop_signal_count = sizeof stop_signals / sizeof stop_signals[0];

unsigned stop_signal_bit(int signal_number) {
    for (int index = 0; index < stop_signal_count; ++index) {
        if (stop_signals[index] == signal_number) {
            return 1U << index;
        }
    }
    return 0;
}

bool stop_ignored(int signal_number) {
    return (signal_record.stops_ignored.load() & stop_signal_bit(signal_number)) != 0;
}

// A stop asked for, by SIGTSTP from outside, or by SIGTTIN or SIGTTOU, which the terminal also
// sends for a call on it from the background: noted for the host layer, which hands the terminal
// back and stops the job. One the caller left ignored asks nothing, though it still interrupts
// that call.
void note_stop(int signal_number) {
    if (!stop_ignored(signal_number)) {
        signal_record.notices.stop_asked.store(signal_number);
    }
}

// Continued after any stop, SIGSTOP's too: the terminal may have been changed meanwhile, and may
// be another job's; the host layer's hook runs before the program goes on.
void note_continued(int) {
    void (*hook)() = signal_record.on_continue.load(std::memory_order_acquire);
    if (hook != nullptr) {
        hook();
    }
    signal_record.notices.continued.store(true);
}

void note_window_change(int) {
    signal_record.notices.window_changed.store(true);
}

struct RoleHandler {
    SignalRole role;
    Handler handler;
    int flags;
};

constexpr RoleHandler role_handlers[] = {
    {SignalRole::ends, end_after_hand_back, SA_ONSTACK},
    {SignalRole::fault, on_fault, SA_ONSTACK},
    {SignalRole::size_limit, end_after_hand_back, SA_ONSTACK},
    {SignalRole::broken_pipe, end_after_hand_back, SA_ONSTACK},
    {SignalRole::stops, note_stop, 0},
    {SignalRole::terminal_stops, note_stop, 0},
    {SignalRole::continues, note_continued, 0},
    {SignalRole::window_change, note_window_change, 0},
    {SignalRole::left_alone, nullptr, 0},
    {SignalRole::uncatchable, nullptr, 0},
};

constexpr bool handlers_follow_the_rules() {
    constexpr unsigned count = sizeof role_handlers / sizeof role_handlers[0];
    if (count != sizeof role_rules / sizeof role_rules[0]) {
        return false;
    }
    for (unsigned index = 0; index < count; ++index) {
        if (role_handlers[index].role != role_rules[index].role ||
            (role_handlers[index].handler != nullptr) != role_rules[index].caught) {
            return false;
        }
    }
    return true;
}
static_assert(handlers_follow_the_rules(), "a handler for each role that is caught, and none for the others");

const RoleHandler& role_handler(int signal_number) {
    return role_handlers[static_cast<unsigned>(signal_role(signal_number))];
}

alignas(16) char signal_stack[64 * 1024];

// The caller's, noted at the first take-over: a second must not take the program's own blocks and
// handlers for the caller's.
sigset_t caller_mask;
sigset_t wait_mask;
struct sigaction stops_before[stop_signal_count];
bool caller_known = false;

// The signals let through for the program's own calls on the terminal and its restore.
constexpr int job_control_signals[] = {SIGTTIN, SIGTTOU, SIGCONT};

sigset_t job_control() {
    sigset_t set;
    sigemptyset(&set);
    for (int signal_number : job_control_signals) {
        sigaddset(&set, signal_number);
    }
    return set;
}

// The stop signal that can act for the one wanted: it, or SIGTSTP where the caller ignored it;
// 0 where the caller ignored both.
int stop_signal_for(int wanted) {
    if (!stop_ignored(wanted)) {
        return wanted;
    }
    return stop_ignored(SIGTSTP) ? 0 : SIGTSTP;
}

// Any stop signal waiting, discarded: the stop about to be made is the one each asked for.
void discard_waiting_stops() {
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    for (int signal_number : stop_signals) {
        struct sigaction before {};
        sigaction(signal_number, &ignore, &before);
        sigaction(signal_number, &before, nullptr);
    }
}

}  // namespace

void signals_take_over(void (*restore_terminal)(), void (*on_continue)()) {
    sigset_t noticed = job_control();
    sigaddset(&noticed, SIGWINCH);
    sigaddset(&noticed, SIGTSTP);
    sigset_t before;
    sigprocmask(SIG_BLOCK, &noticed, &before);
    if (!caller_known) {
        caller_mask = before;
        wait_mask = before;
        sigdelset(&wait_mask, SIGTTIN);
        sigdelset(&wait_mask, SIGTTOU);
        unsigned ignored = 0;
        for (int index = 0; index < stop_signal_count; ++index) {
            sigaction(stop_signals[index], nullptr, &stops_before[index]);
            if (stops_before[index].sa_handler == SIG_IGN) {
                ignored |= 1U << index;
            }
        }
        signal_record.stops_ignored.store(ignored);
        caller_known = true;
    }
    stack_t stack{};
    stack.ss_sp = signal_stack;
    stack.ss_size = sizeof signal_stack;
    sigaltstack(&stack, nullptr);
    signal_record.restore.store(restore_terminal, std::memory_order_release);
    signal_record.on_continue.store(on_continue, std::memory_order_release);
    for (int signal_number = 1; signal_number <= highest_signal_number(); ++signal_number) {
        const RoleHandler& taken = role_handler(signal_number);
        if (taken.handler != nullptr) {
            put_on(signal_number, taken.handler, taken.flags, role_rule(signal_role(signal_number)).caught_if_ignored);
        }
    }
}

const sigset_t* signals_wait_mask() {
    return &wait_mask;
}

void signals_let_job_control_through(sigset_t* before) {
    sigset_t through = job_control();
    sigprocmask(SIG_UNBLOCK, &through, before);
}

void signals_hold_all_but_job_control(sigset_t* before) {
    sigset_t all_but;
    sigfillset(&all_but);
    for (int signal_number : job_control_signals) {
        sigdelset(&all_but, signal_number);
    }
    sigprocmask(SIG_SETMASK, &all_but, before);
}

void signals_put_mask_back(const sigset_t* before) {
    sigprocmask(SIG_SETMASK, before, nullptr);
}

bool signals_take_window_change() {
    return signal_record.notices.window_changed.exchange(false);
}

bool signals_take_continued() {
    return signal_record.notices.continued.exchange(false);
}

int signals_take_stop_asked() {
    return signal_record.notices.stop_asked.exchange(0);
}

bool signals_noticed() {
    const SignalNotices& notices = signal_record.notices;
    return notices.window_changed.load() || notices.continued.load() || notices.stop_asked.load() != 0;
}

// The stop at its default and alone unblocked (with SIGCONT, whose handler tells a continue from a
// stop the system discarded), so that it acts whatever the program holds and whatever the caller
// set; every other signal waits until the job is continued.
JobStop signals_stop_job(int wanted) {
    int stop = stop_signal_for(wanted);
    if (stop == 0) {
        return JobStop::cannot;
    }
    sigset_t every;
    sigfillset(&every);
    sigset_t before;
    sigprocmask(SIG_SETMASK, &every, &before);
    discard_waiting_stops();
    struct sigaction at_default {};
    at_default.sa_handler = SIG_DFL;
    struct sigaction noting {};
    noting.sa_handler = note_continued;
    sigfillset(&noting.sa_mask);
    struct sigaction stop_before {};
    struct sigaction continue_before {};
    sigaction(stop, &at_default, &stop_before);
    sigaction(SIGCONT, &noting, &continue_before);
    signal_record.notices.continued.store(false);
    sigset_t acting = every;
    sigdelset(&acting, stop);
    sigdelset(&acting, SIGCONT);
    sigprocmask(SIG_SETMASK, &acting, nullptr);
    kill(0, stop);  // the whole job: the shell sees it stop, and may continue it
    sigprocmask(SIG_SETMASK, &every, nullptr);
    sigaction(stop, &stop_before, nullptr);
    sigaction(SIGCONT, &continue_before, nullptr);
    signal_record.notices.stop_asked.store(0);
    bool continued = signal_record.notices.continued.exchange(false);
    sigprocmask(SIG_SETMASK, &before, nullptr);
    return continued ? JobStop::continued : JobStop::discarded;
}

void signals_hand_stops_back() {
    if (!caller_known) {
        return;
    }
    for (int index = 0; index < stop_signal_count; ++index) {
        sigaction(stop_signals[index], &stops_before[index], nullptr);
    }
    sigprocmask(SIG_SETMASK, &caller_mask, nullptr);
}

void signals_fail_writes_to_output() {
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigaction(SIGPIPE, &ignore, nullptr);
    sigaction(SIGXFSZ, &ignore, nullptr);
}

void signals_hold_for_file(HeldSignals* held) {
    sigset_t blocked;
    sigemptyset(&blocked);
    for (int signal_number = 1; signal_number <= highest_signal_number(); ++signal_number) {
        if (role_rule(signal_role(signal_number)).held_while_writing) {
            sigaddset(&blocked, signal_number);
        }
    }
    sigprocmask(SIG_BLOCK, &blocked, &held->mask_before);
    for (int signal_number = 1; signal_number < fault_signal_limit; ++signal_number) {
        struct sigaction found {};
        held->fault_caught[signal_number] = signal_role(signal_number) == SignalRole::fault &&
                                            sigaction(signal_number, nullptr, &found) == 0 &&
                                            found.sa_handler != on_fault &&
                                            put_on(signal_number, on_fault, SA_ONSTACK);
    }
    // Held, it would end the program once released; ignored, the write fails with EFBIG.
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigaction(SIGXFSZ, &ignore, &held->size_limit_before);
}

void signals_release_after_file(const HeldSignals* held) {
    signals_clear_disposable();
    sigaction(SIGXFSZ, &held->size_limit_before, nullptr);
    for (int signal_number = 1; signal_number < fault_signal_limit; ++signal_number) {
        if (held->fault_caught[signal_number]) {
            sigaction(signal_number, &signal_record.fault_before[signal_number], nullptr);
        }
    }
    sigprocmask(SIG_SETMASK, &held->mask_before, nullptr);
}

namespace {

HeldSignals held_while_writing{};

}  // namespace

void signals_hold_while_writing() {
    signals_hold_for_file(&held_while_writing);
}

void signals_release_after_writing() {
    signals_release_after_file(&held_while_writing);
}

void signals_publish_disposable(const char* path, int (*remove_call)(const char* path)) {
    signals_clear_disposable();
    size_t length = std::strlen(path);
    if (length >= sizeof signal_record.file.disposable_path) {
        return;
    }
    std::memcpy(signal_record.file.disposable_path, path, length + 1);
    signal_record.file.disposable_remove.store(remove_call, std::memory_order_relaxed);
    signal_record.file.disposable.store(true, std::memory_order_release);
}

void signals_clear_disposable() {
    signal_record.file.disposable.store(false);
}

void signals_hold_faults(sigset_t* before) {
    sigset_t faults;
    sigemptyset(&faults);
    for (int signal_number = 1; signal_number < fault_signal_limit; ++signal_number) {
        if (signal_role(signal_number) == SignalRole::fault) {
            sigaddset(&faults, signal_number);
        }
    }
    sigprocmask(SIG_BLOCK, &faults, before);
}

void signals_release_faults(const sigset_t* before) {
    sigprocmask(SIG_SETMASK, before, nullptr);
}
