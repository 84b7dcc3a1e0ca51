// The pseudo-terminal harness of the end-to-end tests.
#include "tests/e2e/pty_session.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <ftw.h>
#include <vector>
#include <fstream>
#include <sstream>
#include <poll.h>
#include <dirent.h>
#include <pty.h>
#include <utmp.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <gtest/gtest.h>

#include "tests/deadlines.h"

namespace {

// Steady clock, so a change of the wall clock cannot stretch or cut a deadline. The value only has
// meaning as a difference from another call.
std::int64_t milliseconds_now() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// Reaps without blocking. A child can be waited for only once, so the flag keeps later calls away
// from a pid that is already gone and preserves the wait status for pty_exit_code.
void check_exit(PtySession* session) {
    if (session->exited) {
        return;
    }
    int status = 0;
    if (waitpid(session->pid, &status, WNOHANG) == session->pid) {
        session->exited = true;
        session->status = status;
    }
}

// Reads what is there within wait_ms; false when nothing came.
bool pump(PtySession* session, int wait_ms) {
    pollfd fds[2] = {{session->master, POLLIN, 0}, {session->standard_output, POLLIN, 0}};
    // The pipe takes part only while it is open; without it the terminal is polled alone.
    int count = session->standard_output >= 0 ? 2 : 1;
    if (poll(fds, static_cast<nfds_t>(count), wait_ms) <= 0) {
        return false;
    }
    bool got = false;
    char buffer[8192];
    if ((fds[0].revents & POLLIN) != 0) {
        ssize_t length = read(session->master, buffer, sizeof buffer);
        if (length > 0) {
            session->output.append(buffer, static_cast<size_t>(length));
            // The same bytes go to the raw log and to the emulator, so the screen that the wait
            // functions look at always matches what was read so far.
            emulated_terminal_feed(&session->terminal, buffer, static_cast<size_t>(length));
            got = true;
        }
    }
    // When the last writer closes the pipe, poll may report POLLHUP without POLLIN, so both lead
    // to the read that finds the end of file.
    if (count == 2 && (fds[1].revents & (POLLIN | POLLHUP)) != 0) {
        ssize_t length = read(session->standard_output, buffer, sizeof buffer);
        if (length > 0) {
            session->standard_output_text.append(buffer, static_cast<size_t>(length));
            got = true;
        } else {
            // At the end of file the descriptor is dropped. Left in the set, it would make every
            // later poll return at once. The end itself does not count as something that came.
            close(session->standard_output);
            session->standard_output = -1;
        }
    }
    return got;
}

// Set by the handlers and cleared by the loop in run_as_job. A handler does no more than this,
// since few calls are allowed inside one.
volatile sig_atomic_t bring_to_the_foreground = 0;
volatile sig_atomic_t take_the_foreground = 0;

void note_bring_to_the_foreground(int) {
    bring_to_the_foreground = 1;
}

void note_take_the_foreground(int) {
    take_the_foreground = 1;
}

// The shell's part: the program in its own process group, in the foreground or, for a background
// job, left in the background until SIGUSR1 asks the shell to bring it to the foreground (fg);
// SIGUSR2 has the shell take the foreground for itself, as another job would, with no stop sent
// and the modes as they are; waited for until it ends.
void note_child(int) {}

// Reports to the test over one pipe in two steps: first two process ids, the job's and its
// companion's (-1 without one), then, after the job has ended, one byte telling whether the
// companion was stopped. pty_session_start reads the first part and pty_job_companion_was_stopped
// the second.
[[noreturn]] void run_as_job(const char* program, int report, const PtyOptions& options) {
    bool background = options.background_job;
    // SIGUSR1 and SIGCHLD held but in the wait below, so that neither can come between a look at
    // what they noted and the wait.
    struct sigaction action {};
    action.sa_handler = note_bring_to_the_foreground;
    sigemptyset(&action.sa_mask);
    sigaction(SIGUSR1, &action, nullptr);
    action.sa_handler = note_take_the_foreground;
    sigaction(SIGUSR2, &action, nullptr);
    // SIGCHLD is discarded by default and would not end sigsuspend; even an empty handler makes
    // the wait return when the job ends.
    action.sa_handler = note_child;
    sigaction(SIGCHLD, &action, nullptr);
    sigset_t held;
    sigemptyset(&held);
    sigaddset(&held, SIGUSR1);
    sigaddset(&held, SIGUSR2);
    sigaddset(&held, SIGCHLD);
    sigset_t waiting;
    // The mask from before is kept in waiting. It serves sigsuspend, which lets the held signals
    // in, and both children, which must not inherit the block.
    sigprocmask(SIG_BLOCK, &held, &waiting);
    pid_t job = fork();
    if (job == 0) {
        signal(SIGUSR1, SIG_DFL);
        signal(SIGUSR2, SIG_DFL);
        signal(SIGCHLD, SIG_DFL);
        // A signal mask survives exec, so without this the program would start with SIGUSR1,
        // SIGUSR2 and SIGCHLD blocked.
        sigprocmask(SIG_SETMASK, &waiting, nullptr);
        setpgid(0, 0);
        execl(program, program, static_cast<char*>(nullptr));
        _exit(127);
    }
    // Set by parent and child alike, because either may run first: the parent needs the group for
    // tcsetpgrp, the child must be in it before the program starts. The call that comes second
    // changes nothing.
    setpgid(job, job);
    pid_t companion = -1;
    // A second member of the job's process group that does nothing but sleep. A stop sent to the
    // whole group reaches it too, while one sent to the program alone does not.
    if (options.job_companion) {
        companion = fork();
        if (companion == 0) {
            sigprocmask(SIG_SETMASK, &waiting, nullptr);
            setpgid(0, job);
            for (;;) {
                pause();
            }
        }
        setpgid(companion, job);
    }
    // Once the job has the foreground, this shell is a background process, and tcsetpgrp or
    // tcsetattr would stop it with SIGTTOU. Ignored only after the forks, since an ignored signal
    // stays ignored across exec and would change what the program sees.
    signal(SIGTTOU, SIG_IGN);
    if (!background) {
        tcsetpgrp(STDIN_FILENO, job);
    }
    pid_t pids[2] = {job, companion};
    // Sent after the groups and the foreground are set, so a test that knows the ids can rely on
    // both.
    ssize_t ignored = write(report, pids, sizeof pids);
    int status = 0;
    // Without WUNTRACED a job that merely stops is not reported here: its SIGCHLD wakes the loop,
    // waitpid returns 0 and the shell waits on.
    while (waitpid(job, &status, WNOHANG) != job) {
        if (bring_to_the_foreground == 0 && take_the_foreground == 0) {
            // Swaps the mask and sleeps in one step. A signal that arrived since the last look is
            // still pending and ends the wait at once.
            sigsuspend(&waiting);
        }
        // Handled before the other request, so that when both are pending the job ends up in the
        // foreground.
        if (take_the_foreground != 0) {
            take_the_foreground = 0;
            tcsetpgrp(STDIN_FILENO, getpgrp());
        }
        if (bring_to_the_foreground != 0) {
            bring_to_the_foreground = 0;
            // Changed while the job is still waiting to be continued, so that it finds a different
            // erase character on its return than the one it left.
            if (options.modes_changed_at_hand_over) {
                termios modes{};
                tcgetattr(STDIN_FILENO, &modes);
                modes.c_cc[VERASE] = '\b';
                tcsetattr(STDIN_FILENO, TCSANOW, &modes);
            }
            tcsetpgrp(STDIN_FILENO, job);
            // The foreground is handed over first: a program continued before that could touch the
            // terminal as a background process and be stopped again. The negative id continues the
            // whole group.
            kill(-job, SIGCONT);
        }
    }
    // Whether the job's other process was stopped while the program ran, before it is ended.
    int companion_status = 0;
    char stopped = companion > 0 && waitpid(companion, &companion_status, WNOHANG | WUNTRACED) == companion &&
                   WIFSTOPPED(companion_status);
    ignored = write(report, &stopped, 1);
    static_cast<void>(ignored);
    close(report);
    if (companion > 0) {
        kill(companion, SIGKILL);
        waitpid(companion, nullptr, 0);
    }
    // Follows the shell convention: exit code 3 stays 3, and an end by SIGTERM (15) becomes 143.
    _exit(WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status));
}

