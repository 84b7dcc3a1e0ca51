// The interactive shell harness of the job-control tests.
#include "tests/e2e/shell_session.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>
#include <utmp.h>

#include "tests/temporary_files.h"

namespace {

// The steady clock keeps the deadlines right when the system's time is changed.
std::int64_t milliseconds_now() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// Reads what is there within wait_ms; false when nothing came (or the terminal reads nothing).
bool pump(ShellSession* session, int wait_ms) {
    // The sleep keeps loops that call this from spinning, while the output stays unread in the
    // pseudo-terminal.
    if (!session->reading) {
        usleep(static_cast<useconds_t>(wait_ms * 1000));
        return false;
    }
    pollfd ready{session->master, POLLIN, 0};
    // A time-out, an interrupted poll and a hangup with nothing left to read all count as nothing
    // came.
    if (poll(&ready, 1, wait_ms) <= 0 || (ready.revents & POLLIN) == 0) {
        return false;
    }
    char buffer[8192];
    // One call takes at most 8192 bytes, so longer output needs further calls. End of file or an
    // error also counts as nothing came.
    ssize_t length = read(session->master, buffer, sizeof buffer);
    if (length <= 0) {
        return false;
    }
    // The bytes go to two places: the raw output, which shell_wait_for_output searches, and the
    // terminal, which turns them into cells.
    session->output.append(buffer, static_cast<size_t>(length));
    emulated_terminal_feed(&session->terminal, buffer, static_cast<size_t>(length));
    return true;
}

}  // namespace

void shell_start(ShellSession* session, const std::string& directory, const std::string& traps) {
    session->directory = directory;
    session->output.clear();
    session->reading = true;
    emulated_terminal_open(&session->terminal, 25, 80);
    winsize size{};
    size.ws_row = 25;
    size.ws_col = 80;
    int slave = -1;
    if (openpty(&session->master, &slave, nullptr, nullptr, &size) != 0) {
        std::abort();
    }
    // Without this the shell and its jobs would inherit the master, and closing it in the test
    // would no longer hang up their terminal.
    fcntl(session->master, F_SETFD, FD_CLOEXEC);
    session->shell_pid = fork();
    if (session->shell_pid == 0) {
        // Gives the child a session of its own with the slave as controlling terminal and standard
        // streams; bash needs that for job control.
        login_tty(slave);
        // The limit passes on to whatever the shell starts, so a job killed by a signal leaves no
        // core file.
        rlimit no_core{0, 0};
        setrlimit(RLIMIT_CORE, &no_core);
        // _exit leaves the test process's exit handlers and copied stdio buffers alone in the
        // child.
        if (chdir(directory.c_str()) != 0) {
            _exit(126);
        }
        setenv("PS1", shell_prompt, 1);
        setenv("TERM", "dumb", 1);
        setenv("HOME", directory.c_str(), 1);
        unsetenv("PROMPT_COMMAND");
        execl("/bin/bash", "bash", "--norc", "--noprofile", "--noediting", "-i", static_cast<char*>(nullptr));
        _exit(127);
    }
    // While the test held a slave descriptor, the master would not report a hangup when the
    // shell's side closed.
    close(slave);
    shell_wait_for_output(session, 0, shell_prompt, 5000);
    if (!traps.empty()) {
        // The mark is taken before typing, as shell_type may already read the answer. If the
        // output is just the 9-byte prompt, the search starts at 10 and finds the prompt after the
        // trap command, not the first one.
        size_t from = session->output.size();
        shell_type(session, "trap '' " + traps + "\n");
        shell_wait_for_output(session, from + 1, shell_prompt);
    }
}

void shell_close(ShellSession* session) {
    std::string pid_text = read_whole_file(session->directory + "/pid");
    pid_t program = static_cast<pid_t>(std::atol(pid_text.c_str()));
    // A pid of 0 would make kill signal the test's own process group, so text without a number
    // must not get through. A process that is gone or a zombie needs no signal.
    if (program > 0 && process_state(program) != 0 && process_state(program) != 'Z') {
        kill(program, SIGKILL);
    }
    // An interactive bash ignores SIGTERM, hence SIGKILL; waitpid then reaps it.
    kill(session->shell_pid, SIGKILL);
    waitpid(session->shell_pid, nullptr, 0);
    close(session->master);
    emulated_terminal_close(&session->terminal);
}

// Another build of the program may stand in for this one (ORVANE_TEST_PROGRAM).
std::string shell_program_command(const ShellSession* session, const std::string& after, const std::string& first) {
    const char* other = std::getenv("ORVANE_TEST_PROGRAM");
    std::string program = other != nullptr ? other : ORVANE_APPGEN_BINARY;
    // The single quotes keep the interactive shell from expanding $$, so the inner sh writes its
    // own pid. exec keeps that pid, which makes it the program's.
    return "sh -c 'echo $$ > " + session->directory + "/pid; " + first + "exec " + program + "'" + after;
}

