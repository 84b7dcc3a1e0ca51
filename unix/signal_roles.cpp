// The table of each signal's role, after the default actions signal(7) and POSIX give them; the
// signals only some systems have are there where the system names them.
#include "unix/signal_roles.h"

#include <csignal>

#include "unix/signal_record.h"

namespace {

struct SignalRule {
    int number;
    SignalRole role;
};

constexpr SignalRule signal_rules[] = {
    {SIGHUP, SignalRole::ends},
    {SIGINT, SignalRole::ends},
    {SIGQUIT, SignalRole::ends},
    {SIGILL, SignalRole::fault},
    {SIGTRAP, SignalRole::fault},
    {SIGABRT, SignalRole::fault},  // abort() unblocks it, so it cannot be held
    {SIGBUS, SignalRole::fault},
    {SIGFPE, SignalRole::fault},
    {SIGKILL, SignalRole::uncatchable},
    {SIGUSR1, SignalRole::ends},
    {SIGSEGV, SignalRole::fault},
    {SIGUSR2, SignalRole::ends},
    {SIGPIPE, SignalRole::broken_pipe},
    {SIGALRM, SignalRole::ends},
    {SIGTERM, SignalRole::ends},
    {SIGCHLD, SignalRole::left_alone},
    {SIGCONT, SignalRole::continues},
    {SIGSTOP, SignalRole::uncatchable},
    {SIGTSTP, SignalRole::stops},
    {SIGTTIN, SignalRole::terminal_stops},
    {SIGTTOU, SignalRole::terminal_stops},
    {SIGURG, SignalRole::left_alone},
    {SIGXCPU, SignalRole::ends},
    {SIGXFSZ, SignalRole::size_limit},
    {SIGVTALRM, SignalRole::ends},
    {SIGPROF, SignalRole::ends},
    {SIGWINCH, SignalRole::window_change},
    {SIGSYS, SignalRole::fault},
#if defined(SIGPOLL) && SIGPOLL == SIGIO
    {SIGIO, SignalRole::ends},  // the XSI SIGPOLL, which ends the program
#elif defined(SIGIO)
    {SIGIO, SignalRole::left_alone},  // the BSD SIGIO, ignored by default
#endif
#ifdef SIGEMT
    {SIGEMT, SignalRole::fault},
#endif
#ifdef SIGINFO
    {SIGINFO, SignalRole::left_alone},
#endif
#ifdef SIGTHR
    {SIGTHR, SignalRole::left_alone},
#endif
#ifdef SIGLIBRT
    {SIGLIBRT, SignalRole::left_alone},
#endif
};

constexpr bool faults_below(int limit) {
    for (const SignalRule& rule : signal_rules) {
        if (rule.role == SignalRole::fault && (rule.number <= 0 || rule.number >= limit)) {
            return false;
        }
    }
    return true;
}
static_assert(faults_below(fault_signal_limit), "the record keeps an action for each fault signal");

}  // namespace

SignalRole signal_role(int signal_number) {
    for (const SignalRule& rule : signal_rules) {
        if (rule.number == signal_number) {
            return rule.role;
        }
    }
    return SignalRole::ends;
}

const RoleRule& role_rule(SignalRole role) {
    return role_rules[static_cast<unsigned>(role)];
}

int highest_signal_number() {
#ifdef SIGRTMAX
    return SIGRTMAX;
#else
    return NSIG - 1;
#endif
}