// The program in a process group of its own, in the background, its parent gone: the session's
// process stays, so that the terminal does, until the test ends it. With a leave descriptor, the
// program starts in the foreground and its parent stays until a byte comes there: then the
// session's process takes the foreground back, as another job would, and the parent leaves.
[[noreturn]] void run_orphaned(const char* program, int report, int leave = -1) {
    int inner[2];
    if (pipe(inner) != 0) {
        _exit(126);
    }
    pid_t middle = fork();
    if (middle == 0) {
        // Two forks make the orphan: the middle process is the program's parent, and its exit
        // leaves the program without one while the session's process lives on.
        pid_t job = fork();
        if (job == 0) {
            setpgid(0, 0);
            execl(program, program, static_cast<char*>(nullptr));
            _exit(127);
        }
        setpgid(job, job);
        signal(SIGTTOU, SIG_IGN);
        if (leave >= 0) {
            tcsetpgrp(STDIN_FILENO, job);
        }
        ssize_t ignored = write(inner[1], &job, sizeof job);
        static_cast<void>(ignored);
        char go = 0;
        // Blocks until the test writes a byte or closes its end. Only a byte moves the foreground
        // back to the session's group; at end of file the parent just leaves.
        if (leave >= 0 && read(leave, &go, 1) == 1) {
            tcsetpgrp(STDIN_FILENO, getpgrp());
        }
        _exit(0);
    }
    close(inner[1]);
    pid_t pids[2] = {-1, -1};
    ssize_t got = read(inner[0], &pids[0], sizeof pids[0]);
    static_cast<void>(got);
    if (leave < 0) {
        // Waited for before the report, so the program is already orphaned when the test learns
        // its id.
        waitpid(middle, nullptr, 0);  // from here the program is the subreaper's
    }
    ssize_t ignored = write(report, pids, sizeof pids);
    static_cast<void>(ignored);
    close(report);
    // Here the wait has to follow the report: the middle process leaves only on a byte from the
    // test, and the test is still waiting for the ids.
    if (leave >= 0) {
        waitpid(middle, nullptr, 0);
    }
    for (;;) {
        pause();
    }
}

}  // namespace