pid_t shell_program_pid(ShellSession* session, int timeout_ms) {
    pid_t pid = -1;
    shell_wait_for(session, [&] {
        std::string text = read_whole_file(session->directory + "/pid");
        // The file can be seen empty or half written; the newline that echo puts last shows that
        // the number is whole.
        pid = !text.empty() && text.back() == '\n' ? static_cast<pid_t>(std::atol(text.c_str())) : -1;
        return pid > 0;
    }, timeout_ms);
    return pid;
}

void shell_type(ShellSession* session, const std::string& text) {
    std::int64_t deadline = milliseconds_now() + 3000;
    size_t sent = 0;
    while (sent < text.size() && milliseconds_now() < deadline) {
        ssize_t written = write(session->master, text.data() + sent, text.size() - sent);
        if (written > 0) {
            // A write may take part of the text, and the next one goes on from there.
            sent += static_cast<size_t>(written);
        } else if (written < 0 && errno != EINTR && errno != EAGAIN) {
            return;
        } else {
            // Reached when a write was interrupted, would block or took nothing. Reading lets a
            // shell held up by unread output go on and take more input.
            pump(session, 5);
        }
    }
}

bool shell_wait_for(ShellSession* session, const std::function<bool()>& condition, int timeout_ms) {
    std::int64_t deadline = milliseconds_now() + timeout_ms;
    // The condition is tested before the clock, so one that already holds succeeds even with no
    // time left.
    while (!condition()) {
        std::int64_t left = deadline - milliseconds_now();
        if (left <= 0) {
            return false;
        }
        // Short waits let conditions that don't depend on output, such as a process's state, be
        // tested again about every 10 ms.
        pump(session, static_cast<int>(left < 10 ? left : 10));
    }
    return true;
}

bool shell_wait_for_output(ShellSession* session, size_t from, const std::string& text, int timeout_ms) {
    return shell_wait_for(session, [&] {
        // Searches from the mark each time, so text split between two reads is still found.
        return session->output.size() > from && session->output.find(text, from) != std::string::npos;
    }, timeout_ms);
}

void shell_settle(ShellSession* session, int quiet_ms) {
    std::int64_t deadline = milliseconds_now() + 3000;
    // The deadline ends this for a program that never falls quiet.
    while (pump(session, quiet_ms) && milliseconds_now() < deadline) {
    }
}

char process_state(pid_t pid) {
    std::string stat = read_whole_file("/proc/" + std::to_string(pid) + "/stat");
    // The name stands in parentheses and may hold spaces or a ')' itself, so the last one is
    // looked for: in "7 (a) b) S 1" the state is two past it.
    size_t name_end = stat.rfind(')');
    return name_end == std::string::npos || name_end + 2 >= stat.size() ? 0 : stat[name_end + 2];
}

long process_stat_field(pid_t pid, int field) {
    std::string stat = read_whole_file("/proc/" + std::to_string(pid) + "/stat");
    size_t at = stat.rfind(')');
    if (at == std::string::npos) {
        return -1;
    }
    // After the name (field 2): the state (3), then the numbers.
    ++at;
    // For field 5 of "S 42 57", the passes for 3 and 4 step over "S" and "42", and the third reads
    // 57.
    for (int number = 3; number <= field; ++number) {
        at = stat.find_first_not_of(' ', at);
        if (at == std::string::npos) {
            return -1;
        }
        if (number == field) {
            return std::atol(stat.c_str() + at);
        }
        at = stat.find(' ', at);
    }
    return -1;
}

long process_cpu_ticks(pid_t pid) {
    std::string stat = read_whole_file("/proc/" + std::to_string(pid) + "/stat");
    size_t name_end = stat.rfind(')');
    if (name_end == std::string::npos) {
        return -1;
    }
    // After the name: state, then fields 4 to 13, then utime and stime (fields 14 and 15).
    const char* field = stat.c_str() + name_end + 2;
    long values[13] = {};
    for (long& value : values) {
        while (*field == ' ') {
            ++field;
        }
        // The state letter is no number: strtol gives 0 and stays put, and the loop below steps
        // over it. So values[0] is field 3, and values[11] and values[12] are fields 14 and 15.
        value = std::strtol(field, const_cast<char**>(&field), 10);
        while (*field != ' ' && *field != '\0') {
            ++field;
        }
    }
    return values[11] + values[12];
}

bool shell_modes_in_force(const ShellSession* session) {
    termios modes{};
    // On Linux the master reports the modes of the slave's side. If the call fails, the zeroed
    // modes make the answer false.
    tcgetattr(session->master, &modes);
    return (modes.c_lflag & (ICANON | ECHO)) == (ICANON | ECHO);
}
