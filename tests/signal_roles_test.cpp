// Each signal's role against its default action in signal(7), and the caller's choices kept: an
// ignored signal stays ignored whatever its role but for the terminal's stops, which the program
// must catch to keep the terminal from letting it through in the background, and the continue,
// after which it mutes its output; and only the caught roles get a handler.
#include <gtest/gtest.h>

#include <csignal>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

#include "unix/event_handlers.h"
#include "unix/signal_roles.h"

namespace {

enum class DefaultAction { term, core, ign, stop, cont };

struct ManualRow {
    int number;
    DefaultAction action;
};

// signal(7)'s "Standard signals" table, and the BSDs' own where this system names them.
constexpr ManualRow manual_rows[] = {
    {SIGABRT, DefaultAction::core}, {SIGALRM, DefaultAction::term},  {SIGBUS, DefaultAction::core},
    {SIGCHLD, DefaultAction::ign},  {SIGCONT, DefaultAction::cont},  {SIGFPE, DefaultAction::core},
    {SIGHUP, DefaultAction::term},  {SIGILL, DefaultAction::core},   {SIGINT, DefaultAction::term},
    {SIGKILL, DefaultAction::term}, {SIGPIPE, DefaultAction::term},  {SIGPROF, DefaultAction::term},
    {SIGQUIT, DefaultAction::core}, {SIGSEGV, DefaultAction::core},  {SIGSTOP, DefaultAction::stop},
    {SIGTSTP, DefaultAction::stop}, {SIGSYS, DefaultAction::core},   {SIGTERM, DefaultAction::term},
    {SIGTRAP, DefaultAction::core}, {SIGTTIN, DefaultAction::stop},  {SIGTTOU, DefaultAction::stop},
    {SIGURG, DefaultAction::ign},   {SIGUSR1, DefaultAction::term},  {SIGUSR2, DefaultAction::term},
    {SIGVTALRM, DefaultAction::term}, {SIGXCPU, DefaultAction::core}, {SIGXFSZ, DefaultAction::core},
    {SIGWINCH, DefaultAction::ign},
#ifdef SIGPWR
    {SIGPWR, DefaultAction::term},
#endif
#ifdef SIGSTKFLT
    {SIGSTKFLT, DefaultAction::term},
#endif
#if defined(SIGPOLL) && SIGPOLL == SIGIO
    {SIGIO, DefaultAction::term},
#elif defined(SIGIO)
    {SIGIO, DefaultAction::ign},
#endif
#ifdef SIGEMT
    {SIGEMT, DefaultAction::core},
#endif
#ifdef SIGINFO
    {SIGINFO, DefaultAction::ign},
#endif
};

// The signals the program's own code raises, which no mask holds back.
constexpr int synchronous_signals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGTRAP, SIGSYS, SIGABRT};

bool ending_role(SignalRole role) {
    return role == SignalRole::ends || role == SignalRole::fault || role == SignalRole::size_limit ||
           role == SignalRole::broken_pipe;
}

TEST(SignalRoles, EachRoleFollowsTheDefaultActionInTheManual) {
    for (const ManualRow& row : manual_rows) {
        SignalRole role = signal_role(row.number);
        std::string name = strsignal(row.number);
        if (row.number == SIGKILL || row.number == SIGSTOP) {
            EXPECT_EQ(role, SignalRole::uncatchable) << name;
            continue;
        }
        switch (row.action) {
            case DefaultAction::term:
            case DefaultAction::core:
                EXPECT_TRUE(ending_role(role)) << name;
                break;
            case DefaultAction::ign:
                EXPECT_TRUE(role == SignalRole::left_alone || role == SignalRole::window_change) << name;
                break;
            case DefaultAction::stop:
                EXPECT_EQ(role, row.number == SIGTSTP ? SignalRole::stops : SignalRole::terminal_stops) << name;
                break;
            case DefaultAction::cont:
                EXPECT_EQ(role, SignalRole::continues) << name;
                break;
        }
    }
    for (int raised : synchronous_signals) {
        EXPECT_EQ(signal_role(raised), SignalRole::fault) << strsignal(raised);
        EXPECT_FALSE(role_rule(SignalRole::fault).held_while_writing);
    }
    EXPECT_EQ(signal_role(SIGXFSZ), SignalRole::size_limit);
    EXPECT_EQ(signal_role(SIGWINCH), SignalRole::window_change);
#ifdef SIGRTMAX
    EXPECT_EQ(highest_signal_number(), SIGRTMAX);
    EXPECT_EQ(signal_role(SIGRTMIN), SignalRole::ends);
    EXPECT_EQ(signal_role(SIGRTMAX), SignalRole::ends);
#endif
    EXPECT_GE(highest_signal_number(), SIGTERM);
}

// What one signal of each role looks like after the take-over (and during a file's write), with
// the caller having left it ignored or at its default; run in a child, which the take-over changes.
std::string actions_after_take_over(bool caller_ignores) {
    int results[2];
    if (pipe(results) != 0) {
        return "no pipe";
    }
    pid_t child = fork();
    if (child == 0) {
        close(results[0]);
        std::string report;
        for (int signal_number = 1; signal_number <= highest_signal_number(); ++signal_number) {
            if (signal_role(signal_number) != SignalRole::uncatchable) {
                signal(signal_number, caller_ignores ? SIG_IGN : SIG_DFL);
            }
        }
        signals_take_over(nullptr, nullptr);
        HeldSignals held{};
        for (int pass = 0; pass < 2; ++pass) {
            for (int signal_number = 1; signal_number <= highest_signal_number(); ++signal_number) {
                SignalRole role = signal_role(signal_number);
                struct sigaction action {};
                if (role == SignalRole::uncatchable || sigaction(signal_number, nullptr, &action) != 0) {
                    continue;  // the C library's own real-time signals included
                }
                bool writing = pass == 1;
                bool ignored = action.sa_handler == SIG_IGN;
                bool handled = !ignored && action.sa_handler != SIG_DFL;
                bool ignored_for_the_write = writing && role == SignalRole::size_limit;
                bool expect_ignored = (caller_ignores && !role_rule(role).caught_if_ignored) || ignored_for_the_write;
                bool expect_handled = !expect_ignored && role_rule(role).caught;
                if (ignored != expect_ignored || handled != expect_handled) {
                    report += std::string(writing ? "while writing, " : "") + strsignal(signal_number) + "; ";
                }
            }
            signals_hold_for_file(&held);
        }
        signals_release_after_file(&held);
        ssize_t written = write(results[1], report.data(), report.size());
        _exit(written == static_cast<ssize_t>(report.size()) ? 0 : 1);
    }
    close(results[1]);
    std::string report;
    char buffer[512];
    ssize_t count;
    while ((count = read(results[0], buffer, sizeof buffer)) > 0) {
        report.append(buffer, static_cast<size_t>(count));
    }
    close(results[0]);
    int status = 0;
    waitpid(child, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        report += "the child did not finish";
    }
    return report;
}

TEST(SignalRoles, TakeOverKeepsCallerIgnoredButTerminalStopsAndCatchesTheRest) {
    EXPECT_EQ(actions_after_take_over(true), "") << "not as the caller left them";
    EXPECT_EQ(actions_after_take_over(false), "") << "not as their roles say";
}

}  // namespace