void pty_session_start(PtySession* session, const std::string& directory, PtyOptions options) {
    // A descriptor field of -1 means there is none; pump, pty_session_orphan and pty_session_close
    // all go by that.
    session->output.clear();
    session->standard_output_text.clear();
    session->directory = directory;
    session->exited = false;
    session->status = 0;
    session->standard_output = -1;
    emulated_terminal_open(&session->terminal, options.rows, options.columns);
    session->held_output = -1;
    int pipe_fds[2] = {-1, -1};
    if ((options.standard_output_to_pipe || options.standard_output_held || options.standard_output_closed) &&
        pipe(pipe_fds) != 0) {
        std::abort();
    }
    if (options.standard_output_closed) {
        // With no reader left, the program's writes to standard output fail with EPIPE or raise
        // SIGPIPE.
        close(pipe_fds[0]);
        pipe_fds[0] = -1;
    }
    if (options.standard_output_held) {
        // Fills the pipe until a write would block, then makes it blocking again. The flag belongs
        // to the open pipe and not to one descriptor, so the program would inherit it and get
        // EAGAIN where it should hang.
        fcntl(pipe_fds[1], F_SETFL, O_NONBLOCK);
        static const char filler[4096] = {};
        while (write(pipe_fds[1], filler, sizeof filler) > 0) {
        }
        fcntl(pipe_fds[1], F_SETFL, 0);
    }
    int job_pipe[2] = {-1, -1};
    int leave_pipe[2] = {-1, -1};
    session->orphan_leave = -1;
    if (options.orphaned_later && pipe(leave_pipe) != 0) {
        std::abort();
    }
    bool job = options.as_job || options.background_job || options.orphaned_background_job || options.orphaned_later;
    if (job && pipe(job_pipe) != 0) {
        std::abort();
    }
    winsize size{};
    // What the kernel reports may differ from the emulator's size. With 24 rows, a reported_rows
    // of 0 gives a terminal that claims 0 rows, while a negative value means the true 24.
    size.ws_row = static_cast<unsigned short>(options.reported_rows >= 0 ? options.reported_rows : options.rows);
    size.ws_col = static_cast<unsigned short>(options.reported_columns >= 0 ? options.reported_columns : options.columns);
    int slave = -1;
    if (openpty(&session->master, &slave, nullptr, nullptr, &size) != 0) {
        std::abort();
    }
    // Taken before the fork, so that nothing the program does can be in it; pty_mode_differences
    // compares against it.
    tcgetattr(session->master, &session->initial_modes);
    session->pid = fork();
    if (session->pid == 0) {
        close(session->master);
        // Starts a new session with the terminal as its controlling one and puts it on descriptors
        // 0 to 2. The redirections below must therefore come later.
        login_tty(slave);
        rlimit no_core{0, 0};
        setrlimit(RLIMIT_CORE, &no_core);  // the crash signals of the tests leave no core files
        if (chdir(directory.c_str()) != 0) {
            _exit(126);
        }
        if (pipe_fds[1] >= 0) {
            dup2(pipe_fds[1], STDOUT_FILENO);
            if (pipe_fds[0] >= 0) {
                close(pipe_fds[0]);
            }
            close(pipe_fds[1]);
        }
        // Ignored signals and the blocked mask both survive exec, which is how the program comes
        // to start with them.
        for (int ignored : options.ignored_signals) {
            signal(ignored, SIG_IGN);
        }
        sigset_t blocked;
        sigemptyset(&blocked);
        for (int held : options.blocked_signals) {
            sigaddset(&blocked, held);
        }
        sigprocmask(SIG_BLOCK, &blocked, nullptr);
        if (options.close_standard_output) {
            close(STDOUT_FILENO);
        }
        if (options.close_standard_error) {
            close(STDERR_FILENO);
        }
        if (options.standard_output_appended_to != nullptr) {
            // No O_CREAT, so the file must exist already. A relative path counts from the
            // session's directory, because chdir has been done.
            int appended = open(options.standard_output_appended_to, O_WRONLY | O_APPEND);
            if (appended < 0 || dup2(appended, STDOUT_FILENO) < 0) {
                _exit(126);
            }
            close(appended);
        }
        if (options.inherited_descriptors > 0) {
            rlimit descriptors{};
            getrlimit(RLIMIT_NOFILE, &descriptors);
            // For 100 inherited descriptors the soft limit becomes 164, and the loop points
            // numbers 3 to 100 at /dev/null. Copies made by dup2 stay open across exec.
            descriptors.rlim_cur = static_cast<rlim_t>(options.inherited_descriptors + 64);
            if (descriptors.rlim_max < descriptors.rlim_cur) {
                descriptors.rlim_max = descriptors.rlim_cur;  // root may raise it
            }
            setrlimit(RLIMIT_NOFILE, &descriptors);
            int null_device = open("/dev/null", O_RDONLY);
            for (int fd = 3; fd <= options.inherited_descriptors; ++fd) {
                if (fd != null_device) {
                    dup2(null_device, fd);
                }
            }
        }
        if (options.descriptor_limit > 0) {
            rlimit descriptors{};
            getrlimit(RLIMIT_NOFILE, &descriptors);
            // A lowered limit does not close what is already open, so these go first. With a limit
            // of 10 and the standard three open, the program can then open seven more, 3 to 9. The
            // cap of 4096 keeps the loop short under a high limit.
            for (int fd = 3; fd < static_cast<int>(descriptors.rlim_cur) && fd < 4096; ++fd) {
                close(fd);
            }
            descriptors.rlim_cur = static_cast<rlim_t>(options.descriptor_limit);
            setrlimit(RLIMIT_NOFILE, &descriptors);
        }
        if (options.file_size_limit > 0) {
            rlimit limit{options.file_size_limit, options.file_size_limit};
            setrlimit(RLIMIT_FSIZE, &limit);
        }
        if (options.orphaned_later) {
            // Leaves the test as the holder of the write end, so that its closing can be noticed
            // as end of file.
            close(leave_pipe[1]);
            // This call and the two below do not return. A job is therefore run as options.program
            // alone, without the arguments and the environment variables handled further down.
            run_orphaned(options.program, job_pipe[1], leave_pipe[0]);
        }
        if (options.orphaned_background_job) {
            run_orphaned(options.program, job_pipe[1]);
        }
        if (options.as_job || options.background_job) {
            run_as_job(options.program, job_pipe[1], options);
        }
        // Another build of the program may stand in for this one (ORVANE_TEST_PROGRAM), run by an
        // emulator such as qemu-user (ORVANE_TEST_EMULATOR, a command and its options).
        std::vector<std::string> words;
        const char* other = std::getenv("ORVANE_TEST_PROGRAM");
        const char* emulator = std::getenv("ORVANE_TEST_EMULATOR");
        // Only the program under test is replaced; a session that runs something else keeps it.
        // The emulator counts only together with a replacement.
        bool standing_in = other != nullptr && std::strcmp(options.program, ORVANE_APPGEN_BINARY) == 0;
        if (standing_in && emulator != nullptr) {
            std::istringstream command(emulator);
            // Split at white space, with no quoting: "emu -L /root" gives three words, followed by
            // the replacement program and then the arguments.
            for (std::string word; command >> word;) {
                words.push_back(word);
            }
        }
        words.emplace_back(standing_in ? other : options.program);
        for (int index = 0; options.arguments != nullptr && options.arguments[index] != nullptr; ++index) {
            words.emplace_back(options.arguments[index]);
        }
        std::vector<char*> argv;
        for (std::string& word : words) {
            // The pointers lead into the strings of words, which must not grow or change from here
            // to the exec.
            argv.push_back(word.data());
        }
        argv.push_back(nullptr);
        execvp(argv[0], argv.data());
        _exit(127);
    }
    // The test keeps only the master, so that the terminal can hang up once the processes on the
    // other side are gone.
    close(slave);
    // pid is the child to wait for, program_pid the program itself. They differ only for jobs,
    // where pid is the shell or the session's process.
    session->program_pid = session->pid;
    session->companion_pid = -1;
    session->job_report = -1;
    if (job) {
        close(job_pipe[1]);
        std::string pids;
        // Both run_as_job and run_orphaned send exactly two ids in this order. If they do not come
        // in time, the values set above stay.
        if (read_with_deadline(job_pipe[0], &pids, 5000, "the job's process ids", 2 * sizeof(pid_t))) {
            std::memcpy(&session->program_pid, pids.data(), sizeof(pid_t));
            std::memcpy(&session->companion_pid, pids.data() + sizeof(pid_t), sizeof(pid_t));
        }
        session->job_report = job_pipe[0];
    }
    if (leave_pipe[0] >= 0) {
        close(leave_pipe[0]);
        session->orphan_leave = leave_pipe[1];
    }
    if (pipe_fds[1] >= 0) {
        // The program's side must be the last writer, or pump would never see the end of file. A
        // held pipe goes to held_output, which pump does not read, so it stays full and yet has a
        // reader.
        close(pipe_fds[1]);
        (options.standard_output_held ? session->held_output : session->standard_output) = pipe_fds[0];
    }
}

