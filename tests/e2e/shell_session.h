// An interactive bash under a pseudo-terminal, as a user's shell with job control, whose output a
// libvterm terminal reads; the built program started from it as a job.
#pragma once

#include <functional>
#include <string>
#include <sys/types.h>

#include "tests/emulated_terminal.h"

struct ShellSession {
    int master;
    pid_t shell_pid;
    EmulatedTerminal terminal;
    std::string output;     // every byte the terminal got, the shell's and the program's
    std::string directory;  // the shell's current directory, where the program writes its file
    bool reading;           // the terminal reads what is sent to it; off, it takes nothing
};

// The shell's prompt: nothing else the shell or the program prints holds it (a job's command
// line, echoed in "Stopped" and bg's lines, holds "$$ ").
inline constexpr char shell_prompt[] = "[shell]$ ";

// bash -i with no start-up files and no line editing, so that nothing but the program sends an
// escape sequence; traps (such as "TTOU TSTP") set to be ignored first, as a script would.
void shell_start(ShellSession* session, const std::string& directory, const std::string& traps);
// Ends the program (by the pid it wrote) and the shell, by pid, and frees everything.
void shell_close(ShellSession* session);

// A command line that starts the program, writing its pid to the shell's directory first, with
// what the shell adds before (a redirection) or after (&), and what its own shell runs first
// (first, ending in "; ").
std::string shell_program_command(const ShellSession* session, const std::string& after = "",
                                  const std::string& first = "");
// The program's pid, once it has written it; -1 when it did not within the time.
pid_t shell_program_pid(ShellSession* session, int timeout_ms = 3000);

void shell_type(ShellSession* session, const std::string& text);
// Reads output into the terminal (while it reads) until condition holds; false on time out.
bool shell_wait_for(ShellSession* session, const std::function<bool()>& condition, int timeout_ms = 3000);
// Waits for text to come after the output's first from bytes.
bool shell_wait_for_output(ShellSession* session, size_t from, const std::string& text, int timeout_ms = 3000);
// Reads output until none came for quiet_ms.
void shell_settle(ShellSession* session, int quiet_ms = 50);

// The state letter of a process in /proc (R, S, T, Z...), or 0 when it is gone.
char process_state(pid_t pid);
// A number of a process's /proc stat line (4: its parent, 5: its process group), or -1.
long process_stat_field(pid_t pid, int field);
// The CPU time a process has used, in clock ticks; -1 when it is gone.
long process_cpu_ticks(pid_t pid);
// Whether the terminal's modes are a shell's: line editing and echo on.
bool shell_modes_in_force(const ShellSession* session);
