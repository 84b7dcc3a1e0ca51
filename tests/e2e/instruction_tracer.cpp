// The tracer: the program's instructions from objdump, int3 breakpoints put in and stepped over
// with ptrace, the pseudo-terminal read at each key wait and at the end.
#include "tests/e2e/instruction_tracer.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <map>
#include <mutex>
#include <poll.h>
#include <pty.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/ptrace.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/user.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <utmp.h>

namespace {

constexpr int run_deadline_ms = 20000;

bool is_position_independent(const char* program) {
    unsigned char header[18] = {};
    FILE* file = std::fopen(program, "rb");
    if (file == nullptr) {
        return false;
    }
    size_t got = std::fread(header, 1, sizeof header, file);
    std::fclose(file);
    return got == sizeof header && header[16] == 3;  // e_type ET_DYN, little-endian
}

std::uint64_t load_address(pid_t pid, const char* program) {
    char real[4096];
    if (realpath(program, real) == nullptr) {
        return 0;
    }
    std::string maps_path = "/proc/" + std::to_string(pid) + "/maps";
    FILE* maps = std::fopen(maps_path.c_str(), "r");
    if (maps == nullptr) {
        return 0;
    }
    char line[4096 + 128];
    std::uint64_t base = 0;
    while (std::fgets(line, sizeof line, maps) != nullptr) {
        unsigned long long start = 0;
        unsigned long long offset = 0;
        char path[4096] = {};
        if (std::sscanf(line, "%llx-%*x %*s %llx %*s %*s %4095s", &start, &offset, path) == 3 &&
            offset == 0 && std::strcmp(path, real) == 0) {
            base = start;
            break;
        }
    }
    std::fclose(maps);
    return base;
}

// The bytes the process has passed to write(2) and its kin.
long long bytes_written(pid_t pid) {
    std::string io_path = "/proc/" + std::to_string(pid) + "/io";
    FILE* io = std::fopen(io_path.c_str(), "r");
    if (io == nullptr) {
        return -1;
    }
    char line[256];
    long long written = -1;
    while (std::fgets(line, sizeof line, io) != nullptr) {
        if (std::sscanf(line, "wchar: %lld", &written) == 1) {
            break;
        }
    }
    std::fclose(io);
    return written;
}

struct Breakpoints {
    pid_t pid;
    std::map<std::uint64_t, unsigned char> original;  // by address, the byte the int3 covers
};

// ptrace's address and data are pointer-sized.
void* as_word(std::uint64_t value) {
    return reinterpret_cast<void*>(static_cast<std::uintptr_t>(value));
}

long request(enum __ptrace_request what, pid_t pid, std::uint64_t address = 0, std::uint64_t data = 0) {
    return ptrace(what, pid, as_word(address), as_word(data));
}

bool set_byte(pid_t pid, std::uint64_t address, unsigned char byte) {
    errno = 0;
    long word = request(PTRACE_PEEKTEXT, pid, address);
    if (errno != 0) {
        return false;
    }
    std::uint64_t changed = (static_cast<std::uint64_t>(word) & ~std::uint64_t{0xFF}) | byte;
    return request(PTRACE_POKETEXT, pid, address, changed) == 0;
}

bool insert(Breakpoints* points, std::uint64_t address) {
    errno = 0;
    long word = request(PTRACE_PEEKTEXT, points->pid, address);
    if (errno != 0) {
        return false;
    }
    points->original[address] = static_cast<unsigned char>(word & 0xFF);
    return set_byte(points->pid, address, 0xCC);
}

void remove_all(Breakpoints* points) {
    for (const auto& [address, byte] : points->original) {
        set_byte(points->pid, address, byte);
    }
    points->original.clear();
}

// What the program has written to the pseudo-terminal so far, read without waiting: at each key
// wait the program has sent its frame, which the terminal holds whole, so it never waits on a full
// queue between two of them.
void take_output(int master, std::string* output) {
    char buffer[8192];
    for (;;) {
        ssize_t length = read(master, buffer, sizeof buffer);
        if (length > 0) {
            output->append(buffer, static_cast<size_t>(length));
        } else if (!(length < 0 && errno == EINTR)) {
            return;
        }
    }
}

// The rest, once the program has ended: the terminal gives what is left, then EIO.
void take_last_output(int master, std::string* output) {
    char buffer[8192];
    for (;;) {
        pollfd ready{master, POLLIN, 0};
        if (poll(&ready, 1, 2000) <= 0) {
            return;
        }
        ssize_t length = read(master, buffer, sizeof buffer);
        if (length > 0) {
            output->append(buffer, static_cast<size_t>(length));
        } else if (!(length < 0 && (errno == EINTR || errno == EAGAIN))) {
            return;
        }
    }
}

// Kills the program with SIGKILL should the run outlast its deadline, so that nothing waits for ever.
struct Watchdog {
    std::mutex lock;
    std::condition_variable done;
    bool finished = false;
    bool fired = false;
};

void watch(Watchdog* dog, pid_t pid) {
    std::unique_lock<std::mutex> hold(dog->lock);
    if (!dog->done.wait_for(hold, std::chrono::milliseconds(run_deadline_ms), [dog] { return dog->finished; })) {
        dog->fired = true;
        kill(pid, SIGKILL);
    }
}

void take_step(const ScriptStep& step, pid_t pid, int master) {
    switch (step.kind) {
        case StepKind::key: {
            ssize_t written = write(master, &step.key, 1);
            static_cast<void>(written);
            break;
        }
        case StepKind::resize: {
            winsize size{};
            size.ws_row = static_cast<unsigned short>(step.rows);
            size.ws_col = static_cast<unsigned short>(step.columns);
            ioctl(master, TIOCSWINSZ, &size);  // SIGWINCH to the foreground, the program
            break;
        }
        case StepKind::stop_and_continue:
            kill(pid, SIGTSTP);  // continued by the tracer once it is stopped
            break;
        case StepKind::typed_ahead: {
            ssize_t written = write(master, step.text, std::strlen(step.text));
            static_cast<void>(written);
            break;
        }
        case StepKind::signal:
            kill(pid, step.rows);
            break;
        case StepKind::stack_overflow: {
            user_regs_struct registers{};
            ptrace(PTRACE_GETREGS, pid, nullptr, &registers);
            registers.rsp = 0x1000;  // below anything mapped
            ptrace(PTRACE_SETREGS, pid, nullptr, &registers);
            break;
        }
    }
}

// Every watched address not watched now is watched again, when this is one of the plan's moments.
bool watch_anew(Breakpoints* points, std::uint64_t base, const TracePlan& plan, int waits_begun) {
    if (std::find(plan.watch_from.begin(), plan.watch_from.end(), waits_begun) == plan.watch_from.end()) {
        return true;
    }
    bool placed = true;
    for (std::uint64_t address : plan.watched) {
        if (points->original.count(base + address) == 0) {
            placed = insert(points, base + address) && placed;
        }
    }
    return placed;
}

// The shell's side of a run as a job, told what to do through commands and saying each is done
// through acknowledgements.
struct Shell {
    int commands = -1;
    int acknowledgements = -1;
};

// The shell's part: the program in a process group of its own in the foreground; on command, the
// foreground taken back with the modes it kept as its own ('b'), the job continued where it is
// ('c'), or brought to the foreground and continued ('f'). Ends when the commands end.
[[noreturn]] void run_shell(const char* program, int report, int go, int commands, int acknowledgements,
                            bool job_ignores_ttou, bool in_background) {
    // Other runs' descriptors, which other threads' pipes and terminals leave here, closed: this
    // process execs nothing, and would keep them open for as long as it runs.
    for (int fd = STDERR_FILENO + 1; fd < 1024; ++fd) {
        if (fd != report && fd != go && fd != commands && fd != acknowledgements) {
            close(fd);
        }
    }
    signal(SIGTTOU, SIG_IGN);  // its own changes of the foreground, from the background
    termios own{};
    tcgetattr(STDIN_FILENO, &own);
    pid_t job = fork();
    if (job == 0) {
        setpgid(0, 0);
        signal(SIGTTOU, job_ignores_ttou ? SIG_IGN : SIG_DFL);
        int output = open("output", O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);  // its lines, apart
        char ready = 0;
        if (output < 0 || dup2(output, STDOUT_FILENO) < 0 || read(go, &ready, 1) != 1) {
            _exit(126);
        }
        execl(program, program, static_cast<char*>(nullptr));
        _exit(127);
    }
    setpgid(job, job);
    if (!in_background) {
        tcsetpgrp(STDIN_FILENO, job);
    }
    ssize_t reported = write(report, &job, sizeof job);
    static_cast<void>(reported);
    char command = 0;
    while (read(commands, &command, 1) == 1) {
        if (command == 'b') {
            tcsetpgrp(STDIN_FILENO, getpgrp());
            tcsetattr(STDIN_FILENO, TCSANOW, &own);
        } else if (command == 'f') {
            tcsetpgrp(STDIN_FILENO, job);
            kill(-job, SIGCONT);
        } else if (command == 'c') {
            kill(-job, SIGCONT);
        }
        ssize_t acknowledged = write(acknowledgements, &command, 1);
        static_cast<void>(acknowledged);
    }
    _exit(0);
}

// Tells the shell a command and waits until it is done; false when it did not say so in time.
bool tell_shell(const Shell& shell, char command) {
    if (write(shell.commands, &command, 1) != 1) {
        return false;
    }
    pollfd done{shell.acknowledgements, POLLIN, 0};
    char acknowledged = 0;
    return poll(&done, 1, 5000) == 1 && read(shell.acknowledgements, &acknowledged, 1) == 1 && acknowledged == command;
}

// Whether a SIGCONT waits to be taken by the process, as /proc tells (its pending signals' mask
// in hexadecimal, a bit for each signal from 1).
bool continue_pending(pid_t pid) {
    std::string path = "/proc/" + std::to_string(pid) + "/status";
    FILE* status = std::fopen(path.c_str(), "r");
    if (status == nullptr) {
        return false;
    }
    bool pending = false;
    char line[256];
    while (std::fgets(line, sizeof line, status) != nullptr) {
        unsigned long long mask = 0;
        if (std::sscanf(line, "SigPnd: %llx", &mask) == 1 || std::sscanf(line, "ShdPnd: %llx", &mask) == 1) {
            pending = pending || (mask & (1ULL << (SIGCONT - 1))) != 0;
        }
    }
    std::fclose(status);
    return pending;
}

bool modes_differ(const termios& one, const termios& other) {
    return one.c_lflag != other.c_lflag || one.c_iflag != other.c_iflag || one.c_oflag != other.c_oflag ||
           one.c_cflag != other.c_cflag;
}

bool is_stop_signal(int signal_number) {
    return signal_number == SIGSTOP || signal_number == SIGTSTP || signal_number == SIGTTIN ||
           signal_number == SIGTTOU;
}

// The stop made at the first pass, step by step.
enum class Dance { none, stopping, in_background, back };

// Follows the program from its exec to its end; false when it is left unreaped.
bool follow(pid_t pid, int master, const char* program, const ProgramInstructions& instructions,
            const TracePlan& plan, const Shell& shell, TraceResult* result) {
    Breakpoints points{pid, {}};
    std::uint64_t base = 0;
    std::map<std::uint64_t, int> watched_index;
    result->passes.assign(plan.watched.size(), {});
    result->pass_order.assign(plan.watched.size(), {});
    long passes_noted = 0;
    int waits_begun = 0;
    size_t next_step = 0;
    bool listening = false;
    bool brought_to_the_foreground = false;
    Dance dance = Dance::none;
    size_t shell_took_it = 0;  // the output's length when the shell took the foreground
    termios shell_modes{};
    for (;;) {
        int status = 0;
        if (waitpid(pid, &status, __WALL) != pid) {
            result->error = std::string("waitpid: ") + std::strerror(errno);
            return false;
        }
        if (WIFEXITED(status) || WIFSIGNALED(status)) {
            result->status = status;
            return true;
        }
        int signal_number = WSTOPSIG(status);
        int event = status >> 16;
        if (event == PTRACE_EVENT_EXEC) {
            base = instructions.position_independent ? load_address(pid, program) : 0;
            bool placed = insert(&points, base + instructions.key_wait);
            for (size_t index = 0; index < plan.watched.size(); ++index) {
                watched_index[base + plan.watched[index]] = static_cast<int>(index);
            }
            if (!placed || !watch_anew(&points, base, plan, 0)) {
                result->error = "breakpoints could not be placed";
                kill(pid, SIGKILL);
            }
            request(PTRACE_CONT, pid);
            continue;
        }
        if (event == PTRACE_EVENT_STOP && dance != Dance::none) {
            if (!is_stop_signal(signal_number) || listening) {
                listening = false;  // the stop ended by a continue
                request(PTRACE_CONT, pid);
                continue;
            }
            listening = true;
            take_output(master, &result->output);
            if (dance == Dance::stopping) {
                // Stopped: the shell takes the terminal with its modes, then bg.
                bool told = tell_shell(shell, 'b');
                take_output(master, &result->output);
                shell_took_it = result->output.size();
                tcgetattr(master, &shell_modes);
                told = told && tell_shell(shell, 'c');
                dance = Dance::in_background;
                if (!told) {
                    result->error = "the shell did not answer";
                }
            } else if (dance == Dance::in_background) {
                // Stopped again in the background: what reached the terminal meanwhile, then fg
                // and the rest of the keys.
                result->stopped_in_background = true;
                result->written_in_background = result->output.substr(shell_took_it);
                termios now{};
                tcgetattr(master, &now);
                result->modes_changed_in_background = modes_differ(now, shell_modes);
                size_t before_fg = result->output.size();
                if (!tell_shell(shell, 'f')) {
                    result->error = "the shell did not answer";
                }
                dance = Dance::back;
                result->output_at_fg = before_fg;
            }
            request(PTRACE_LISTEN, pid);
            continue;
        }
        if (event == PTRACE_EVENT_STOP) {
            // A stop of the whole program: continued at once, as a shell's fg would (for a job
            // started in the background, the shell's own fg, the first time); the notice that it
            // has ended lets it run.
            if (is_stop_signal(signal_number) && !listening) {
                listening = true;
                if (plan.started_in_background && !brought_to_the_foreground) {
                    brought_to_the_foreground = true;
                    if (!tell_shell(shell, 'f')) {
                        result->error = "the shell did not answer";
                    }
                } else if (plan.foreground_away_and_back && result->foreground_taken && !result->foreground_given_back) {
                    // Stopped in the background before the second pass: the shell gives it back.
                    result->foreground_given_back = tell_shell(shell, 'f');
                } else {
                    kill(pid, SIGCONT);
                }
                request(PTRACE_LISTEN, pid);
            } else {
                listening = false;
                request(PTRACE_CONT, pid);
            }
            continue;
        }
        if (event != 0) {
            request(PTRACE_CONT, pid);
            continue;
        }
        user_regs_struct registers{};
        ptrace(PTRACE_GETREGS, pid, nullptr, &registers);
        std::uint64_t address = registers.rip - 1;
        if (signal_number != SIGTRAP || points.original.count(address) == 0) {
            request(PTRACE_CONT, pid, 0, static_cast<std::uint64_t>(signal_number));  // the program's own signal
            continue;
        }
        registers.rip = address;
        ptrace(PTRACE_SETREGS, pid, nullptr, &registers);
        bool key_wait = address == base + instructions.key_wait;
        if (key_wait && dance == Dance::back) {
            // Back in the foreground, the terminal taken again: the rest of the keys at once,
            // and the run goes on untraced.
            take_output(master, &result->output);
            ssize_t typed = write(master, plan.after_stop, std::strlen(plan.after_stop));
            static_cast<void>(typed);
            remove_all(&points);
            request(PTRACE_CONT, pid);
            continue;
        }
        if (key_wait && dance != Dance::none && !continue_pending(pid)) {
            // A key wait in the background is fine only where a continue waits to be taken
            // there, which ends the wait at once; otherwise it would wait for a key, not stop.
            result->error = "waited for a key in the background";
            kill(pid, SIGKILL);
            request(PTRACE_CONT, pid);
            continue;
        }
        if (key_wait && dance == Dance::none) {
            take_output(master, &result->output);
            ++waits_begun;
            result->written_at_wait.push_back(bytes_written(pid));
            if (next_step < plan.script->size()) {
                take_step((*plan.script)[next_step++], pid, master);
            }
            watch_anew(&points, base, plan, waits_begun);
        }
        auto found = watched_index.find(address);
        if (found != watched_index.end()) {
            result->passes[static_cast<size_t>(found->second)].push_back(waits_begun);
            result->pass_order[static_cast<size_t>(found->second)].push_back(passes_noted++);
            if (plan.foreground_away_and_back && found->second == 0 && !result->foreground_taken) {
                result->foreground_taken = tell_shell(shell, 'b');
            } else if (plan.foreground_away_and_back && found->second == 1 && result->foreground_taken &&
                       !result->foreground_given_back) {
                result->foreground_given_back = tell_shell(shell, 'f');
            }
            if (plan.stop_at_first_pass) {
                // SIGSTOP here, before this instruction runs; nothing watched any more.
                set_byte(pid, address, points.original[address]);
                points.original.erase(address);
                watched_index.clear();
                dance = Dance::stopping;
                kill(pid, SIGSTOP);
                request(PTRACE_CONT, pid);
                continue;
            }
            if (plan.kill_at_first_pass && plan.as_job) {
                // The signal here, before this instruction runs, the program still followed: a job
                // is no child of the tracer, whose end only the tracing tells it.
                remove_all(&points);
                watched_index.clear();
                request(PTRACE_CONT, pid, 0, static_cast<std::uint64_t>(plan.kill_signal));
                continue;
            }
            if (plan.kill_at_first_pass) {
                // The signal here, before this instruction runs; the rest runs untraced.
                remove_all(&points);
                request(PTRACE_DETACH, pid, 0, static_cast<std::uint64_t>(plan.kill_signal));
                if (waitpid(pid, &status, 0) != pid) {
                    return false;
                }
                result->status = status;
                return true;
            }
        }
        // Over the instruction with its own byte back; a signal meanwhile is sent again after. A
        // watched one stays so until it is watched anew.
        bool keep = key_wait || found == watched_index.end();
        unsigned char own = points.original[address];
        set_byte(pid, address, own);
        if (!keep) {
            points.original.erase(address);
        }
        std::vector<int> again;
        for (;;) {
            request(PTRACE_SINGLESTEP, pid);
            if (waitpid(pid, &status, __WALL) != pid) {
                return false;
            }
            if (!WIFSTOPPED(status)) {
                result->status = status;
                result->error = "the program ended while stepping";
                return true;
            }
            if (WSTOPSIG(status) == SIGTRAP && (status >> 16) == 0) {
                break;
            }
            if ((status >> 16) == 0) {
                again.push_back(WSTOPSIG(status));
            }
        }
        if (keep) {
            set_byte(pid, address, 0xCC);
        }
        for (int signal_again : again) {
            kill(pid, signal_again);
        }
        request(PTRACE_CONT, pid);
    }
}

// A function's name as the disassembly gives it, without its namespace (the anonymous one's
// included) and its parameters.
std::string bare_name(const std::string& function) {
    std::string name = function;
    const std::string anonymous = "(anonymous namespace)::";
    if (name.rfind(anonymous, 0) == 0) {
        name.erase(0, anonymous.size());
    }
    return name.substr(0, name.find('('));
}

}  // namespace