void pty_session_send(PtySession* session, const std::string& bytes) {
    // What the program sends meanwhile is read, so that neither side waits on the other.
    std::int64_t deadline = milliseconds_now() + 5000;
    size_t sent = 0;
    while (sent < bytes.size()) {
        pollfd ready{session->master, POLLOUT, 0};
        if (poll(&ready, 1, 10) <= 0) {
            pump(session, 0);
            if (milliseconds_now() > deadline) {
                ADD_FAILURE() << "sending keys: the program took none for 5 s (" << sent << " of " << bytes.size()
                              << " bytes sent)";
                return;
            }
            continue;
        }
        ssize_t written = write(session->master, bytes.data() + sent, bytes.size() - sent);
        if (written < 0 && errno != EINTR && errno != EAGAIN) {
            return;
        }
        // A write may take only part of the bytes; the next round goes on from there. After EINTR
        // or EAGAIN nothing is added and the same bytes are tried again.
        sent += written > 0 ? static_cast<size_t>(written) : 0;
    }
}

testing::AssertionResult pty_session_wait_for(PtySession* session, const std::function<bool()>& condition,
                                              int timeout_ms, const std::string& what) {
    std::int64_t deadline = milliseconds_now() + timeout_ms;
    // Tested before any reading, so a condition that holds already costs no time, and once more
    // after the last read before the deadline is judged.
    while (!condition()) {
        std::int64_t left = deadline - milliseconds_now();
        if (left <= 0) {
            std::string ended = "";
            check_exit(session);
            if (session->exited) {
                ended = ", and the program has ended (wait status " + std::to_string(session->status) + ")";
            }
            return testing::AssertionFailure() << "waited " << timeout_ms << " ms for " << what << " in vain" << ended
                                               << "; the terminal shows:\n"
                                               << emulated_screen_text(&session->terminal);
        }
        // Short slices, because the condition may depend on something other than output, such as a
        // file. With 50 ms and a silent program the waits are about 20, 20 and 10 ms.
        pump(session, static_cast<int>(left < 20 ? left : 20));
    }
    return testing::AssertionSuccess();
}

