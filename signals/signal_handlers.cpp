// The handlers for each role, and putting them on and taking them off by the roles' table.
#include "signals/signal_handlers.h"

#include <cerrno>
#include <cstring>
#include <signal.h>
#include <unistd.h>

#include "signals/signal_roles.h"

SignalRecord signal_record;

namespace {

using Handler = void (*)(int);

void hand_back_terminal() {
    void (*restore)() = signal_record.terminal.restore.load(std::memory_order_acquire);
    if (restore != nullptr) {
        restore();
    }
}

// The action given, taken here and now: the signal alone unblocked and raised again, while the
// handler's mask still holds every other.
void take_now(int signal_number, const struct sigaction* action) {
    sigaction(signal_number, action, nullptr);
    sigset_t only;
    sigemptyset(&only);
    sigaddset(&only, signal_number);
    sigprocmask(SIG_UNBLOCK, &only, nullptr);
    raise(signal_number);
}

// Should the raise not end the program, it ends with the status a shell gives for that signal.
[[noreturn]] void end_by(int signal_number, const struct sigaction* action) {
    take_now(signal_number, action);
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

// Puts the handler on, unless the caller left the signal ignored. No handler is interrupted by
// another; the ending ones run on a stack of their own, so that a stack overflow still hands back.
bool put_on(int signal_number, Handler handler, int flags) {
    struct sigaction found {};
    if (sigaction(signal_number, nullptr, &found) != 0 || found.sa_handler == SIG_IGN) {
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

// Stopped from outside (SIGTSTP), or for reading or writing the terminal from the background
// (SIGTTIN, SIGTTOU): the terminal goes back to the shell until the program continues. When the
// kernel discards the stop (no job-control shell is there to continue it), the program runs on at
// once and takes the terminal back, as after a continue.
void stop_with_terminal_handed_back(int signal_number) {
    int saved_errno = errno;
    hand_back_terminal();
    struct sigaction default_action {};
    default_action.sa_handler = SIG_DFL;
    take_now(signal_number, &default_action);
    put_on(signal_number, stop_with_terminal_handed_back, SA_ONSTACK);
    signal_record.terminal.resumed.store(true);
    errno = saved_errno;
}

// Continued after any stop, SIGSTOP's too: the terminal may have been changed meanwhile.
void note_continued(int) {
    signal_record.terminal.resumed.store(true);
}

void note_window_change(int) {
    signal_record.terminal.window_changed.store(true);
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
    {SignalRole::stops, stop_with_terminal_handed_back, SA_ONSTACK},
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

sigset_t caller_mask;
bool caller_mask_known = false;  // a second take-over must not take the program's own blocks for the caller's

}  // namespace

void signals_take_over(void (*restore_terminal)()) {
    sigset_t noticed;
    sigemptyset(&noticed);
    sigaddset(&noticed, SIGWINCH);
    sigaddset(&noticed, SIGTSTP);
    sigaddset(&noticed, SIGCONT);
    sigset_t before;
    sigprocmask(SIG_BLOCK, &noticed, &before);
    if (!caller_mask_known) {
        caller_mask = before;
        caller_mask_known = true;
    }
    stack_t stack{};
    stack.ss_sp = signal_stack;
    stack.ss_size = sizeof signal_stack;
    sigaltstack(&stack, nullptr);
    signal_record.terminal.restore.store(restore_terminal, std::memory_order_release);
    for (int signal_number = 1; signal_number <= highest_signal_number(); ++signal_number) {
        const RoleHandler& taken = role_handler(signal_number);
        if (taken.handler != nullptr) {
            put_on(signal_number, taken.handler, taken.flags);
        }
    }
}

const sigset_t* signals_wait_mask() {
    return &caller_mask;
}

bool signals_take_window_change() {
    return signal_record.terminal.window_changed.exchange(false);
}

bool signals_take_resumed() {
    return signal_record.terminal.resumed.exchange(false);
}

bool signals_ignored(int signal_number) {
    struct sigaction action {};
    return sigaction(signal_number, nullptr, &action) == 0 && action.sa_handler == SIG_IGN;
}

bool signals_stop_job_until_continued(int stop_signal) {
    struct sigaction noticing {};
    struct sigaction before {};
    noticing.sa_handler = note_continued;
    sigemptyset(&noticing.sa_mask);
    sigaction(SIGCONT, &noticing, &before);
    signal_record.terminal.resumed.store(false);
    kill(0, stop_signal);  // the whole job: the shell sees it stop, and may continue it
    sigaction(SIGCONT, &before, nullptr);
    return signals_take_resumed();
}

void signals_ignore_broken_pipe() {
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigaction(SIGPIPE, &ignore, nullptr);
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
