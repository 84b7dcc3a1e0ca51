// Each signal's role in the program: what its handler does, and what becomes of it while a file is
// written. One table decides it for every signal; a signal the caller set to be ignored stays
// ignored, but for the two the terminal sends a background job and the continue.
#pragma once

enum class SignalRole : unsigned char {
    ends,            // its default ends the program: the terminal handed back first, then that end
    fault,           // raised by the program's own code, so never held: a temporary file removed and
                     // the terminal handed back, then the action it had before the program took it
    size_limit,      // ends as above until lines go to standard output, and while a file is
                     // written, then a failed write
    broken_pipe,     // ends as above until lines go to standard output, then a failed write
    stops,           // SIGTSTP: noted, and the host layer hands the terminal back and stops the job
    terminal_stops,  // SIGTTIN, SIGTTOU: as stops; also what the kernel sends for a call on the
                     // terminal from the background, which it then refuses. Caught even where the
                     // caller ignored it, as ignored it would let that call through
    continues,       // noted, the program's output muted until it looks at the terminal's foreground
                     // again: the terminal is taken back, its modes and size looked at again.
                     // Caught even where the caller ignored it, which changes nothing of the
                     // continue itself
    window_change,   // noted: the screen is drawn again for the new size
    left_alone,      // its default is to be ignored, and so it stays
    uncatchable,     // SIGKILL and SIGSTOP, which no handler can take
};

struct RoleRule {
    SignalRole role;
    bool caught;              // the program puts a handler of its own on it
    bool caught_if_ignored;   // ... even where the caller left it ignored
    bool held_while_writing;  // blocked while a file is written, and taking effect after
};

constexpr RoleRule role_rules[] = {
    {SignalRole::ends, true, false, true},
    {SignalRole::fault, true, false, false},
    {SignalRole::size_limit, true, false, false},
    {SignalRole::broken_pipe, true, false, true},
    {SignalRole::stops, true, false, true},
    {SignalRole::terminal_stops, true, true, true},
    {SignalRole::continues, true, true, true},
    {SignalRole::window_change, true, false, true},
    {SignalRole::left_alone, false, false, true},
    {SignalRole::uncatchable, false, false, false},
};

constexpr bool role_rules_follow_the_roles() {
    for (unsigned index = 0; index < sizeof role_rules / sizeof role_rules[0]; ++index) {
        if (static_cast<unsigned>(role_rules[index].role) != index) {
            return false;
        }
    }
    return sizeof role_rules / sizeof role_rules[0] == static_cast<unsigned>(SignalRole::uncatchable) + 1;
}
static_assert(role_rules_follow_the_roles(), "one rule for each role, in the roles' order");

// The role of any number from 1 to highest_signal_number(); one this system does not name (the
// real-time signals among them) ends the program, as their default does.
SignalRole signal_role(int signal_number);
const RoleRule& role_rule(SignalRole role);

// The highest signal number to look at: the last real-time one where the system has them.
int highest_signal_number();
