// The system-specific pieces over POSIX, each under a feature test rather than a system's name.
#include "terminal/platform.h"

#include <cerrno>

#include <sys/select.h>
#include <unistd.h>

namespace {

// The signals whose default action is not to end the program: ignored (SIGCHLD, SIGURG, SIGWINCH,
// and on the BSDs and macOS SIGINFO, SIGTHR, SIGLIBRT), stopping (SIGSTOP, SIGTSTP, SIGTTIN,
// SIGTTOU) or continuing (SIGCONT).
constexpr int non_ending_signals[] = {
    SIGCHLD, SIGURG, SIGWINCH, SIGSTOP, SIGTSTP, SIGTTIN, SIGTTOU, SIGCONT,
#ifdef SIGINFO
    SIGINFO,
#endif
#ifdef SIGTHR
    SIGTHR,
#endif
#ifdef SIGLIBRT
    SIGLIBRT,
#endif
};

}  // namespace

int highest_signal_number() {
#ifdef SIGRTMAX
    return SIGRTMAX;
#else
    return NSIG - 1;
#endif
}

bool ends_the_program(int signal_number) {
    for (int known : non_ending_signals) {
        if (known == signal_number) {
            return false;
        }
    }
    return signal_number != SIGKILL;
}

std::int64_t milliseconds_of(const timespec& time) {
    return static_cast<std::int64_t>(time.tv_sec) * 1000 + time.tv_nsec / 1000000;
}

std::int64_t monotonic_milliseconds() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return milliseconds_of(now);
}

timespec wait_until(std::int64_t deadline_ms, std::int64_t now_ms) {
    std::int64_t left = deadline_ms > now_ms ? deadline_ms - now_ms : 0;
    timespec wait{};
    wait.tv_sec = static_cast<time_t>(left / 1000);
    wait.tv_nsec = static_cast<long>((left % 1000) * 1000000);
    return wait;
}

int wait_readable(int fd, const timespec* timeout, const sigset_t* mask) {
    fd_set readable;
    FD_ZERO(&readable);
    FD_SET(fd, &readable);
    return pselect(fd + 1, &readable, nullptr, nullptr, timeout, mask);
}

int wait_writable(int fd, int timeout_ms) {
    fd_set writable;
    FD_ZERO(&writable);
    FD_SET(fd, &writable);
    timespec timeout = wait_until(timeout_ms, 0);
    return pselect(fd + 1, nullptr, &writable, nullptr, timeout_ms < 0 ? nullptr : &timeout, nullptr);
}
