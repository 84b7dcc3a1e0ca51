// Runs the built program under a pseudo-terminal whose output a libvterm terminal reads.
#pragma once

#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include <sys/types.h>
#include <termios.h>

#include "tests/emulated_terminal.h"
#include "tests/temporary_files.h"

struct PtySession {
    int master;
    pid_t pid;          // the process under the pseudo-terminal
    pid_t program_pid;  // the program itself: pid, or the job under it
    pid_t companion_pid;  // the job's other process, or -1
    int job_report;       // where the job's shell says, as the program ends, whether the other process was stopped
    EmulatedTerminal terminal;
    std::string output;           // every byte the program sent to the terminal
    int standard_output;          // read end of the program's standard output, or -1
    int held_output;  // read end of a standard output full and left unread, or -1
    int orphan_leave;  // for orphaned_later: the byte that has its parent leave, or -1
    std::string standard_output_text;
    std::string directory;        // the program's current directory
    bool exited;
    int status;  // wait status once exited
    termios initial_modes;  // the terminal's modes before the program started
};

struct PtyOptions {
    int rows = 25;
    int columns = 80;
    // The size the pseudo-terminal reports, when it is not the emulated terminal's (0 x 0 included).
    int reported_rows = -1;
    int reported_columns = -1;
    bool standard_output_to_pipe = false;
    // Standard output a pipe already full, which nothing reads until the test reads held_output,
    // as a pager's before it shows its first page.
    bool standard_output_held = false;
    // Standard output a pipe whose reader has gone before the program starts.
    bool standard_output_closed = false;
    const char* program = ORVANE_APPGEN_BINARY;
    const char* const* arguments = nullptr;  // argv after the program's name, ending in nullptr
    // Run as a shell runs a job: in a process group of its own in the foreground, under a parent
    // in the same session, so that stop signals stop it. The session's status is then the
    // program's exit code, or 128 plus the signal that ended it.
    bool as_job = false;
    // As a job, SIGUSR2 to the session's process (pid) has the shell take the foreground for itself
    // as another job would, no stop sent and the modes left as they are.
    // As a job started in the background (&): the shell keeps the foreground until SIGUSR1 to the
    // session's process (pid) asks it to bring the job there.
    bool background_job = false;
    // With the program in its job, a second process, as a pipeline's other command is.
    bool job_companion = false;
    // On bringing the job to the foreground, the shell first sets the terminal's erase character
    // to ^H, as a shell puts back the modes it kept for a job.
    bool modes_changed_at_hand_over = false;
    // In the background in a process group of its own whose parent has left (an orphaned job):
    // the caller must be a subreaper (prctl) to wait for it as program_pid.
    bool orphaned_background_job = false;
    // In the foreground in a process group of its own, its parent in the same session, until
    // pty_session_orphan: then the session's process takes the foreground back, as another job
    // would, with no stop sent, and the parent leaves, so that the program's group is orphaned.
    // The caller must be a subreaper, as above.
    bool orphaned_later = false;
    // What the caller leaves the program: signals set to be ignored or blocked, standard output or
    // error closed, standard output appended to a file, a file-size limit in bytes (0: none).
    std::vector<int> ignored_signals;
    std::vector<int> blocked_signals;
    bool close_standard_output = false;
    bool close_standard_error = false;
    const char* standard_output_appended_to = nullptr;  // a file, opened for appending
    unsigned long file_size_limit = 0;
    // Descriptors 3 to this one left open (on /dev/null) for the program, the limit raised to fit.
    int inherited_descriptors = 0;
    // The program started with every descriptor past 2 closed and at most this many open (0: as
    // the caller has it).
    int descriptor_limit = 0;
};


void pty_session_start(PtySession* session, const std::string& directory, PtyOptions options = {});
void pty_session_send(PtySession* session, const std::string& bytes);
// Reads output into the terminal until condition holds; a failure when timeout_ms passed first,
// saying what was awaited (what), what the terminal shows and whether the program has ended, so
// that ASSERT_TRUE on it ends the test at once with what it saw.
testing::AssertionResult pty_session_wait_for(PtySession* session, const std::function<bool()>& condition,
                                              int timeout_ms = 5000, const std::string& what = "the condition");
// Reads output until none came for quiet_ms (to let the program settle), for 5 s at the most.
void pty_session_settle(PtySession* session, int quiet_ms = 100);
// Waits for the program to end; false when it had not ended in time.
testing::AssertionResult pty_session_wait_exit(PtySession* session, int timeout_ms = 5000);
// Waits until the text stands at column, row of the terminal, or the cursor stands there.
testing::AssertionResult pty_session_wait_for_text(PtySession* session, int column, int row, const std::string& text);
testing::AssertionResult pty_session_wait_for_cursor(PtySession* session, int column, int row);
// For orphaned_later: the foreground taken from the program and its parent gone.
void pty_session_orphan(PtySession* session);
// Ends the program if it still runs and frees everything.
void pty_session_close(PtySession* session);

int pty_exit_code(const PtySession* session);  // -1 when it ended by a signal

// Whether the process is stopped (its state in /proc is T).
bool pty_process_stopped(pid_t pid);
// As the job's program ended, whether the job's other process (job_companion) had been stopped;
// the job shell ends that process then.
bool pty_job_companion_was_stopped(PtySession* session);

// How the line discipline now differs from before the program started; empty when it is back.
std::string pty_mode_differences(const PtySession* session);