testing::AssertionResult pty_session_wait_for_text(PtySession* session, int column, int row, const std::string& text) {
    // The last column is inclusive: "abc" at column 5 covers 5 to 7.
    int last = column + static_cast<int>(text.size()) - 1;
    return pty_session_wait_for(
        session, [&] { return emulated_row_text(&session->terminal, row, column, last) == text; }, 5000,
        "\"" + text + "\" at column " + std::to_string(column) + " of row " + std::to_string(row));
}

testing::AssertionResult pty_session_wait_for_cursor(PtySession* session, int column, int row) {
    return pty_session_wait_for(
        session,
        [&] {
            return emulated_cursor_column(&session->terminal) == column && emulated_cursor_row(&session->terminal) == row;
        },
        5000, "the cursor at column " + std::to_string(column) + " of row " + std::to_string(row));
}

// Reads until a whole quiet_ms passes without output. With 20 ms, a program that writes every 10
// ms never counts as quiet and runs into the 5 s limit.
void pty_session_settle(PtySession* session, int quiet_ms) {
    std::int64_t deadline = milliseconds_now() + 5000;
    while (pump(session, quiet_ms)) {
        if (milliseconds_now() > deadline) {
            ADD_FAILURE() << "waiting for the program to fall quiet: it still sent output after 5 s";
            return;
        }
    }
}

