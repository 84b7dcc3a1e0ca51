// Prints what the program costs the terminal and the machine, each figure beside its baseline
// measured in the same run: bytes per key and per screen, echo latency, start-up time, heap use
// and the CPU time spent waiting for a key.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <poll.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "tests/e2e/form_waits.h"
#include "tests/e2e/pty_session.h"
#include "tests/worked_example.h"

namespace {

using Clock = std::chrono::steady_clock;

// Times come from the steady clock, which never jumps when the system time is set; the result is
// in seconds, so callers scale it by 1e3 or 1e6 for printing.
double seconds_since(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// Takes its values by copy, so sorting leaves the caller's list in measuring order. The rank is
// rounded down with no interpolation: for 30 values the median is index 14 (0.5 x 29 = 14.5), and
// for 1000 values the 99th percentile is index 989. The list must not be empty, since size() - 1
// would wrap round.
double percentile(std::vector<double> values, double fraction) {
    std::sort(values.begin(), values.end());
    return values[static_cast<size_t>(fraction * static_cast<double>(values.size() - 1))];
}

// The menu drawn whole: its prompt, and the cursor after it.
bool menu_drawn(const PtySession& session) {
    // The prompt's text can arrive before the cursor reaches its place after it, so both are
    // tested.
    return menu_prompt_shown(&session.terminal) && emulated_cursor_column(&session.terminal) == menu_prompt_end() &&
           emulated_cursor_row(&session.terminal) == menu_prompt.row;
}

// Ends the whole benchmark when the menu does not come, because the later steps type keys that
// only make sense from there.
void start_at_menu(PtySession* session, const std::string& directory) {
    pty_session_start(session, directory);
    testing::AssertionResult drawn = wait_for_menu(session);
    if (!drawn) {
        std::fprintf(stderr, "the menu was not drawn: %s\n", drawn.message());
        std::exit(1);
    }
    // Lets late bytes of the start arrive now, so that they are not counted as the answer to the
    // first key.
    pty_session_settle(session, 30);
}

// The cells the terminal shows on the PC screen, to count those that changed; a blank shows
// only its background.
std::vector<EmulatedCell> screen_cells(const PtySession& session) {
    std::vector<EmulatedCell> cells;
    for (int row = 1; row <= 25; ++row) {
        for (int column = 1; column <= 80; ++column) {
            // Cells are stored row by row, so a cell's index is (row - 1) x 80 + column - 1 in
            // every snapshot, and two snapshots compare index by index.
            cells.push_back(emulated_cell(&session.terminal, column, row));
            if (cells.back().text == " ") {
                // Otherwise a blank whose foreground alone differs would count as a changed cell
                // although nobody could see it.
                cells.back().foreground = 0;
            }
        }
    }
    return cells;
}

// Both lists must be snapshots of the same size, as the index runs over the first and reads the
// second. A cell counts once, however many of its three properties differ.
size_t cells_changed(const std::vector<EmulatedCell>& before, const std::vector<EmulatedCell>& after) {
    size_t changed = 0;
    for (size_t index = 0; index < before.size(); ++index) {
        if (before[index].text != after[index].text || before[index].foreground != after[index].foreground ||
            before[index].background != after[index].background) {
            ++changed;
        }
    }
    return changed;
}

// A run typed as a person types it, each key's answer drawn before the next key.
struct TypedRun {
    PtySession session;
    // The screen as it stood after the last counted key, which the next frame is compared with.
    std::vector<EmulatedCell> shown;
    size_t cells;  // cells changed so far, frame by frame: one byte each is the floor
};

// Bytes the program sends in answer to keys, once it has settled.
size_t bytes_for(TypedRun* run, const std::string& keys, const std::function<bool()>& done) {
    // The answer is measured as the growth of the session's output, so the session must have
    // settled before the call, or an earlier key's bytes would be counted here.
    size_t before = run->session.output.size();
    pty_session_send(&run->session, keys);
    pty_session_wait_for(&run->session, done);
    // The condition can come true while the rest of the frame is still on its way.
    pty_session_settle(&run->session, 20);
    std::vector<EmulatedCell> now = screen_cells(run->session);
    run->cells += cells_changed(run->shown, now);
    // Moving the snapshot on makes each frame count against the one before: a character typed and
    // then rubbed out is two changes, though the screen ends as it began.
    run->shown = now;
    return run->session.output.size() - before;
}

// For keys whose bytes are not reported singly. The condition is true at once, so settling alone
// separates the keys, while the run's cell count and snapshot still move on.
void type_key_by_key(TypedRun* run, const std::string& keys) {
    for (char key : keys) {
        bytes_for(run, std::string(1, key), [] { return true; });
    }
}

struct ScreenBytes {
    size_t menu;
    size_t questionnaire;
    size_t character;
    size_t backspace;
    size_t checklist;
    size_t whole_run;
    size_t whole_run_cells;
};

ScreenBytes measure_bytes(const std::string& directory) {
    ScreenBytes bytes{};
    TypedRun run{};
    // An untouched terminal gives the snapshot that the menu's changed cells are counted against;
    // it is closed again before the session starts.
    emulated_terminal_open(&run.session.terminal, 25, 80);  // what a terminal shows before the program
    run.shown = screen_cells(run.session);
    emulated_terminal_close(&run.session.terminal);
    start_at_menu(&run.session, directory);
    bytes.menu = run.session.output.size();
    PtySession& session = run.session;
    std::vector<EmulatedCell> menu = screen_cells(session);
    run.cells = cells_changed(run.shown, menu);
    run.shown = menu;
    bytes.questionnaire = bytes_for(&run, "1", [&] { return emulated_cursor_row(&session.terminal) == field_row(0); });
    type_key_by_key(&run, "John Sm");
    // The eighth character of the name, typed from column 1, leaves the cursor at column 9; the
    // Backspace after it takes the cursor back to 8.
    bytes.character = bytes_for(&run, "i", [&] { return emulated_cursor_column(&session.terminal) == 9; });
    bytes.backspace = bytes_for(&run, "\x7f", [&] { return emulated_cursor_column(&session.terminal) == 8; });
    // The field holds "John Sm" again after the Backspace, so typing resumes at "ith" and then
    // follows the example past its first ten characters. The example must therefore begin with
    // "John Smith".
    std::string rest = "ith" + worked_example_answers.substr(std::strlen("John Smith"));
    // The last key is held back, because the Enter sent below stands for it and is measured on its
    // own.
    type_key_by_key(&run, rest.substr(0, rest.size() - 1));
    bytes.checklist = bytes_for(&run, "\r", [&] {
        // The last column is inclusive: a line of 10 characters from column 5 would end at 14.
        int last = label_column + static_cast<int>(std::strlen(checklist_quit_line)) - 1;
        return emulated_row_text(&session.terminal, capability_quit_row, label_column, last) == checklist_quit_line;
    });
    type_key_by_key(&run, "abcd");
    pty_session_send(&session, "q");
    pty_session_wait_exit(&session);
    // The program's last output, after the final key, can change cells too, so the screen is
    // compared once more after the exit.
    run.cells += cells_changed(run.shown, screen_cells(session));
    bytes.whole_run = session.output.size();
    bytes.whole_run_cells = run.cells;
    pty_session_close(&session);
    return bytes;
}

// Bytes of the same run typed ahead in one write, as a paste: screens passed over are not drawn.
size_t measure_typed_ahead(const std::string& directory) {
    PtySession session;
    start_at_menu(&session, directory);
    pty_session_send(&session, std::string("1") + worked_example_answers + "abcdq");
    pty_session_wait_exit(&session);
    size_t bytes = session.output.size();
    pty_session_close(&session);
    return bytes;
}

// Time from a key written to the first byte of its echo; keys are typed and rubbed out by turns.
double echo_time(PtySession* session, int key) {
    char buffer[256];
    auto start = Clock::now();
    // Even keys type an x and odd keys rub it out, so the field never grows by more than one
    // character however many keys are timed.
    pty_session_send(session, key % 2 == 0 ? "x" : "\x7f");
    pollfd ready{session->master, POLLIN, 0};
    if (poll(&ready, 1, 2000) <= 0) {
        std::fprintf(stderr, "no echo\n");
        std::exit(1);
    }
    // Taken before the read, so that reading and emulating the echo stay out of the figure.
    double time = seconds_since(start);
    ssize_t length = read(session->master, buffer, sizeof buffer);
    if (length > 0) {
        // These bytes were read past the session's own functions, so they are fed to the emulated
        // terminal by hand to keep its screen true.
        emulated_terminal_feed(&session->terminal, buffer, static_cast<size_t>(length));
    }
    // Drains the rest of this echo; a leftover byte would make the next poll return at once and
    // time nothing.
    pty_session_settle(session, 1);
    return time;
}

// The program in its reason field and the copy-only program side by side, a key to each in turn.
void measure_latency(const std::string& directory, int keys) {
    PtySession program;
    start_at_menu(&program, directory);
    int reason = question_filling(&ApplicationRecord::reason);
    pty_session_send(&program, "1" + worked_example_keys_before(reason));
    pty_session_wait_for(&program, [&] { return emulated_cursor_row(&program.terminal) == field_row(reason); });
    pty_session_settle(&program, 30);

    PtySession copier;
    PtyOptions options;
    options.program = ORVANE_COPY_ONLY_BINARY;
    pty_session_start(&copier, directory, options);
    // Until the copier has set raw mode, the terminal driver would echo keys itself and be timed
    // in its place. cfmakeraw clears ICANON and ECHO together, so the one flag tells of both.
    pty_session_wait_for(&copier, [&] {
        termios modes{};
        tcgetattr(copier.master, &modes);
        return (modes.c_lflag & ICANON) == 0;
    });
    std::vector<double> ours;
    std::vector<double> baseline;
    // Taking turns lets a change in the machine's load fall on both programs alike, and both get
    // the same byte for the same key number.
    for (int key = 0; key < keys; ++key) {
        ours.push_back(echo_time(&program, key));
        baseline.push_back(echo_time(&copier, key));
    }
    pty_session_close(&program);
    pty_session_close(&copier);
    std::printf("echo latency over %d keys: median %.1f us (%.3f x copy-only %.1f us), "
                "99th percentile %.1f us (%.3f x copy-only %.1f us)\n",
                keys, percentile(ours, 0.5) * 1e6, percentile(ours, 0.5) / percentile(baseline, 0.5),
                percentile(baseline, 0.5) * 1e6, percentile(ours, 0.99) * 1e6,
                percentile(ours, 0.99) / percentile(baseline, 0.99), percentile(baseline, 0.99) * 1e6);
}

void measure_start(const std::string& directory, int runs) {
    std::vector<double> menu_times;
    std::vector<double> true_times;
    for (int run = 0; run < runs; ++run) {
        PtySession baseline;
        PtyOptions options;
        options.program = "/bin/true";
        auto start = Clock::now();
        pty_session_start(&baseline, directory, options);
        waitpid(baseline.pid, &baseline.status, 0);
        true_times.push_back(seconds_since(start));
        // The waitpid above has already reaped the child, so the session is told by hand that it
        // has ended.
        baseline.exited = true;
        pty_session_close(&baseline);

        PtySession session;
        start = Clock::now();
        pty_session_start(&session, directory);
        pty_session_wait_for(&session, [&] { return menu_drawn(session); });
        menu_times.push_back(seconds_since(start));
        pty_session_send(&session, "2");
        // Waiting for the exit keeps this run's program from overlapping the next run's timing.
        pty_session_wait_exit(&session);
        pty_session_close(&session);
    }
    std::printf("start to menu drawn: %.2f x starting /bin/true (medians of %d runs: %.2f ms and %.2f ms)\n",
                percentile(menu_times, 0.5) / percentile(true_times, 0.5), runs, percentile(menu_times, 0.5) * 1e3,
                percentile(true_times, 0.5) * 1e3);
}

// CPU time the program uses while it waits at the menu, from /proc.
void measure_idle_cpu(const std::string& directory) {
    PtySession session;
    start_at_menu(&session, directory);
    auto cpu_ticks = [&] {
        std::string stat = read_whole_file("/proc/" + std::to_string(session.pid) + "/stat");
        // The process name stands in parentheses and may itself hold spaces or a parenthesis, so
        // the search is for the last one; 2 more skips it and the space, to the state field.
        const char* fields = stat.c_str() + stat.rfind(')') + 2;
        long utime = 0;
        long stime = 0;
        // Skips the state and ten numbers, fields 3 to 13, to read user and system time from
        // fields 14 and 15.
        std::sscanf(fields, "%*c %*d %*d %*d %*d %*d %*u %*u %*u %*u %*u %ld %ld", &utime, &stime);
        return utime + stime;
    };
    long before = cpu_ticks();
    usleep(2000000);
    long after = cpu_ticks();
    // The count is in whole ticks, so the tick's length is printed beside it: at 100 ticks a
    // second, one is 10 ms.
    std::printf("CPU time while waiting 2 s for a key: %ld clock ticks (1 tick = %.0f ms)\n", after - before,
                1000.0 / static_cast<double>(sysconf(_SC_CLK_TCK)));
    pty_session_send(&session, "2");
    pty_session_wait_exit(&session);
    pty_session_close(&session);
}

// Heap allocations of a whole run under valgrind, when it is there.
void measure_heap(const std::string& directory) {
    if (access("/usr/bin/valgrind", X_OK) != 0) {
        std::printf("heap allocations of a whole run: not measured (valgrind is not installed)\n");
        return;
    }
    std::string log = directory + "/valgrind.log";
    std::string log_option = "--log-file=" + log;
    // The list ends with a null pointer and points into log_option, which must outlive the
    // session's start. The log file keeps valgrind's report off the terminal that the program
    // draws on.
    const char* arguments[] = {"--tool=memcheck", log_option.c_str(), ORVANE_APPGEN_BINARY, nullptr};
    PtyOptions options;
    options.program = "/usr/bin/valgrind";
    options.arguments = arguments;
    PtySession session;
    pty_session_start(&session, directory, options);
    // Programs run many times slower under valgrind, hence the longer limit here and at the exit.
    pty_session_wait_for(&session, [&] { return menu_drawn(session); }, 30000);
    pty_session_send(&session, std::string("1") + worked_example_answers + "abcdq");
    pty_session_wait_exit(&session, 30000);
    pty_session_close(&session);
    // Read only after the exit, since valgrind writes its heap summary when the program ends.
    std::string report = read_whole_file(log);
    size_t usage = report.find("total heap usage:");
    std::string line = usage == std::string::npos ? "no report" : report.substr(usage, report.find('\n', usage) - usage);
    std::printf("heap allocations of a whole run (valgrind): %s\n", line.c_str());
}

}  // namespace

int main() {
    std::string directory = make_temporary_directory();
    ScreenBytes bytes = measure_bytes(directory);
    std::printf("bytes sent to the terminal:\n");
    std::printf("  title menu, from start: %zu (%.2f x its 2000 cells, each written once)\n", bytes.menu,
                static_cast<double>(bytes.menu) / 2000.0);
    std::printf("  questionnaire screen with its first bar: %zu\n", bytes.questionnaire);
    std::printf("  a character typed in the middle of a field: %zu (%.2f x the 1-byte limit)\n", bytes.character,
                static_cast<double>(bytes.character));
    std::printf("  a Backspace: %zu\n", bytes.backspace);
    std::printf("  checklist screen: %zu\n", bytes.checklist);
    std::printf("  the whole first worked example typed key by key, start to end: %zu, for %zu cells changed "
                "(%.2f bytes a cell)\n",
                bytes.whole_run, bytes.whole_run_cells,
                static_cast<double>(bytes.whole_run) / static_cast<double>(bytes.whole_run_cells));
    std::printf("  the same run typed ahead in one write: %zu\n", measure_typed_ahead(directory));
    // An even number of keys leaves the field as it was, each x rubbed out.
    measure_latency(directory, 1000);
    measure_start(directory, 30);
    measure_idle_cpu(directory);
    measure_heap(directory);
    return 0;
}