bool read_program_instructions(const char* program, const std::vector<std::string>& source_files,
                               ProgramInstructions* instructions, std::string* error) {
    std::string command = std::string("objdump -d -l -C --no-show-raw-insn '") + program + "' 2>/dev/null";
    FILE* listing = popen(command.c_str(), "r");
    if (listing == nullptr) {
        *error = "objdump cannot be run";
        return false;
    }
    instructions->position_independent = is_position_independent(program);
    instructions->key_wait = 0;
    instructions->addresses.clear();
    instructions->functions.clear();
    instructions->after_calls.clear();
    std::string called;  // by the chosen instruction just read, or empty
    std::string function;
    bool chosen = false;
    bool source_known = false;
    std::vector<std::uint64_t> pending;  // the function's, until its source file is known
    char buffer[4096];
    while (std::fgets(buffer, sizeof buffer, listing) != nullptr) {
        std::string line(buffer);
        if (!line.empty() && line.back() == '\n') {
            line.pop_back();
        }
        size_t space = line.find(' ');
        if (line.size() > 3 && std::isxdigit(static_cast<unsigned char>(line[0])) && space != std::string::npos &&
            line.compare(space, 2, " <") == 0 && line.compare(line.size() - 2, 2, ">:") == 0) {
            // "ADDRESS <NAME>:" begins a function.
            function = line.substr(space + 2, line.size() - space - 4);
            chosen = false;
            source_known = false;
            pending.clear();
            if (function.rfind("wait_readable(", 0) == 0) {
                instructions->key_wait = std::stoull(line.substr(0, space), nullptr, 16);
            }
            continue;
        }
        if (!line.empty() && (line[0] == '/' || line[0] == '.')) {
            // "PATH:LINE", the source of what follows (a path under the build's prefix map,
            // ./unix/..., or a whole one); the first one names the function's file.
            if (source_known) {
                continue;
            }
            source_known = true;
            std::string file = line.substr(0, line.rfind(':'));
            for (const std::string& wanted : source_files) {
                if (file.size() >= wanted.size() && file.compare(file.size() - wanted.size(), wanted.size(), wanted) == 0) {
                    chosen = true;
                }
            }
            if (chosen) {
                instructions->functions.push_back(function);
                instructions->addresses.insert(instructions->addresses.end(), pending.begin(), pending.end());
                std::vector<std::uint64_t>& own = instructions->by_function[bare_name(function)];
                own.insert(own.end(), pending.begin(), pending.end());
            }
            pending.clear();
            continue;
        }
        size_t colon = line.find(":\t");
        size_t first = line.find_first_not_of(' ');
        if (first != std::string::npos && first > 0 && colon != std::string::npos && colon > first &&
            line.find_first_not_of("0123456789abcdef", first) == colon) {
            // "  ADDRESS:\tINSTRUCTION"
            std::uint64_t address = std::stoull(line.substr(first, colon - first), nullptr, 16);
            if (chosen) {
                instructions->addresses.push_back(address);
                instructions->by_function[bare_name(function)].push_back(address);
                if (!called.empty()) {
                    instructions->after_calls[called].push_back(address);
                }
            } else if (!source_known) {
                pending.push_back(address);
            }
            // "call   ADDRESS <NAME(PARAMETERS)>", or "<NAME@plt>" for the C library's: the
            // function's name up to its parameters or its table.
            size_t call = line.find("call", colon);
            size_t name = line.find(" <", colon);
            size_t end = line.find_first_of("(@>", name == std::string::npos ? line.size() : name + 2);
            called.clear();
            if (chosen && call != std::string::npos && name != std::string::npos && end != std::string::npos) {
                called = line.substr(name + 2, end - name - 2);
            }
        }
    }
    int closed = pclose(listing);
    if (closed != 0 || instructions->key_wait == 0 || instructions->addresses.empty()) {
        *error = "no disassembly with line numbers of the program (objdump from binutils)";
        return false;
    }
    return true;
}