testing::AssertionResult pty_session_wait_exit(PtySession* session, int timeout_ms) {
    std::int64_t deadline = milliseconds_now() + timeout_ms;
    for (;;) {
        // Output is read while waiting, since a program blocked on a full terminal or pipe would
        // never get to its end.
        pump(session, 10);
        check_exit(session);
        if (session->exited) {
            // What was written just before the end may still be buffered; it is collected before
            // the caller looks at the screen or the text.
            pty_session_settle(session, 20);
            return testing::AssertionSuccess();
        }
        if (milliseconds_now() > deadline) {
            return testing::AssertionFailure() << "waited " << timeout_ms
                                               << " ms for the program to end in vain; the terminal shows:\n"
                                               << emulated_screen_text(&session->terminal);
        }
    }
}

// Only has an effect with orphaned_later, and only the first time, as the descriptor is then gone.
void pty_session_orphan(PtySession* session) {
    if (session->orphan_leave >= 0) {
        // Sends the terminating zero of the empty literal; the reader looks at the count, not at
        // the value.
        ssize_t sent = write(session->orphan_leave, "", 1);
        static_cast<void>(sent);
        close(session->orphan_leave);
        session->orphan_leave = -1;
    }
}

// Ends the session whatever its state. The descriptors are given up here, so the job's report and
// the terminal modes have to be asked for earlier.
void pty_session_close(PtySession* session) {
    pty_session_orphan(session);
    check_exit(session);
    // The job's own processes first, should the session's process not have ended them.
    for (pid_t own : {session->program_pid, session->companion_pid}) {
        // For a plain program this is the session's own pid, left to the step below. Signal 0 only
        // probes whether the process exists.
        if (own > 0 && own != session->pid && kill(own, 0) == 0) {
            kill(own, SIGKILL);
            waitpid(own, nullptr, 0);  // a child of the test only when it is a subreaper
        }
    }
    if (!session->exited) {
        kill(session->pid, SIGKILL);
        // The status now tells of the SIGKILL, so pty_exit_code gives -1 for a program that had to
        // be ended here.
        waitpid(session->pid, &session->status, 0);
        session->exited = true;
    }
    if (session->held_output >= 0) {
        close(session->held_output);
        session->held_output = -1;
    }
    if (session->job_report >= 0) {
        close(session->job_report);
        session->job_report = -1;
    }
    if (session->standard_output >= 0) {
        close(session->standard_output);
        session->standard_output = -1;
    }
    close(session->master);
    emulated_terminal_close(&session->terminal);
}

