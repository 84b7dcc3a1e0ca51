// Runs the built program under ptrace on a pseudo-terminal, following a script of steps taken each
// time it starts to wait for a key; it notes the first pass over each chosen instruction from given
// moments on, and can send SIGTERM at one of them.
#pragma once

#include <csignal>
#include <cstdint>
#include <map>
#include <string>
#include <termios.h>
#include <vector>

// The program's instructions, as its disassembly gives them.
struct ProgramInstructions {
    bool position_independent;
    std::uint64_t key_wait;                // the first instruction of the wait for a key
    std::vector<std::uint64_t> addresses;  // every instruction of the functions chosen
    std::vector<std::string> functions;    // their names
    // Within them, by the name of the function called, the instruction after each call to it.
    std::map<std::string, std::vector<std::uint64_t>> after_calls;
    // Each function's instructions, by its name without namespace and parameters.
    std::map<std::string, std::vector<std::uint64_t>> by_function;
};

// The instructions of every function whose code comes from one of the source files named (paths
// ending so); false, with error set, when the disassembly cannot be had.
bool read_program_instructions(const char* program, const std::vector<std::string>& source_files,
                               ProgramInstructions* instructions, std::string* error);

// A step, taken as the program begins to wait for a key: a key typed, a resize, a stop and
// continue, keys typed at once, a signal sent, or the stack pointer set where nothing is mapped,
// so that the next push overflows the stack.
enum class StepKind { key, resize, stop_and_continue, typed_ahead, signal, stack_overflow };

struct ScriptStep {
    StepKind kind;
    char key;  // for key: one byte, so that each key is one read
    int rows;  // for resize; for signal, the signal's number
    int columns;
    const char* text = nullptr;  // for typed_ahead: every key at once, in one write
};

struct TracePlan {
    const std::vector<ScriptStep>* script;
    std::vector<std::uint64_t> watched;  // addresses whose passes are noted
    // Each watched address is watched anew once this many key waits have begun (0: from the
    // start), each time until its first pass.
    std::vector<int> watch_from;
    bool kill_at_first_pass = false;  // kill_signal at the first pass noted, before that instruction runs
    int kill_signal = SIGTERM;
    // Run as a shell's job: the program in a process group of its own in the foreground of the
    // terminal, under a shell process that keeps the terminal's first modes as its own; SIGTTOU
    // ignored for the program, as a shell's trap leaves it.
    bool as_job = false;
    bool job_ignores_ttou = false;
    // As a job started in the background (&): the shell keeps the foreground until the program has
    // stopped its job there, then brings it back (fg).
    bool started_in_background = false;
    // At the first pass noted, before that instruction runs: SIGSTOP; once the program is stopped
    // the shell takes the foreground back with its own modes, and continues the job in the
    // background; once the program has stopped again there, the shell brings it back (fg), and
    // the keys after_stop are typed at once, the rest of the run untraced.
    bool stop_at_first_pass = false;
    const char* after_stop = "";
    // For a job: at the first pass of the first watched address, before it runs, the shell takes
    // the foreground (with its modes) and leaves the job running; at the first pass of the second
    // after that, the shell gives it back (fg). A shell's race with the program, made certain.
    bool foreground_away_and_back = false;

    int rows = 25;                    // the pseudo-terminal's size at the start
    int columns = 80;
};

struct TraceResult {
    std::string error;  // empty when the run went as planned
    // For each watched address, the number of key waits begun at each of its passes noted, and
    // how many passes of any watched address were noted before each.
    std::vector<std::vector<int>> passes;
    std::vector<std::vector<long>> pass_order;
    // At each key wait begun, the bytes the program had written so far (all to the terminal until
    // it writes its file).
    std::vector<long long> written_at_wait;
    int status = 0;  // the program's wait status
    std::string output;
    // For a stop at the first pass: whether the program stopped itself in the background, what
    // reached the terminal and whether its modes changed from the shell's taking the foreground
    // until then, and whether the screen was taken again (autowrap off) once it was back.
    bool stopped_in_background = false;
    std::string written_in_background;
    bool modes_changed_in_background = false;
    bool taken_again_at_fg = false;
    // For foreground_away_and_back: whether the shell took the foreground, and gave it back.
    bool foreground_taken = false;
    bool foreground_given_back = false;
    size_t output_at_fg = 0;
    termios initial_modes{};
    termios final_modes{};
};

void trace_program(const char* program, const ProgramInstructions& instructions, const TracePlan& plan,
                   const std::string& directory, TraceResult* result);