namespace {

// What a run's child is started with; its descriptors (spawn_descriptors of them, -1 where unused)
// go beside it: the pseudo-terminal's slave, the go pipe's end, and for a job the shell's four.
struct SpawnRequest {
    bool as_job;
    bool job_ignores_ttou;
    bool started_in_background;
    char program[1024];
    char directory[1024];
};
constexpr int spawn_descriptors = 6;

// The child of a run: on the pseudo-terminal, in the run's directory, with no core; for a job the
// shell that starts the program; else the program itself, once the tracer has seized it.
[[noreturn]] void be_the_child(const SpawnRequest& request, const int* fds) {
    login_tty(fds[0]);
    rlimit no_core{0, 0};
    setrlimit(RLIMIT_CORE, &no_core);
    char ready = 0;
    if (chdir(request.directory) != 0) {
        _exit(126);
    }
    if (request.as_job) {
        run_shell(request.program, fds[2], fds[3], fds[4], fds[5], request.job_ignores_ttou,
                  request.started_in_background);
    }
    if (read(fds[1], &ready, 1) != 1) {
        _exit(126);
    }
    execl(request.program, request.program, static_cast<char*>(nullptr));
    _exit(127);
}

// The spawner: a process of the tracer's own, forked before any thread, that forks each run's
// child. The test process has many threads, and every fork of it would make each page it writes
// afterwards a copy, each with a flush of every processor's view of its memory: most of a
// sweep's time. Each child is the test process's own (CLONE_PARENT), which waits for it as for any
// child of its own, traced or not. The spawner ends with the test process (its socket's end, or
// its parent's death).
[[noreturn]] void serve_spawns(int socket) {
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    for (;;) {
        SpawnRequest request{};
        iovec part{&request, sizeof request};
        alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int) * spawn_descriptors)];
        msghdr message{};
        message.msg_iov = &part;
        message.msg_iovlen = 1;
        message.msg_control = control;
        message.msg_controllen = sizeof control;
        if (recvmsg(socket, &message, MSG_CMSG_CLOEXEC) != static_cast<ssize_t>(sizeof request)) {
            _exit(0);
        }
        int fds[spawn_descriptors];
        for (int& fd : fds) {
            fd = -1;
        }
        for (cmsghdr* header = CMSG_FIRSTHDR(&message); header != nullptr; header = CMSG_NXTHDR(&message, header)) {
            if (header->cmsg_level == SOL_SOCKET && header->cmsg_type == SCM_RIGHTS) {
                size_t count = (header->cmsg_len - CMSG_LEN(0)) / sizeof(int);
                std::memcpy(fds, CMSG_DATA(header), sizeof(int) * std::min<size_t>(count, spawn_descriptors));
            }
        }
        pid_t child = static_cast<pid_t>(syscall(SYS_clone, CLONE_PARENT | SIGCHLD, nullptr, nullptr, nullptr, nullptr));
        if (child == 0) {
            close(socket);
            be_the_child(request, fds);
        }
        for (int fd : fds) {
            if (fd >= 0) {
                close(fd);
            }
        }
        if (write(socket, &child, sizeof child) != static_cast<ssize_t>(sizeof child)) {
            _exit(0);
        }
    }
}