// Gives -1 for an end by a signal, except under run_as_job, whose shell turns it into 128 plus the
// signal. The status is 0 until the child is reaped, so the answer counts only after
// pty_session_wait_exit has succeeded.
int pty_exit_code(const PtySession* session) {
    return WIFEXITED(session->status) ? WEXITSTATUS(session->status) : -1;
}

// The byte is written once, after the job has ended, so this belongs after the program's end and
// is asked once per session.
bool pty_job_companion_was_stopped(PtySession* session) {
    std::string said;
    return session->job_report >= 0 && read_with_deadline(session->job_report, &said, 5000, "the job shell's report", 1) &&
           said[0] != 0;
}

bool pty_process_stopped(pid_t pid) {
    std::string stat = read_whole_file("/proc/" + std::to_string(pid) + "/stat");
    // The line reads like "42 (name) T 1 ...", and the name may itself hold spaces or parentheses,
    // so the last ")" marks its end. The state letter is two characters further on.
    size_t name_end = stat.rfind(')');
    return name_end != std::string::npos && stat.compare(name_end + 2, 1, "T") == 0;
}

// Empty when the compared flags are as they were at the start. Control characters are not
// compared, so the erase character changed by modes_changed_at_hand_over does not show up here.
std::string pty_mode_differences(const PtySession* session) {
    termios now{};
    tcgetattr(session->master, &now);
    const termios& before = session->initial_modes;
    std::string differences;
    if ((now.c_lflag & (ECHO | ICANON | ISIG | IEXTEN)) != (before.c_lflag & (ECHO | ICANON | ISIG | IEXTEN))) {
        differences += "echo, line editing or signals; ";
    }
    if ((now.c_iflag & (ICRNL | IXON)) != (before.c_iflag & (ICRNL | IXON))) {
        differences += "input translation or flow control; ";
    }
    if ((now.c_oflag & OPOST) != (before.c_oflag & OPOST)) {
        differences += "output processing; ";
    }
    return differences;
}
