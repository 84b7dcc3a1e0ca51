// SIGTERM at every instruction of the code that changes the terminal's modes, publishes the
// hand-back or sends a frame, and of the handlers' part in a stop and continue: at the start,
// after a resize, during and after a stop and continue (SIGHUP too, there), and at the exit. Each time the terminal must come back whole: the caller's modes, the cursor shown,
// autowrap on, the default colours, and the cursor at the start of the row below the last one that
// shows anything. Then SIGTERM and SIGABRT at every instruction of the code that puts the file in
// place, for a new file and for each way an old one takes: each time the old content is whole
// under the name or in the kept copy, a fault leaves no temporary, and SIGTERM takes effect only
// once the file is in place.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <csignal>
#include <cstdio>
#include <string>
#include <sys/wait.h>
#include <functional>
#include <thread>
#include <unistd.h>
#include <vector>

#include "tests/e2e/instruction_tracer.h"
#include "tests/emulated_terminal.h"
#include "tests/temporary_files.h"
#include "tests/worked_example.h"

namespace {

// The code whose every instruction is a place for the signal: the modes and their restore, who
// has the terminal and its taking, the calls on the terminal, the frame and its hand-back, the
// host's entry points, the write loop the frames go through.
const std::vector<std::string> source_files = {"unix/console_modes.cpp",  "unix/terminal_owner.cpp",
                                               "unix/terminal_calls.cpp",  "unix/frame_sender.cpp",
                                               "unix/terminal_output.cpp", "unix/console_host.cpp",
                                               "seam/write_loop.cpp"};
// Among them, these must be there, so that the test never runs over nothing.
const std::vector<std::string> required_functions = {"send_frame(",         "enter_raw_mode(",
                                                     "restore_terminal_within(", "publish_hand_back(",
                                                     "write_whole(",        "take_the_terminal(",
                                                     "write_in_foreground("};

// The job control's own code among the handlers': a stop noted, a continue noted and its hook run,
// the job stopped; an ending signal at each of these too, and SIGHUP besides SIGTERM throughout
// the stop and continue, which a shell's closing sends.
const std::vector<std::string> job_control_handler_files = {"unix/event_handlers.cpp"};
// (Their helpers are inlined into them.)
const std::vector<std::string> job_control_functions = {"note_stop",        "note_continued",
                                                        "note_window_change", "signals_stop_job",
                                                        "signals_take_stop_asked", "signals_take_continued",
                                                        "signals_noticed"};
// The functions of the stop and continue in the terminal's code, where SIGHUP is tried too.
const std::vector<std::string> job_control_terminal_functions = {
    "take_the_terminal", "take_the_terminal_again", "act_on_notices", "mute_terminal_output", "unmute_terminal_output",
    "foreground_is_ours"};

// The code that takes the terminal, sets its modes or sends a frame, for the stops.
const std::vector<std::string> stop_source_files = {"unix/console_modes.cpp", "unix/terminal_owner.cpp",
                                                    "unix/terminal_calls.cpp", "unix/frame_sender.cpp",
                                                    "unix/terminal_output.cpp"};
const std::vector<std::string> stop_required_functions = {"send_frame(", "enter_raw_mode(", "take_the_terminal(",
                                                          "write_in_foreground(", "set_modes_in_foreground("};

constexpr int emulated_rows = 30;
constexpr int emulated_columns = 100;

enum class Phase { start, resize, resumed, exit };
constexpr const char* phase_names[] = {"at the start", "after a resize", "after a stop and continue", "at the exit"};

struct Script {
    std::vector<ScriptStep> steps;
    int phase_wait[4];  // the key waits begun before the passes of each phase
};

// The worked example: the menu and the first keys of the name one by one, a resize, a stop and
// continue, the rest of the answers and the checklist typed at once, then Q.
const std::string typed_at_once = std::string(worked_example_answers).substr(1) + "abcd";

Script make_script() {
    Script script{};
    auto keys = [&script](const std::string& text) {
        for (char key : text) {
            script.steps.push_back({StepKind::key, key, 0, 0});
        }
    };
    script.phase_wait[static_cast<int>(Phase::start)] = 0;
    keys("1J");
    script.steps.push_back({StepKind::resize, 0, emulated_rows, emulated_columns});
    script.phase_wait[static_cast<int>(Phase::resize)] = static_cast<int>(script.steps.size());
    script.steps.push_back({StepKind::stop_and_continue, 0, 0, 0});
    script.phase_wait[static_cast<int>(Phase::resumed)] = static_cast<int>(script.steps.size());
    script.steps.push_back({StepKind::typed_ahead, 0, 0, 0, typed_at_once.c_str()});
    keys("q");
    script.phase_wait[static_cast<int>(Phase::exit)] = static_cast<int>(script.steps.size());
    return script;
}

// The keys the script types from its step first on, all at once.
std::string keys_from(const Script& script, int first) {
    std::string keys;
    for (size_t step = static_cast<size_t>(first); step < script.steps.size(); ++step) {
        if (script.steps[step].kind == StepKind::key) {
            keys += script.steps[step].key;
        } else if (script.steps[step].kind == StepKind::typed_ahead) {
            keys += script.steps[step].text;
        }
    }
    return keys;
}

// Runs each of count jobs once, in parallel: each worker traces its own runs.
void in_parallel(size_t count, const std::function<void(size_t)>& job) {
    std::atomic<size_t> next{0};
    auto work = [&] {
        for (size_t index = next++; index < count; index = next++) {
            job(index);
        }
    };
    unsigned workers = std::max(2u, std::thread::hardware_concurrency());
    std::vector<std::thread> threads;
    for (unsigned worker = 0; worker < workers; ++worker) {
        threads.emplace_back(work);
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
}

// The first twenty failures, and how many of the stops failed.
void report_failures(const std::vector<std::string>& failures) {
    int broken_stops = 0;
    for (const std::string& failure : failures) {
        if (!failure.empty()) {
            if (++broken_stops <= 20) {
                ADD_FAILURE() << failure;
            }
        }
    }
    EXPECT_EQ(broken_stops, 0) << "of " << failures.size() << " stops";
}

std::string hex(std::uint64_t address) {
    char text[32];
    std::snprintf(text, sizeof text, "%#llx", static_cast<unsigned long long>(address));
    return text;
}

struct StopPoint {
    int watched;  // index into the instructions
    Phase phase;
};

// The first pass of each instruction in each phase, as the survey found them; or, once, only in
// the first phase that passes it.
std::vector<StopPoint> stops_in_each_phase(const Script& script, const TraceResult& survey, bool once = false) {
    std::vector<StopPoint> stops;
    std::vector<bool> taken(survey.passes.size(), false);
    for (int phase = 0; phase < 4; ++phase) {
        for (size_t watched = 0; watched < survey.passes.size(); ++watched) {
            const std::vector<int>& passes = survey.passes[watched];
            if ((!once || !taken[watched]) &&
                std::find(passes.begin(), passes.end(), script.phase_wait[phase]) != passes.end()) {
                stops.push_back({static_cast<int>(watched), static_cast<Phase>(phase)});
                taken[watched] = true;
            }
        }
    }
    return stops;
}

// The program's instructions from the given sources, with the functions required among them.
bool read_instructions(const std::vector<std::string>& sources, const std::vector<std::string>& required,
                       ProgramInstructions* instructions) {
    std::string error;
    EXPECT_TRUE(read_program_instructions(ORVANE_APPGEN_BINARY, sources, instructions, &error)) << error;
    bool all_there = error.empty();
    for (const std::string& function : required) {
        bool found = std::any_of(instructions->functions.begin(), instructions->functions.end(),
                                 [&function](const std::string& name) { return name.find(function) != std::string::npos; });
        EXPECT_TRUE(found) << function << " is not among the functions the disassembly gives";
        all_there = all_there && found;
    }
    return all_there;
}

// The handlers' part in a stop and continue, their instructions added to those watched and noted
// apart in job_control.
bool add_job_control_handlers(ProgramInstructions* instructions, std::vector<std::uint64_t>* job_control) {
    ProgramInstructions handlers;
    if (!read_instructions(job_control_handler_files, {"note_stop(", "signals_stop_job("}, &handlers)) {
        return false;
    }
    for (const std::string& function : job_control_functions) {
        const std::vector<std::uint64_t>& own = handlers.by_function[function];
        EXPECT_FALSE(own.empty()) << function << " is not among the handlers' functions";
        job_control->insert(job_control->end(), own.begin(), own.end());
    }
    instructions->addresses.insert(instructions->addresses.end(), job_control->begin(), job_control->end());
    return true;
}

bool row_shows_anything(const EmulatedTerminal* terminal, int row) {
    for (int column = 1; column <= terminal->columns; ++column) {
        EmulatedCell cell = emulated_cell(terminal, column, row);
        if (cell.text != " " || cell.background != -1) {
            return true;
        }
    }
    return false;
}

// The terminal as the program finds it, a shell's prompt on its first row with the cursor after
// it, then what the program sent: a hand-back before any frame must put the shell's next prompt
// at the start of a row of its own.
void feed_after_a_prompt(EmulatedTerminal* terminal, const std::string& output) {
    emulated_terminal_open(terminal, emulated_rows, emulated_columns);
    emulated_terminal_feed(terminal, "$ ", 2);
    emulated_terminal_feed(terminal, output.data(), output.size());
}

// The last row that shows anything once these bytes are drawn.
int last_row_showing(const std::string& output) {
    EmulatedTerminal terminal{};
    feed_after_a_prompt(&terminal, output);
    int last = 0;
    for (int row = 1; row <= emulated_rows; ++row) {
        last = row_shows_anything(&terminal, row) ? row : last;
    }
    emulated_terminal_close(&terminal);
    return last;
}

// What of the terminal is not back after the run; empty when all is. The cursor belongs on the
// row below the last that shows anything, or, while a frame is on its way, below the last of
// those the frame being drawn shows (drawing_last).
std::string broken_after(const TraceResult& run, int drawing_last, int signal_number = SIGTERM) {
    std::string broken;
    if (!run.error.empty()) {
        return run.error;
    }
    if (!WIFSIGNALED(run.status) || WTERMSIG(run.status) != signal_number) {
        broken += std::string("not ended by ") + strsignal(signal_number) + "; ";
    }
    const termios& before = run.initial_modes;
    const termios& after = run.final_modes;
    if (before.c_lflag != after.c_lflag || before.c_iflag != after.c_iflag || before.c_oflag != after.c_oflag ||
        before.c_cflag != after.c_cflag || before.c_cc[VMIN] != after.c_cc[VMIN] ||
        before.c_cc[VTIME] != after.c_cc[VTIME]) {
        broken += "line discipline; ";
    }
    size_t autowrap_off = run.output.rfind("\x1b[?7l");
    size_t autowrap_on = run.output.rfind("\x1b[?7h");
    if (autowrap_off != std::string::npos && (autowrap_on == std::string::npos || autowrap_on < autowrap_off)) {
        broken += "autowrap off; ";
    }
    EmulatedTerminal terminal{};
    feed_after_a_prompt(&terminal, run.output);
    if (!terminal.cursor_visible) {
        broken += "cursor hidden; ";
    }
    if (!emulated_pen_is_default(&terminal)) {
        broken += "colours left in force; ";
    }
    int last = 0;
    for (int row = 1; row <= emulated_rows; ++row) {
        last = row_shows_anything(&terminal, row) ? row : last;
    }
    // A program that sent nothing leaves the terminal, the cursor included, as it found it.
    int cursor_row = emulated_cursor_row(&terminal);
    bool row_right = cursor_row == std::min(last + 1, emulated_rows) ||
                     (cursor_row > last && cursor_row <= std::max(last, drawing_last) + 1);
    if (!run.output.empty() && (emulated_cursor_column(&terminal) != 1 || !row_right)) {
        broken += "cursor at row " + std::to_string(cursor_row) + " column " +
                  std::to_string(emulated_cursor_column(&terminal)) + " below row " + std::to_string(last) +
                  " that shows the last; ";
    }
    emulated_terminal_close(&terminal);
    return broken;
}

TEST(EveryInstruction, SigtermAtEachLeavesTheTerminalWhole) {
#if !defined(__x86_64__)
    GTEST_SKIP() << "the tracer's breakpoints and registers are x86-64's";
#else
    ProgramInstructions instructions;
    ASSERT_TRUE(read_instructions(source_files, required_functions, &instructions));
    std::vector<std::uint64_t> job_control;
    ASSERT_TRUE(add_job_control_handlers(&instructions, &job_control));
    for (const std::string& function : job_control_terminal_functions) {
        const std::vector<std::uint64_t>& own = instructions.by_function[function];
        EXPECT_FALSE(own.empty()) << function << " is not among the terminal's functions";
        job_control.insert(job_control.end(), own.begin(), own.end());
    }
    Script script = make_script();
    std::string directory = make_temporary_directory();

    // A first run finds which instructions each phase passes.
    TracePlan survey_plan;
    survey_plan.script = &script.steps;
    survey_plan.watched = instructions.addresses;
    survey_plan.watch_from.assign(script.phase_wait, script.phase_wait + 4);
    TraceResult survey;
    trace_program(ORVANE_APPGEN_BINARY, instructions, survey_plan, directory, &survey);
    if (survey.error.rfind("ptrace: ", 0) == 0) {
        GTEST_SKIP() << "this system lets no test trace its own child (" << survey.error << ")";
    }
    ASSERT_EQ(survey.error, "");
    ASSERT_TRUE(WIFEXITED(survey.status) && WEXITSTATUS(survey.status) == 0) << "the traced run did not finish";
    ASSERT_EQ(read_whole_file(directory + "/Smith.app"), worked_example_file);

    // The last row each phase's frame shows, from what the first run had written by the next wait.
    int phase_last_row[4] = {};
    for (int phase = 0; phase < 3; ++phase) {
        size_t next_wait = static_cast<size_t>(script.phase_wait[phase]);
        ASSERT_LT(next_wait, survey.written_at_wait.size());
        size_t written = static_cast<size_t>(survey.written_at_wait[next_wait]);
        phase_last_row[phase] = last_row_showing(survey.output.substr(0, written));
    }

    struct EndingStop {
        StopPoint point;
        int signal_number;
    };
    std::vector<EndingStop> stops;
    int per_phase[4] = {};
    int job_control_stops = 0;
    for (const StopPoint& point : stops_in_each_phase(script, survey)) {
        ++per_phase[static_cast<int>(point.phase)];
        stops.push_back({point, SIGTERM});
        std::uint64_t address = instructions.addresses[static_cast<size_t>(point.watched)];
        bool in_stop = point.phase == Phase::resize || point.phase == Phase::resumed;
        if (in_stop && std::find(job_control.begin(), job_control.end(), address) != job_control.end()) {
            stops.push_back({point, SIGHUP});
            ++job_control_stops;
        }
    }
    for (int phase = 0; phase < 4; ++phase) {
        EXPECT_GT(per_phase[phase], 0) << "no instruction passed " << phase_names[phase];
    }
    EXPECT_GT(job_control_stops, 0) << "no instruction of the stop and continue passed";

    // Then one run for each stop, the signal there.
    std::vector<std::string> failures(stops.size());
    in_parallel(stops.size(), [&](size_t index) {
            const StopPoint& stop = stops[index].point;
            const int signal_number = stops[index].signal_number;
            TracePlan plan;
            plan.script = &script.steps;
            plan.watched = {instructions.addresses[static_cast<size_t>(stop.watched)]};
            plan.watch_from = {script.phase_wait[static_cast<int>(stop.phase)]};
            plan.kill_at_first_pass = true;
            plan.kill_signal = signal_number;
            TraceResult run;
            // A directory of its own, so that the file's write passes the write loop as in the first run.
            trace_program(ORVANE_APPGEN_BINARY, instructions, plan, make_temporary_directory(), &run);
            std::string broken = broken_after(run, phase_last_row[static_cast<int>(stop.phase)], signal_number);
            if (run.passes.size() != 1 || run.passes[0].size() != 1 || run.passes[0][0] != script.phase_wait[static_cast<int>(stop.phase)]) {
                broken += "the run did not reach the same pass; ";
            }
            if (!broken.empty()) {
                std::string where = hex(instructions.addresses[static_cast<size_t>(stop.watched)]);
                failures[index] = std::string(phase_names[static_cast<int>(stop.phase)]) + ", " + strsignal(signal_number) +
                                  " at " + where + ": " + broken;
            }
    });
    report_failures(failures);
    std::printf("%zu stops: %d at the start, %d after a resize, %d after a stop and continue, %d at the exit; "
                "SIGHUP too at %d of the stop and continue's\n",
                stops.size(), per_phase[0], per_phase[1], per_phase[2], per_phase[3], job_control_stops);
#endif
}

// SIGTERM and SIGHUP at each instruction a background start runs before its first key wait: the
// program started as a job in the background stops its job until the shell brings it to the
// foreground, then takes the terminal; an ending signal anywhere in that leaves the terminal whole.
TEST(EveryInstruction, EndingSignalAtEachOfABackgroundStartLeavesTheTerminalWhole) {
#if !defined(__x86_64__)
    GTEST_SKIP() << "the tracer's breakpoints and registers are x86-64's";
#else
    ProgramInstructions instructions;
    ASSERT_TRUE(read_instructions(source_files, required_functions, &instructions));
    std::vector<std::uint64_t> job_control;
    ASSERT_TRUE(add_job_control_handlers(&instructions, &job_control));
    const std::vector<ScriptStep> script = {{StepKind::key, '2', 0, 0}};
    TracePlan survey_plan;
    survey_plan.script = &script;
    survey_plan.watched = instructions.addresses;
    survey_plan.watch_from = {0};
    survey_plan.as_job = true;
    survey_plan.started_in_background = true;
    TraceResult survey;
    trace_program(ORVANE_APPGEN_BINARY, instructions, survey_plan, make_temporary_directory(), &survey);
    if (survey.error.rfind("ptrace: ", 0) == 0) {
        GTEST_SKIP() << "this system lets no test trace its own child (" << survey.error << ")";
    }
    ASSERT_EQ(survey.error, "");
    ASSERT_TRUE(WIFEXITED(survey.status) && WEXITSTATUS(survey.status) == 0) << "the traced job did not finish";
    ASSERT_FALSE(survey.written_at_wait.empty());
    int drawn_last = last_row_showing(survey.output.substr(0, static_cast<size_t>(survey.written_at_wait[0])));
    struct EndingStop {
        size_t watched;
        int signal_number;
    };
    std::vector<EndingStop> stops;
    for (size_t watched = 0; watched < survey.passes.size(); ++watched) {
        const std::vector<int>& passes = survey.passes[watched];
        if (std::find(passes.begin(), passes.end(), 0) != passes.end()) {
            for (int signal_number : {SIGTERM, SIGHUP}) {
                stops.push_back({watched, signal_number});
            }
        }
    }
    EXPECT_GT(stops.size(), 0u) << "no instruction passed before the first key wait";
    std::vector<std::string> failures(stops.size());
    in_parallel(stops.size(), [&](size_t index) {
        const EndingStop& stop = stops[index];
        TracePlan plan;
        plan.script = &script;
        plan.watched = {instructions.addresses[stop.watched]};
        plan.watch_from = {0};
        plan.as_job = true;
        plan.started_in_background = true;
        plan.kill_at_first_pass = true;
        plan.kill_signal = stop.signal_number;
        TraceResult run;
        trace_program(ORVANE_APPGEN_BINARY, instructions, plan, make_temporary_directory(), &run);
        std::string broken = broken_after(run, drawn_last, stop.signal_number);
        if (!broken.empty()) {
            failures[index] = std::string(strsignal(stop.signal_number)) + " at " +
                              hex(instructions.addresses[stop.watched]) + ": " + broken;
        }
    });
    report_failures(failures);
    std::printf("%zu stops in a background start, half of them SIGHUP\n", stops.size());
#endif
}

// The code that puts the file in place.
const std::vector<std::string> file_source_files = {"unix/file_replacement.cpp"};

enum class OldFile { none, renamed, in_place };
struct FileCase {
    OldFile old;
    const char* name;
};
constexpr FileCase file_cases[] = {{OldFile::none, "a new file"},
                                   {OldFile::renamed, "an old file replaced by a renamed one"},
                                   {OldFile::in_place, "an old file rewritten in place"}};

constexpr char old_content[] = "the old application\n";

// A directory of its own with the old file in it: with a second link, it is rewritten in place.
std::string directory_with(OldFile old) {
    std::string directory = make_temporary_directory();
    if (old != OldFile::none) {
        FILE* file = std::fopen((directory + "/Smith.app").c_str(), "wb");
        std::fputs(old_content, file);
        std::fclose(file);
    }
    if (old == OldFile::in_place) {
        link((directory + "/Smith.app").c_str(), (directory + "/Other.app").c_str());
    }
    return directory;
}

// What of the file's promise a run ended by the signal broke; empty when none. held: the signal
// came while the file was being written, so that an ending one waits until the file is in place.
std::string file_broken_after(const std::string& directory, OldFile old, int signal_number, bool held) {
    std::string named = read_whole_file(directory + "/Smith.app");
    std::string kept = read_whole_file(directory + "/Smith.app~");
    std::string listing = list_files(directory);
    bool kept_there = listing.find("Smith.app~") != std::string::npos;
    std::string broken;
    if (listing.find(".Smith.app.") != std::string::npos) {
        broken += "a temporary left: " + listing + "; ";
    }
    bool old_whole = old == OldFile::none ? listing.find("Smith.app") == std::string::npos : named == old_content;
    bool new_whole = named == worked_example_file;
    if (signal_number == SIGTERM) {
        if (held ? !new_whole : !(old_whole || new_whole)) {
            broken += held ? "not the new file whole; " : "neither the old file whole nor the new one; ";
        }
        if (kept_there) {
            broken += "the copy left; ";
        }
    } else if (!(old_whole || new_whole || (old == OldFile::in_place && kept == old_content))) {
        broken += "the old content whole nowhere; ";
    }
    if (kept_there && kept != old_content) {
        broken += "a copy not whole; ";
    }
    if (old == OldFile::in_place && read_whole_file(directory + "/Other.app") != named) {
        broken += "the other link no longer the file; ";
    }
    return broken;
}

TEST(EveryInstruction, SignalAtEachOfTheFilesWriteKeepsItsPromise) {
#if !defined(__x86_64__)
    GTEST_SKIP() << "the tracer's breakpoints and registers are x86-64's";
#else
    ProgramInstructions instructions;
    std::string error;
    ASSERT_TRUE(read_program_instructions(ORVANE_APPGEN_BINARY, file_source_files, &instructions, &error)) << error;
    const std::vector<std::uint64_t>& hold_returns = instructions.after_calls["signals_hold_for_file"];
    ASSERT_EQ(hold_returns.size(), 1u) << "the file's write holds the ending signals once";
    static const std::string keys = std::string("1") + worked_example_answers + "abcdq";
    const std::vector<ScriptStep> script = {{StepKind::typed_ahead, 0, 0, 0, keys.c_str()}};

    struct FileStop {
        const FileCase* file_case;
        size_t watched;
        int signal_number;
        bool held;
    };
    std::vector<FileStop> stops;
    std::vector<bool> taken(instructions.addresses.size(), false);
    for (const FileCase& file_case : file_cases) {
        // A first run finds which instructions the write passes, and in which order.
        TracePlan survey_plan;
        survey_plan.script = &script;
        survey_plan.watched = instructions.addresses;
        survey_plan.watch_from = {1};
        TraceResult survey;
        std::string directory = directory_with(file_case.old);
        trace_program(ORVANE_APPGEN_BINARY, instructions, survey_plan, directory, &survey);
        if (survey.error.rfind("ptrace: ", 0) == 0) {
            GTEST_SKIP() << "this system lets no test trace its own child (" << survey.error << ")";
        }
        ASSERT_EQ(survey.error, "") << file_case.name;
        ASSERT_TRUE(WIFEXITED(survey.status) && WEXITSTATUS(survey.status) == 0) << file_case.name;
        ASSERT_EQ(read_whole_file(directory + "/Smith.app"), worked_example_file) << file_case.name;
        size_t hold_return = static_cast<size_t>(
            std::find(instructions.addresses.begin(), instructions.addresses.end(), hold_returns[0]) -
            instructions.addresses.begin());
        ASSERT_FALSE(survey.pass_order[hold_return].empty()) << file_case.name << ": the hold was not passed";
        long held_from = survey.pass_order[hold_return][0];
        // Each instruction in the first way that runs it.
        for (size_t watched = 0; watched < survey.passes.size(); ++watched) {
            if (!survey.passes[watched].empty() && !taken[watched]) {
                taken[watched] = true;
                bool held = survey.pass_order[watched][0] >= held_from;
                for (int signal_number : {SIGTERM, SIGABRT}) {
                    stops.push_back({&file_case, watched, signal_number, held});
                }
            }
        }
    }

    // Then one run for each stop and signal.
    std::vector<std::string> failures(stops.size());
    in_parallel(stops.size(), [&](size_t index) {
        const FileStop& stop = stops[index];
        TracePlan plan;
        plan.script = &script;
        plan.watched = {instructions.addresses[stop.watched]};
        plan.watch_from = {1};
        plan.kill_at_first_pass = true;
        plan.kill_signal = stop.signal_number;
        TraceResult run;
        std::string directory = directory_with(stop.file_case->old);
        trace_program(ORVANE_APPGEN_BINARY, instructions, plan, directory, &run);
        std::string broken = broken_after(run, 1, stop.signal_number);
        if (run.passes.size() != 1 || run.passes[0].size() != 1) {
            broken += "the run did not reach the same pass; ";
        }
        broken += file_broken_after(directory, stop.file_case->old, stop.signal_number, stop.held);
        if (!broken.empty()) {
            failures[index] = std::string(stop.file_case->name) + ", " + strsignal(stop.signal_number) + " at " +
                              hex(instructions.addresses[stop.watched]) + (stop.held ? " (held)" : "") + ": " + broken;
        }
    });
    report_failures(failures);
    std::printf("%zu stops in the file's write, each with SIGTERM and SIGABRT\n", stops.size() / 2);
#endif
}

// SIGSTOP at every instruction of the code that takes the terminal, sets its modes or sends a
// frame, each in the first of the phases above that runs it (most at the start), the program run
// as a shell's job; once it is stopped, the shell takes the foreground back with its own modes
// (without TOSTOP, as bash's are) and continues the job in the background (bg). Until the program
// has stopped itself there, no byte of it reaches the terminal and its modes stay the shell's;
// brought back (fg), it takes the terminal again and paints the whole screen, and the run ends
// with the file whole and the shell's modes back. With SIGTTOU at its default and ignored.
// The shell takes the foreground just as the program changes the terminal's modes, so that the
// terminal refuses the change, and gives it back just after, before the program looks at whose
// the foreground is: at each call that sets the modes, the program makes the change again (or
// stops, to be brought back) and the run goes on whole, never ending as if the terminal had gone.
TEST(EveryInstruction, ForegroundTakenAndGivenBackAroundEachModeChange) {
#if !defined(__x86_64__)
    GTEST_SKIP() << "the tracer's breakpoints and registers are x86-64's";
#else
    ProgramInstructions instructions;
    ASSERT_TRUE(read_instructions({"unix/terminal_calls.cpp", "unix/console_modes.cpp"},
                                  {"enter_raw_mode("}, &instructions));
    const std::vector<std::uint64_t>& after_each = instructions.after_calls["tcsetattr"];
    ASSERT_FALSE(after_each.empty()) << "no call that sets the modes among the instructions";
    Script script = make_script();
    std::vector<std::string> failures(after_each.size());
    in_parallel(after_each.size(), [&](size_t index) {
        auto after = std::find(instructions.addresses.begin(), instructions.addresses.end(), after_each[index]);
        if (after == instructions.addresses.begin() || after == instructions.addresses.end()) {
            failures[index] = "the call before " + hex(after_each[index]) + " is not among the instructions";
            return;
        }
        TracePlan plan;
        plan.script = &script.steps;
        plan.watched = {*(after - 1), *after};  // the call itself, and the instruction it returns to
        plan.watch_from = {0, 0};
        plan.as_job = true;
        plan.foreground_away_and_back = true;
        TraceResult run;
        std::string directory = make_temporary_directory();
        trace_program(ORVANE_APPGEN_BINARY, instructions, plan, directory, &run);
        std::string broken = run.error.empty() ? "" : run.error + "; ";
        if (!run.foreground_taken || !run.foreground_given_back) {
            broken += "the call was never made with the foreground away; ";
        }
        if (!WIFEXITED(run.status) || WEXITSTATUS(run.status) != 0) {
            broken += "the run did not end well: wait status " + std::to_string(run.status) + "; ";
        }
        if (read_whole_file(directory + "/Smith.app") != worked_example_file) {
            broken += "the file not whole; ";
        }
        if (!broken.empty()) {
            failures[index] = "around the call before " + hex(after_each[index]) + ": " + broken;
        }
    });
    for (const std::string& failure : failures) {
        EXPECT_EQ(failure, "");
    }
#endif
}

TEST(EveryInstruction, SigstopAtEachLeavesNothingOnTheShellsTerminal) {
#if !defined(__x86_64__)
    GTEST_SKIP() << "the tracer's breakpoints and registers are x86-64's";
#else
    ProgramInstructions instructions;
    ASSERT_TRUE(read_instructions(stop_source_files, stop_required_functions, &instructions));
    Script script = make_script();
    struct JobStop {
        StopPoint point;
        bool ttou_ignored;
    };
    std::vector<JobStop> stops;
    for (bool ttou_ignored : {false, true}) {
        TracePlan survey_plan;
        survey_plan.script = &script.steps;
        survey_plan.watched = instructions.addresses;
        survey_plan.watch_from.assign(script.phase_wait, script.phase_wait + 4);
        survey_plan.as_job = true;
        survey_plan.job_ignores_ttou = ttou_ignored;
        TraceResult survey;
        std::string directory = make_temporary_directory();
        trace_program(ORVANE_APPGEN_BINARY, instructions, survey_plan, directory, &survey);
        if (survey.error.rfind("ptrace: ", 0) == 0) {
            GTEST_SKIP() << "this system lets no test trace its own child (" << survey.error << ")";
        }
        ASSERT_EQ(survey.error, "");
        ASSERT_TRUE(WIFEXITED(survey.status) && WEXITSTATUS(survey.status) == 0) << "the traced job did not finish";
        ASSERT_EQ(read_whole_file(directory + "/Smith.app"), worked_example_file);
        for (const StopPoint& point : stops_in_each_phase(script, survey, true)) {
            stops.push_back({point, ttou_ignored});
        }
    }
    std::vector<std::string> failures(stops.size());
    in_parallel(stops.size(), [&](size_t index) {
        const JobStop& stop = stops[index];
        int phase_wait = script.phase_wait[static_cast<int>(stop.point.phase)];
        std::string rest = keys_from(script, phase_wait);
        TracePlan plan;
        plan.script = &script.steps;
        plan.watched = {instructions.addresses[static_cast<size_t>(stop.point.watched)]};
        plan.watch_from = {phase_wait};
        plan.as_job = true;
        plan.job_ignores_ttou = stop.ttou_ignored;
        plan.stop_at_first_pass = true;
        plan.after_stop = rest.c_str();
        TraceResult run;
        std::string directory = make_temporary_directory();
        trace_program(ORVANE_APPGEN_BINARY, instructions, plan, directory, &run);
        std::string broken = run.error.empty() ? "" : run.error + "; ";
        if (!WIFEXITED(run.status) || WEXITSTATUS(run.status) != 0) {
            broken += "the run did not end well: wait status " + std::to_string(run.status) + "; ";
        }
        if (!run.written_in_background.empty()) {
            broken += "drew in the background: " + run.written_in_background.substr(0, 40) + "; ";
        }
        if (run.modes_changed_in_background) {
            broken += "changed the modes in the background; ";
        }
        if (run.stopped_in_background && !run.taken_again_at_fg) {
            broken += "not painted whole at fg; ";
        }
        if (!run.stopped_in_background && stop.point.phase != Phase::exit) {
            broken += "not stopped in the background; ";
        }
        if (read_whole_file(directory + "/Smith.app") != worked_example_file) {
            broken += "the file not whole; ";
        }
        if (run.initial_modes.c_lflag != run.final_modes.c_lflag || run.initial_modes.c_iflag != run.final_modes.c_iflag ||
            run.initial_modes.c_oflag != run.final_modes.c_oflag) {
            broken += "the shell's modes not back; ";
        }
        if (!broken.empty()) {
            failures[index] = std::string(phase_names[static_cast<int>(stop.point.phase)]) +
                              (stop.ttou_ignored ? ", SIGTTOU ignored" : "") + ", at " +
                              hex(instructions.addresses[static_cast<size_t>(stop.point.watched)]) + ": " + broken;
        }
    });
    report_failures(failures);
    std::printf("%zu stops, half with SIGTTOU ignored\n", stops.size());
#endif
}

// The handlers' code, for a second signal while the first one's handler runs.
const std::vector<std::string> handler_source_files = {"unix/event_handlers.cpp"};

// A second signal at each instruction of the handler that a first one runs, the ending one's and
// the fault's: it waits, since no handler is interrupted by another, and the program ends by the
// first signal with the terminal whole, never by the second halfway through the first's restore.
TEST(EveryInstruction, SecondSignalInAHandlerWaitsForTheFirstToEnd) {
#if !defined(__x86_64__)
    GTEST_SKIP() << "the tracer's breakpoints and registers are x86-64's";
#else
    ProgramInstructions instructions;
    ASSERT_TRUE(read_instructions(handler_source_files, {"end_after_hand_back(", "on_fault("}, &instructions));
    const struct {
        const char* handler;
        int first;
        int second;
    } cases[] = {{"end_after_hand_back", SIGTERM, SIGHUP}, {"on_fault", SIGABRT, SIGTERM}};
    struct SecondSignal {
        std::uint64_t address;
        int first;
        int second;
    };
    std::vector<SecondSignal> places;
    std::vector<std::vector<ScriptStep>> scripts(2);
    for (size_t index = 0; index < 2; ++index) {
        // The menu, a key, then the first signal as the program waits for the next.
        scripts[index] = {{StepKind::key, '1', 0, 0}, {StepKind::signal, 0, cases[index].first, 0}};
        const std::vector<std::uint64_t>& handler = instructions.by_function[cases[index].handler];
        ASSERT_FALSE(handler.empty()) << cases[index].handler;
        for (std::uint64_t address : handler) {
            places.push_back({address, cases[index].first, cases[index].second});
        }
    }
    std::vector<std::string> failures(places.size());
    in_parallel(places.size(), [&](size_t index) {
        const SecondSignal& place = places[index];
        TracePlan plan;
        plan.script = &scripts[place.first == SIGTERM ? 0 : 1];
        plan.watched = {place.address};
        plan.watch_from = {2};
        plan.kill_at_first_pass = true;
        plan.kill_signal = place.second;
        TraceResult run;
        trace_program(ORVANE_APPGEN_BINARY, instructions, plan, make_temporary_directory(), &run);
        if (run.passes.size() != 1 || run.passes[0].empty()) {
            return;  // a branch of the handler this signal does not take
        }
        std::string broken = broken_after(run, emulated_rows, place.first);
        if (!broken.empty()) {
            failures[index] = std::string(strsignal(place.first)) + " then " + strsignal(place.second) + " at " +
                              hex(place.address) + ": " + broken;
        }
    });
    report_failures(failures);
#endif
}

// A stack overflow (the stack pointer set where nothing is mapped, as the program waits for a key)
// still hands the terminal back: the fault handlers run on a stack of their own.
TEST(EveryInstruction, StackOverflowStillHandsTheTerminalBack) {
#if !defined(__x86_64__)
    GTEST_SKIP() << "the tracer's breakpoints and registers are x86-64's";
#else
    ProgramInstructions instructions;
    ASSERT_TRUE(read_instructions(source_files, required_functions, &instructions));
    const std::vector<ScriptStep> script = {{StepKind::key, '1', 0, 0}, {StepKind::stack_overflow, 0, 0, 0}};
    TracePlan plan;
    plan.script = &script;
    TraceResult run;
    trace_program(ORVANE_APPGEN_BINARY, instructions, plan, make_temporary_directory(), &run);
    if (run.error.rfind("ptrace: ", 0) == 0) {
        GTEST_SKIP() << "this system lets no test trace its own child (" << run.error << ")";
    }
    EXPECT_EQ(broken_after(run, emulated_rows, SIGSEGV), "");
#endif
}

}  // namespace