int start_spawner() {
    int ends[2];
    if (socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, ends) != 0) {
        return -1;
    }
    pid_t server = fork();
    if (server == 0) {
        close(ends[0]);
        serve_spawns(ends[1]);
    }
    close(ends[1]);
    return server > 0 ? ends[0] : -1;
}

// Started as this file's statics are, before main and any thread.
const int spawner_socket = start_spawner();
std::mutex spawner_lock;

// A run's child started by the spawner, the descriptors given (-1 where unused) passed to it; its
// pid, or -1.
pid_t spawn(const SpawnRequest& request, const int* descriptors) {
    // The unused ones go as the slave again, where the child never looks.
    int fds[spawn_descriptors];
    for (int index = 0; index < spawn_descriptors; ++index) {
        fds[index] = descriptors[index] >= 0 ? descriptors[index] : descriptors[0];
    }
    iovec part{const_cast<SpawnRequest*>(&request), sizeof request};
    alignas(cmsghdr) char control[CMSG_SPACE(sizeof fds)];
    msghdr message{};
    message.msg_iov = &part;
    message.msg_iovlen = 1;
    message.msg_control = control;
    message.msg_controllen = sizeof control;
    cmsghdr* header = CMSG_FIRSTHDR(&message);
    header->cmsg_level = SOL_SOCKET;
    header->cmsg_type = SCM_RIGHTS;
    header->cmsg_len = CMSG_LEN(sizeof fds);
    std::memcpy(CMSG_DATA(header), fds, sizeof fds);
    std::lock_guard<std::mutex> hold(spawner_lock);
    pid_t child = -1;
    if (spawner_socket < 0 || sendmsg(spawner_socket, &message, 0) != static_cast<ssize_t>(sizeof request) ||
        read(spawner_socket, &child, sizeof child) != static_cast<ssize_t>(sizeof child)) {
        return -1;
    }
    return child;
}

}  // namespace

void trace_program(const char* program, const ProgramInstructions& instructions, const TracePlan& plan,
                   const std::string& directory, TraceResult* result) {
    winsize size{};
    size.ws_row = static_cast<unsigned short>(plan.rows);
    size.ws_col = static_cast<unsigned short>(plan.columns);
    int master = -1;
    int slave = -1;
    int go[2];
    if (openpty(&master, &slave, nullptr, nullptr, &size) != 0 || pipe2(go, O_CLOEXEC) != 0) {
        result->error = "no pseudo-terminal";
        return;
    }
    fcntl(master, F_SETFD, FD_CLOEXEC);
    fcntl(master, F_SETFL, fcntl(master, F_GETFL) | O_NONBLOCK);
    tcgetattr(master, &result->initial_modes);
    int job_report[2] = {-1, -1};
    int job_go[2] = {-1, -1};
    int commands[2] = {-1, -1};
    int acknowledgements[2] = {-1, -1};
    if (plan.as_job && (pipe2(job_report, O_CLOEXEC) != 0 || pipe2(job_go, O_CLOEXEC) != 0 ||
                        pipe2(commands, O_CLOEXEC) != 0 || pipe2(acknowledgements, O_CLOEXEC) != 0)) {
        result->error = "no pipes for the shell";
        return;
    }
    pid_t shell_pid = -1;
    SpawnRequest started{};
    started.as_job = plan.as_job;
    started.job_ignores_ttou = plan.job_ignores_ttou;
    started.started_in_background = plan.started_in_background;
    std::snprintf(started.program, sizeof started.program, "%s", program);
    std::snprintf(started.directory, sizeof started.directory, "%s", directory.c_str());
    const int descriptors[spawn_descriptors] = {slave, go[0], job_report[1], job_go[0], commands[0], acknowledgements[1]};
    pid_t pid = spawn(started, descriptors);
    if (pid < 0) {
        result->error = "the spawner could not start the run";
        close(slave);
        close(master);
        return;
    }
    close(slave);
    close(go[0]);
    Shell shell;
    if (plan.as_job) {
        // The pid traced is the job's, which the shell reports.
        close(go[1]);
        close(job_report[1]);
        close(commands[0]);
        close(acknowledgements[1]);
        close(job_go[0]);
        shell.commands = commands[1];
        shell.acknowledgements = acknowledgements[0];
        go[1] = job_go[1];
        pollfd reported{job_report[0], POLLIN, 0};
        pid_t job = -1;
        if (poll(&reported, 1, 5000) == 1 && read(job_report[0], &job, sizeof job) == sizeof job) {
            shell_pid = pid;
            pid = job;
        }
        close(job_report[0]);
    }
    Watchdog dog;
    std::thread watching(watch, &dog, pid);
    if (request(PTRACE_SEIZE, pid, 0, PTRACE_O_EXITKILL | PTRACE_O_TRACEEXEC) != 0) {
        result->error = std::string("ptrace: ") + std::strerror(errno);
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
    } else {
        char ready = 1;
        ssize_t written = write(go[1], &ready, 1);
        static_cast<void>(written);
        if (!follow(pid, master, program, instructions, plan, shell, result)) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, __WALL);
        }
    }
    close(go[1]);
    if (shell_pid > 0) {
        kill(shell_pid, SIGKILL);  // nothing of its own to finish
        waitpid(shell_pid, nullptr, 0);
        close(shell.commands);
        close(shell.acknowledgements);
    }
    {
        std::lock_guard<std::mutex> hold(dog.lock);
        dog.finished = true;
    }
    dog.done.notify_all();
    watching.join();
    if (dog.fired && result->error.empty()) {
        result->error = "the run outlasted its deadline";
    }
    take_last_output(master, &result->output);
    tcgetattr(master, &result->final_modes);
    close(master);
    if (result->stopped_in_background) {
        result->taken_again_at_fg = result->output.find("\x1b[?7l", result->output_at_fg) != std::string::npos;
    }
}
