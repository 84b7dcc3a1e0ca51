// The built program under faults from outside: the terminal going away, signals at every stage,
// stop and continue, resizes while typing, type-ahead, pastes, every code typed, terminal sizes.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstring>
#include <sstream>
#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/select.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include "seam/exit_statuses.h"
#include "console/screen_helpers.h"
#include "tests/e2e/form_waits.h"
#include "tests/e2e/pty_session.h"
#include "tests/reference_glyphs.h"
#include "tests/worked_example.h"

namespace {

// The stages a fault can find the program in; empty_field is the first question before a key,
// with the cursor in column 1.
enum class Stage { menu, field, phone, checklist, empty_field };

// The stages that TerminalClosingAtEveryStage walks through. empty_field is left out here; the
// ExitState table is what reaches it.
const Stage stages[] = {Stage::menu, Stage::field, Stage::phone, Stage::checklist};

// The enum value is the index into names, so a new Stage needs its name at the same position in
// this array.
const char* stage_name(Stage stage) {
    const char* names[] = {"menu", "field", "phone", "checklist", "empty_field"};
    return names[static_cast<int>(stage)];
}

// The reason's question, whose answer is the file's Reason line.
const int reason_question = question_filling(&ApplicationRecord::reason);

// The CPU time a process has taken, in clock ticks (utime and stime, proc(5)); -1 without /proc.
long cpu_ticks(pid_t pid) {
    std::string stat = read_whole_file("/proc/" + std::to_string(pid) + "/stat");
    size_t name_end = stat.rfind(')');
    if (name_end == std::string::npos) {
        return -1;
    }
    std::istringstream fields(stat.substr(name_end + 2));
    std::string field;
    long ticks = 0;
    for (int index = 3; fields >> field && index <= 15; ++index) {
        if (index == 14 || index == 15) {
            ticks += std::stol(field);
        }
    }
    return ticks;
}

class FaultRun : public testing::Test {
protected:
    void start(PtyOptions options = {}) {
        directory = make_temporary_directory();
        pty_session_start(&session, directory, options);
        session_open = true;
        ASSERT_TRUE(wait_for_menu(&session));
    }
    void TearDown() override { stop(); }

    // May be called more than once: the flag makes the call from TearDown() do nothing after a
    // test has already stopped its session.
    void stop() {
        if (session_open) {
            pty_session_close(&session);
            session_open = false;
        }
    }

    void go_to(Stage stage) {
        if (stage == Stage::field) {
            pty_session_send(&session, "1Jo");
            ASSERT_TRUE(wait_for_answer(&session, 0, "Jo"));
        } else if (stage == Stage::phone) {
            pty_session_send(&session, "1" + worked_example_keys_before(phone_question()) + "612");
            ASSERT_TRUE(wait_for_answer(&session, phone_question(), "1-612-"));
        } else if (stage == Stage::checklist) {
            pty_session_send(&session, std::string("1") + worked_example_answers + "a");
            ASSERT_TRUE(wait_for_mark(&session, 'A'));
        } else if (stage == Stage::empty_field) {
            pty_session_send(&session, "1");
            ASSERT_TRUE(pty_session_wait_for_cursor(&session, 1, field_row(0)));
            ASSERT_TRUE(wait_for_question(&session, 0));
            pty_session_settle(&session, 20);
        }
    }

    // Reads the modes through the master, which on Linux gives those of the terminal side. True
    // only with line editing, echo and signal keys all turned off.
    bool raw() {
        termios modes{};
        tcgetattr(session.master, &modes);
        return (modes.c_lflag & (ICANON | ECHO | ISIG)) == 0;
    }

    // Compares the list of differences instead of a bool, so that a failure prints which modes
    // were not put back.
    void expect_cooked() { EXPECT_EQ(pty_mode_differences(&session), ""); }

    // For runs that should succeed: the keys must take the program to its end, and its exit status
    // must be 0. After it returns, the output file can be read.
    void finish_run(const std::string& keys) {
        pty_session_send(&session, keys);
        ASSERT_TRUE(pty_session_wait_exit(&session, 10000));
        ASSERT_EQ(pty_exit_code(&session), 0);
    }

    // Made anew for each session, and where the tests look for the file the program writes. Read
    // what is needed from it before the next start() replaces the path.
    std::string directory;
    PtySession session;
    // True while session needs closing. A test that calls pty_session_start itself must set it, or
    // TearDown() leaves that session open.
    bool session_open = false;
};

TEST_F(FaultRun, TerminalClosingAtEveryStageEndsWithinASecondAndWritesNoFile) {
    for (Stage stage : stages) {
        ASSERT_NO_FATAL_FAILURE(start());
        ASSERT_NO_FATAL_FAILURE(go_to(stage));
        // Closing the master hangs up the terminal, as when a terminal window is closed: the
        // kernel sends SIGHUP, and further reads on the terminal fail.
        close(session.master);
        // Keeps session.master an open descriptor for whatever still uses it, now that the
        // pseudo-terminal is gone.
        session.master = open("/dev/null", O_RDONLY);
        int status = 0;
        pid_t ended = 0;
        // At most 100 polls of 10 ms each, which makes the one second in the test's name. With
        // WNOHANG, waitpid returns 0 while the program still runs.
        for (int wait = 0; wait < 100 && ended == 0; ++wait) {
            usleep(10000);
            ended = waitpid(session.pid, &status, WNOHANG);
        }
        ASSERT_EQ(ended, session.pid) << stage_name(stage);
        // The waitpid above has already collected the process, so the session is told that no exit
        // is left to wait for.
        session.exited = true;
        // Two endings are accepted, since either the signal or the failed terminal access may come
        // first: death by SIGHUP, or exit status 3.
        bool hung_up = WIFSIGNALED(status) && WTERMSIG(status) == SIGHUP;
        bool lost = WIFEXITED(status) && WEXITSTATUS(status) == 3;
        EXPECT_TRUE(hung_up || lost) << stage_name(stage) << ": wait status " << status;
        // The answers are unfinished at each of these stages, so not even a partial file may be
        // left behind.
        EXPECT_EQ(count_files(directory), 0) << stage_name(stage);
        stop();
    }
}

// Every way out hands the terminal back whole: its line discipline, the cursor shown, the default
// colours in force and the cursor at the start of a line, with the screen left as it was.
enum class Ending { file_written, quit, file_not_written, signal, stopped };

// One row of the table below. signal_number is used for Ending::signal and Ending::stopped, and is
// 0 for the others. name becomes part of the test's name, so it must be unique and hold only
// letters, digits and underscores.
struct ExitCase {
    const char* name;
    Stage stage;
    Ending ending;
    int signal_number;
};

// GoogleTest finds this by argument-dependent lookup and prints the case's name instead of the
// struct's raw bytes.
void PrintTo(const ExitCase& test, std::ostream* out) {
    *out << test.name;
}

// SIGTERM, SIGHUP, SIGINT and SIGQUIT are each sent at the menu, in a field, in the phone number
// and at the checklist, because the screen to be handed back differs. The remaining signals are
// sampled at one or two stages each.
const ExitCase exit_cases[] = {
    {"after_the_file", Stage::checklist, Ending::file_written, 0},
    {"after_two", Stage::menu, Ending::quit, 0},
    {"status_one", Stage::checklist, Ending::file_not_written, 0},
    {"term_at_menu", Stage::menu, Ending::signal, SIGTERM},
    {"hup_at_menu", Stage::menu, Ending::signal, SIGHUP},
    {"int_at_menu", Stage::menu, Ending::signal, SIGINT},
    {"quit_at_menu", Stage::menu, Ending::signal, SIGQUIT},
    {"term_in_field", Stage::field, Ending::signal, SIGTERM},
    {"hup_in_field", Stage::field, Ending::signal, SIGHUP},
    {"int_in_field", Stage::field, Ending::signal, SIGINT},
    {"quit_in_field", Stage::field, Ending::signal, SIGQUIT},
    {"term_in_phone", Stage::phone, Ending::signal, SIGTERM},
    {"hup_in_phone", Stage::phone, Ending::signal, SIGHUP},
    {"int_in_phone", Stage::phone, Ending::signal, SIGINT},
    {"quit_in_phone", Stage::phone, Ending::signal, SIGQUIT},
    {"term_at_checklist", Stage::checklist, Ending::signal, SIGTERM},
    {"hup_at_checklist", Stage::checklist, Ending::signal, SIGHUP},
    {"int_at_checklist", Stage::checklist, Ending::signal, SIGINT},
    {"quit_at_checklist", Stage::checklist, Ending::signal, SIGQUIT},
    {"segv_at_menu", Stage::menu, Ending::signal, SIGSEGV},
    {"abrt_in_field", Stage::field, Ending::signal, SIGABRT},
    {"bus_in_phone", Stage::phone, Ending::signal, SIGBUS},
    {"fpe_at_checklist", Stage::checklist, Ending::signal, SIGFPE},
    {"ill_at_menu", Stage::menu, Ending::signal, SIGILL},
    {"pwr_at_menu", Stage::menu, Ending::signal, SIGPWR},
    {"io_in_field", Stage::field, Ending::signal, SIGIO},
    {"stkflt_in_phone", Stage::phone, Ending::signal, SIGSTKFLT},
    {"rtmin_at_checklist", Stage::checklist, Ending::signal, SIGRTMIN},
    {"rtmax_at_menu", Stage::menu, Ending::signal, SIGRTMAX},
    {"usr1_in_field", Stage::field, Ending::signal, SIGUSR1},
    {"alrm_at_checklist", Stage::checklist, Ending::signal, SIGALRM},
    {"tstp_in_field", Stage::field, Ending::stopped, SIGTSTP},
    {"tstp_at_checklist", Stage::checklist, Ending::stopped, SIGTSTP},
    {"ttin_in_field", Stage::field, Ending::stopped, SIGTTIN},
    {"ttou_at_menu", Stage::menu, Ending::stopped, SIGTTOU},
    {"term_in_column_1", Stage::empty_field, Ending::signal, SIGTERM},
};

// Joins the session helpers of FaultRun with one ExitCase per test, so each row gets a fresh
// fixture and a separate result.
class ExitState : public FaultRun, public testing::WithParamInterface<ExitCase> {};

TEST_P(ExitState, GivesTheTerminalBackWhole) {
    const ExitCase& test = GetParam();
    PtyOptions options;
    options.as_job = test.ending == Ending::stopped;
    ASSERT_NO_FATAL_FAILURE(start(options));
    if (test.ending == Ending::file_not_written) {
        ASSERT_EQ(mkdir((directory + "/Smith.app").c_str(), 0755), 0);
    }
    ASSERT_NO_FATAL_FAILURE(go_to(test.stage));
    switch (test.ending) {
    case Ending::file_written:
    case Ending::file_not_written:
        pty_session_send(&session, "bcdq");
        ASSERT_TRUE(pty_session_wait_exit(&session));
        EXPECT_EQ(pty_exit_code(&session), test.ending == Ending::file_written ? 0 : 1);
        break;
    case Ending::quit:
        pty_session_send(&session, std::string(1, menu_quit_key));
        ASSERT_TRUE(pty_session_wait_exit(&session));
        EXPECT_EQ(pty_exit_code(&session), 0);
        EXPECT_EQ(emulated_cursor_row(&session.terminal), menu_prompt.row + 1) << "the prompt goes under the menu's";
        EXPECT_EQ(emulated_row_text(&session.terminal, menu_prompt.row, menu_prompt.column, menu_prompt_end() - 1),
                  menu_prompt.text);
        break;
    case Ending::signal:
        kill(session.pid, test.signal_number);
        ASSERT_TRUE(pty_session_wait_exit(&session));
        EXPECT_TRUE(WIFSIGNALED(session.status) && WTERMSIG(session.status) == test.signal_number)
            << "wait status " << session.status;
        EXPECT_EQ(count_files(directory), 0);
        break;
    case Ending::stopped:
        kill(session.program_pid, test.signal_number);
        ASSERT_TRUE(pty_session_wait_for(&session, [&] { return pty_process_stopped(session.program_pid); }));
        pty_session_settle(&session, 50);
        break;
    }
    expect_cooked();
    EXPECT_TRUE(session.terminal.cursor_visible);
    EXPECT_TRUE(emulated_pen_is_default(&session.terminal));
    EXPECT_EQ(emulated_cursor_column(&session.terminal), 1);
}

// Uses the case's name in place of an index, giving for example
// EveryWayOut/ExitState.GivesTheTerminalBackWhole/term_at_menu.
INSTANTIATE_TEST_SUITE_P(EveryWayOut, ExitState, testing::ValuesIn(exit_cases),
                         [](const testing::TestParamInfo<ExitCase>& row) { return std::string(row.param.name); });

// The rows below the last one that shows anything go back to the terminal's own colours, and the
// shell's prompt starts on the first of them; what the program showed stays as it was.
struct HandBackCase {
    const char* name;
    std::string keys;
    int signal_number;  // sent once the last row shows its text; 0: none
    // The lowest row that should still show something, counted from 1. The cursor is expected on
    // the row after it.
    int last_row;
    const char* last_row_text;
};

const HandBackCase hand_back_cases[] = {
    {"after_two", std::string(1, menu_quit_key), 0, menu_prompt.row, menu_prompt.text},
    {"after_the_file", std::string("1") + worked_example_answers + "abcdq", 0, 1, "Smith.app"},
    {"signal_in_a_field", "1" + worked_example_keys_before(1) + "The", SIGTERM, field_row(1), "The"},
};

// Every descriptor below select's limit taken by the caller: the terminal's comes past it, and
// the program still waits for keys there and hands the terminal back.
TEST_F(FaultRun, TerminalDescriptorPastSelectsLimitStillTakesKeys) {
    for (int taken : {FD_SETSIZE - 1, FD_SETSIZE + 6}) {  // the terminal's at the limit itself, and past it
        PtyOptions options;
        options.inherited_descriptors = taken;
        ASSERT_NO_FATAL_FAILURE(start(options));
        pty_session_send(&session, "2");
        ASSERT_TRUE(pty_session_wait_exit(&session)) << taken;
        EXPECT_EQ(pty_exit_code(&session), 0) << taken;
        EXPECT_EQ(pty_mode_differences(&session), "") << taken;
        stop();
    }
}

// Descriptors for the terminal and its duplicate, but none more for /dev/null: the program ends
// with status 2 and says why as the system does, changing nothing of the terminal.
TEST_F(FaultRun, OneDescriptorShortSaysTooManyOpenFiles) {
    PtyOptions options;
    options.descriptor_limit = 5;  // 0 to 2, then the terminal and the host's own duplicate of it
    directory = make_temporary_directory();
    pty_session_start(&session, directory, options);
    session_open = true;
    ASSERT_TRUE(pty_session_wait_exit(&session));
    EXPECT_EQ(pty_exit_code(&session), exit_status_no_terminal);
    pty_session_settle(&session);
    const std::string line = "orvane-appgen: needs a terminal, and /dev/tty cannot be used: " + std::string(std::strerror(EMFILE));
    std::string shown = emulated_row_text(&session.terminal, 1) + emulated_row_text(&session.terminal, 2);
    EXPECT_EQ(shown.substr(0, line.size()), line);
    EXPECT_EQ(pty_mode_differences(&session), "");
}

// A terminal whose output is suspended (Ctrl-S on a real one) holds the program's end only for
// the moment the hand-back waits for it: 2 pressed, the program ends within about a second.
TEST_F(FaultRun, SuspendedOutputHoldsTheEndOnlyAMoment) {
    ASSERT_NO_FATAL_FAILURE(start());
    int slave = open(ptsname(session.master), O_RDWR | O_NOCTTY);
    ASSERT_GE(slave, 0);
    ASSERT_EQ(tcflow(slave, TCOOFF), 0);
    pty_session_send(&session, "2");
    auto pressed = std::chrono::steady_clock::now();
    usleep(600000);  // the hand-back waiting for the terminal meanwhile, asleep
    long ticks = cpu_ticks(session.pid);
    EXPECT_TRUE(ticks >= 0 && ticks < 20) << "CPU ticks while the hand-back waits: " << ticks;
    bool ended = pty_session_wait_exit(&session, 5000);
    auto waited = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - pressed);
    tcflow(slave, TCOON);
    close(slave);
    ASSERT_TRUE(ended) << "held by a terminal that takes nothing";
    EXPECT_LT(waited.count(), 3000);
    EXPECT_EQ(pty_exit_code(&session), 0);
}

TEST_F(FaultRun, RowsBelowWhatItShowedAreHandedBackToTheTerminal) {
    for (const HandBackCase& test : hand_back_cases) {
        ASSERT_NO_FATAL_FAILURE(start());
        pty_session_send(&session, test.keys);
        if (test.signal_number != 0) {
            ASSERT_TRUE(pty_session_wait_for_text(&session, 1, test.last_row, test.last_row_text)) << test.name;
            pty_session_settle(&session, 20);
            kill(session.pid, test.signal_number);
        }
        ASSERT_TRUE(pty_session_wait_exit(&session)) << test.name;
        EXPECT_EQ(emulated_row_text(&session.terminal, test.last_row, 1, static_cast<int>(std::strlen(test.last_row_text))),
                  test.last_row_text)
            << test.name;
        EXPECT_EQ(emulated_cursor_column(&session.terminal), 1) << test.name;
        EXPECT_EQ(emulated_cursor_row(&session.terminal), test.last_row + 1) << test.name;
        int coloured = 0;
        for (int row = test.last_row + 1; row <= screen_rows; ++row) {
            for (int column = 1; column <= screen_columns; ++column) {
                EmulatedCell cell = emulated_cell(&session.terminal, column, row);
                coloured += cell.background != -1 || cell.text != " " ? 1 : 0;
            }
        }
        EXPECT_EQ(coloured, 0) << test.name << ": cells below row " << test.last_row << " not in the terminal's own";
        EXPECT_TRUE(emulated_pen_is_default(&session.terminal)) << test.name;
        stop();
    }
    // The menu's own blank rows keep the black the menu cleared them to.
    ASSERT_NO_FATAL_FAILURE(start());
    pty_session_send(&session, std::string(1, menu_quit_key));
    ASSERT_TRUE(pty_session_wait_exit(&session));
    EXPECT_EQ(emulated_cell(&session.terminal, 1, menu_title.row + 1).background, pc_black);
    EXPECT_EQ(emulated_cell(&session.terminal, screen_columns, menu_prompt.row - 1).background, pc_black);
}

// On a terminal shorter than what the program shows, no row below is on it: the prompt starts on a
// new line at the bottom, in the terminal's own colours.
TEST_F(FaultRun, OnAShortTerminalThePromptGetsANewBottomLine) {
    // A terminal two rows below the menu's prompt, and the first question whose bar, which the
    // screen shows, is below it.
    PtyOptions options;
    options.rows = menu_prompt.row + 2;
    int below = 0;
    while (field_row(below) <= options.rows) {
        ++below;
    }
    int shown = below - 1;
    ASSERT_NO_FATAL_FAILURE(start(options));
    pty_session_send(&session, "1" + worked_example_keys_before(below) + "144");
    ASSERT_TRUE(wait_for_answer(&session, shown, worked_example_shown_at(shown)));
    pty_session_settle(&session, 100);
    kill(session.pid, SIGTERM);
    ASSERT_TRUE(pty_session_wait_exit(&session));
    EXPECT_EQ(emulated_cursor_row(&session.terminal), options.rows);
    EXPECT_EQ(emulated_cursor_column(&session.terminal), 1);
    EXPECT_EQ(emulated_row_text(&session.terminal, field_row(shown) - 1, 1,
                                static_cast<int>(worked_example_shown_at(shown).size())),
              worked_example_shown_at(shown))
        << "one line scrolled up";
    for (int column = 1; column <= screen_columns; ++column) {
        EXPECT_EQ(emulated_cell(&session.terminal, column, options.rows).background, -1) << column;
    }
    EXPECT_TRUE(emulated_pen_is_default(&session.terminal));
}

// The name and the error line come out under the terminal's own modes: a narrow terminal wraps
// them, in its own colours.
TEST_F(FaultRun, NameAndErrorLineWrapOnATwelveColumnTerminal) {
    PtyOptions options;
    options.columns = 12;
    options.rows = 25;
    directory = make_temporary_directory();
    ASSERT_EQ(mkdir((directory + "/Smith.app").c_str(), 0755), 0);
    pty_session_start(&session, directory, options);
    session_open = true;
    ASSERT_TRUE(wait_for_menu(&session));
    pty_session_send(&session, std::string("1") + worked_example_answers + "abcdq");
    ASSERT_TRUE(pty_session_wait_exit(&session));
    EXPECT_EQ(pty_exit_code(&session), 1);
    EXPECT_EQ(emulated_row_text(&session.terminal, 1, 1, 12), "Smith.app   ");
    EXPECT_EQ(emulated_row_text(&session.terminal, 2, 1, 12), "Error openin");
    EXPECT_EQ(emulated_row_text(&session.terminal, 3, 1, 12), "g file.     ");
    for (int column = 1; column <= 9; ++column) {
        EmulatedCell cell = emulated_cell(&session.terminal, column, 1);
        EXPECT_EQ(cell.foreground, -1) << column;
        EXPECT_EQ(cell.background, -1) << column;
    }
}

// Started in the background (&), it takes nothing of the terminal: it stops at once, drawing
// nothing and changing no mode, until the shell brings it to the foreground. Where the caller
// ignores SIGTTOU, SIGTSTP stops it.
TEST_F(FaultRun, StartedInTheBackgroundItWaitsStoppedForTheForeground) {
    for (bool ttou_ignored : {false, true}) {
        PtyOptions options;
        options.background_job = true;
        if (ttou_ignored) {
            options.ignored_signals = {SIGTTOU};
        }
        directory = make_temporary_directory();
        pty_session_start(&session, directory, options);
        session_open = true;
        ASSERT_TRUE(pty_session_wait_for(&session, [&] { return pty_process_stopped(session.program_pid); }))
            << "SIGTTOU ignored: " << ttou_ignored;
        pty_session_settle(&session, 50);
        EXPECT_EQ(session.output, "") << "SIGTTOU ignored: " << ttou_ignored;
        expect_cooked();
        kill(session.pid, SIGUSR1);  // fg
        ASSERT_TRUE(wait_for_menu(&session)) << "SIGTTOU ignored: " << ttou_ignored;
        EXPECT_TRUE(raw());
        finish_run("2");
        stop();
    }
}

// With both stop signals ignored it cannot wait stopped: it leaves the terminal alone and ends
// with status 2, as when there is no terminal.
TEST_F(FaultRun, InTheBackgroundWithTheStopsIgnoredItEndsWithStatusTwo) {
    PtyOptions options;
    options.background_job = true;
    options.ignored_signals = {SIGTTOU, SIGTSTP};
    directory = make_temporary_directory();
    pty_session_start(&session, directory, options);
    session_open = true;
    ASSERT_TRUE(pty_session_wait_exit(&session));
    EXPECT_EQ(pty_exit_code(&session), 2);
    // Drawing needs control sequences, and those start with Escape. A plain error message may
    // still be present without failing this check.
    EXPECT_EQ(session.output.find("\x1b"), std::string::npos) << "nothing is drawn";
    expect_cooked();
}

TEST_F(FaultRun, StoppedAndContinuedItGivesTheTerminalBackThenTakesItAndRepaints) {
    PtyOptions options;
    options.as_job = true;
    ASSERT_NO_FATAL_FAILURE(start(options));
    pty_session_send(&session, "1Jo");
    ASSERT_TRUE(wait_for_answer(&session, 0, "Jo"));
    ASSERT_TRUE(raw());
    size_t before = 0;
    for (int cycle = 1; cycle <= 3; ++cycle) {
        kill(session.program_pid, SIGTSTP);
        ASSERT_TRUE(pty_session_wait_for(&session, [&] { return pty_process_stopped(session.program_pid); })) << "cycle " << cycle;
        expect_cooked();
        before = session.output.size();
        kill(session.program_pid, SIGCONT);
        ASSERT_TRUE(pty_session_wait_for(&session, [&] { return raw(); })) << "cycle " << cycle;
        ASSERT_TRUE(pty_session_wait_for(&session, [&] {
            return session.output.find("What is your full name:", before) != std::string::npos;
        })) << "cycle " << cycle << ": the whole screen is sent again";
    }
    // A stop it cannot see (SIGSTOP) also ends in a repaint when it continues.
    kill(session.program_pid, SIGSTOP);
    ASSERT_TRUE(pty_session_wait_for(&session, [&] { return pty_process_stopped(session.program_pid); }));
    before = session.output.size();
    kill(session.program_pid, SIGCONT);
    ASSERT_TRUE(pty_session_wait_for(&session, [&] {
        return session.output.find("What is your full name:", before) != std::string::npos;
    }));
    pty_session_send(&session, "hn Smith\r");
    ASSERT_TRUE(wait_for_answer(&session, 0, "John Smith"));
    ASSERT_TRUE(wait_for_question(&session, 1));
}

// Signals whose default is to do nothing leave the program as it was: running, in raw mode.
TEST_F(FaultRun, SignalsThatEndNothingLeaveItRunningInRawMode) {
    ASSERT_NO_FATAL_FAILURE(start());
    for (int signal_number : {SIGCHLD, SIGURG, SIGWINCH}) {
        kill(session.pid, signal_number);
    }
    pty_session_settle(&session, 100);
    ASSERT_FALSE(session.exited);
    EXPECT_TRUE(raw());
    // Goes through a complete session, so a program that is alive but no longer answers keys fails
    // as well.
    finish_run(std::string("1") + worked_example_answers + "abcdq");
    EXPECT_EQ(read_whole_file(directory + "/Smith.app"), worked_example_file);
}

// A terminal that reports no size (0 x 0), or rows but no columns, or columns but no rows, is
// taken as 80 x 25.
TEST_F(FaultRun, NoReportedSizeIsTakenAsEightyByTwentyFive) {
    for (auto [rows, columns] : {std::pair{0, 0}, std::pair{25, 0}, std::pair{0, 80}}) {
        PtyOptions options;
        options.reported_rows = rows;
        options.reported_columns = columns;
        ASSERT_NO_FATAL_FAILURE(start(options));
        pty_session_send(&session, "1");
        ASSERT_TRUE(wait_for_question(&session, 0)) << rows << " x " << columns;
        ASSERT_TRUE(pty_session_wait_for_cursor(&session, 1, field_row(0))) << rows << " x " << columns;
        pty_session_close(&session);
        session_open = false;
    }
}

// Two resizes 0 to 180 microseconds apart, the second often while the first one's repaint is made:
// each round ends in a menu drawn for the last size, with no key pressed.
TEST_F(FaultRun, QuickResizesEachEndInAMenuForTheLastSize) {
    ASSERT_NO_FATAL_FAILURE(start());
    for (int round = 0; round < 60; ++round) {
        // "Choose:" is in the output from the first drawing and from earlier rounds, so each round
        // looks only at what was sent after this point.
        size_t before = session.output.size();
        winsize tiny{};
        tiny.ws_row = 5;
        tiny.ws_col = 20;
        winsize whole{};
        whole.ws_row = 25;
        whole.ws_col = 80;
        // Setting a different size on the master makes the kernel send SIGWINCH to the foreground
        // process group. An unchanged size sends nothing, which is why each round goes to the tiny
        // size and back.
        ioctl(session.master, TIOCSWINSZ, &tiny);
        // The delay runs from 0 to 180 microseconds in steps of 20, so the 60 rounds try each of
        // the ten delays six times.
        auto second = std::chrono::steady_clock::now() + std::chrono::microseconds((round % 10) * 20);
        // Spins instead of sleeping, because a sleep can overshoot by more than the steps between
        // the delays.
        while (std::chrono::steady_clock::now() < second) {
        }
        ioctl(session.master, TIOCSWINSZ, &whole);
        // Choose: stands on row 8, which the tiny size does not have.
        ASSERT_TRUE(pty_session_wait_for(
            &session, [&] { return session.output.find("Choose:", before) != std::string::npos; }, 2000))
            << "round " << round;
    }
}

// A resize and then an ending signal, 0 to 190 microseconds after it, often while the repaint
// for the new size is on its way: every time the rows below the second question's bar are handed
// back, with the cursor on the first of them and the modes back.
TEST_F(FaultRun, SignalRightAfterAResizeHandsBackTheRowsBelow) {
    for (int round = 0; round < 20; ++round) {
        ASSERT_NO_FATAL_FAILURE(start());
        pty_session_send(&session, "1" + worked_example_keys_before(1));
        ASSERT_TRUE(pty_session_wait_for_cursor(&session, 1, field_row(1))) << "round " << round;
        pty_session_settle(&session, 20);
        emulated_terminal_resize(&session.terminal, 30, 100);
        winsize larger{};
        larger.ws_row = 30;
        larger.ws_col = 100;
        ioctl(session.master, TIOCSWINSZ, &larger);
        auto moment = std::chrono::steady_clock::now() + std::chrono::microseconds((round % 20) * 10);
        while (std::chrono::steady_clock::now() < moment) {
        }
        kill(session.pid, SIGTERM);
        ASSERT_TRUE(pty_session_wait_exit(&session)) << "round " << round;
        int last_showing = 0;
        for (int row = 1; row <= 30; ++row) {
            for (int column = 1; column <= 100; ++column) {
                EmulatedCell cell = emulated_cell(&session.terminal, column, row);
                if (cell.background != -1 || cell.text != " ") {
                    last_showing = row;
                }
            }
        }
        EXPECT_EQ(last_showing, field_row(1)) << "round " << round << ": the rows below the bar in the terminal's own";
        EXPECT_EQ(emulated_cursor_row(&session.terminal), field_row(1) + 1) << "round " << round;
        EXPECT_EQ(emulated_cursor_column(&session.terminal), 1) << "round " << round;
        EXPECT_TRUE(emulated_pen_is_default(&session.terminal)) << "round " << round;
        EXPECT_EQ(pty_mode_differences(&session), "") << "round " << round;
        stop();
    }
}

// A terminal that another program left bold, underlined, reversed and struck through: the menu
// is drawn in its own colours and nothing else.
TEST_F(FaultRun, RenditionsLeftByAnotherProgramAreEnded) {
    directory = make_temporary_directory();
    pty_session_start(&session, directory);
    session_open = true;
    const char left_over[] = "\x1b[1;4;7;9m";
    emulated_terminal_feed(&session.terminal, left_over, sizeof left_over - 1);
    ASSERT_TRUE(wait_for_menu(&session));
    pty_session_settle(&session, 20);
    int other = 0;
    for (int row = 1; row <= 25; ++row) {
        for (int column = 1; column <= 80; ++column) {
            other += emulated_cell(&session.terminal, column, row).other_rendition ? 1 : 0;
        }
    }
    EXPECT_EQ(other, 0) << "cells drawn in a rendition the program never asked for";
}

// Lone Escapes, each waited for the key timeout, cost almost no CPU: the wait sleeps.
TEST_F(FaultRun, LoneEscapesCostLittleCpu) {
    ASSERT_NO_FATAL_FAILURE(start());
    pty_session_send(&session, "1");
    ASSERT_TRUE(pty_session_wait_for_cursor(&session, 1, field_row(0)));
    for (int escape = 0; escape < 20; ++escape) {
        pty_session_send(&session, "\x1b");
        pty_session_settle(&session, 80);
    }
    long ticks = cpu_ticks(session.pid);
    ASSERT_GE(ticks, 0) << "no /proc here";
    EXPECT_LT(ticks, 8) << "CPU ticks for 20 lone Escapes";
}

// A terminal that takes nothing more (nobody reads it) while frames wait: the program sleeps
// until it takes them, rather than trying again and again.
TEST_F(FaultRun, FramesWaitingOnAFullTerminalCostLittleCpu) {
    ASSERT_NO_FATAL_FAILURE(start());
    for (int resize = 0; resize < 80; ++resize) {  // each a whole repaint, which nothing reads
        winsize size{};
        size.ws_row = static_cast<unsigned short>(resize % 2 == 0 ? 24 : 25);
        size.ws_col = 80;
        ioctl(session.master, TIOCSWINSZ, &size);
        kill(session.pid, SIGWINCH);
        usleep(2000);
    }
    usleep(200000);
    long before = cpu_ticks(session.pid);
    ASSERT_GE(before, 0) << "no /proc here";
    usleep(500000);
    EXPECT_LT(cpu_ticks(session.pid) - before, 10) << "CPU ticks in half a second of waiting";
}

TEST_F(FaultRun, ResizesWhileTypingLoseNoKeyAndRepaint) {
    ASSERT_NO_FATAL_FAILURE(start());
    pty_session_send(&session, "1");
    ASSERT_TRUE(pty_session_wait_for_cursor(&session, 1, field_row(0)));
    const char typed[] = "Johnathan Smithson";
    for (int index = 0; typed[index] != '\0'; ++index) {
        winsize size{};
        size.ws_row = static_cast<unsigned short>(index % 2 == 0 ? 24 : 25);
        size.ws_col = static_cast<unsigned short>(index % 2 == 0 ? 100 : 80);
        ioctl(session.master, TIOCSWINSZ, &size);
        pty_session_send(&session, std::string(1, typed[index]));
    }
    winsize whole{};
    whole.ws_row = 25;
    whole.ws_col = 80;
    ioctl(session.master, TIOCSWINSZ, &whole);
    ASSERT_TRUE(wait_for_answer(&session, 0, typed));
    pty_session_settle(&session);
    EXPECT_EQ(emulated_row_text(&session.terminal, question_table[0].prompt_row, 1,
                                static_cast<int>(std::strlen(question_table[0].prompt))),
              question_table[0].prompt);
    EXPECT_EQ(session.terminal.scrolled_lines, 0);
}

TEST_F(FaultRun, AWholeSessionInOneWriteGivesTheFileOfTypingKeyByKey) {
    std::string keys = std::string("1") + worked_example_answers + "abcdq";
    ASSERT_NO_FATAL_FAILURE(start());
    finish_run(keys);
    // Read before stop() and the second start(), which replaces directory with a new path.
    std::string at_once = read_whole_file(directory + "/Smith.app");
    stop();
    ASSERT_NO_FATAL_FAILURE(start());
    for (char key : keys) {
        pty_session_send(&session, std::string(1, key));
        // The pause after each key lets the program handle it before the next is sent, unlike the
        // single write above, where keys queue up while screens change.
        pty_session_settle(&session, 2);
    }
    ASSERT_TRUE(pty_session_wait_exit(&session, 10000));
    EXPECT_EQ(read_whole_file(directory + "/Smith.app"), at_once);
    EXPECT_EQ(at_once, worked_example_file);
}

TEST_F(FaultRun, LongPasteStoresTheFieldsCapacityAndTheKeysAfterItGoOn) {
    ASSERT_NO_FATAL_FAILURE(start());
    std::string pasted;
    for (int index = 0; index < 200; ++index) {
        pasted += static_cast<char>('a' + index % 26);
    }
    finish_run("1" + worked_example_keys_before(reason_question) + pasted + "\r" + worked_example_keys_after(reason_question) + "Iq");
    std::string content = read_whole_file(directory + "/Smith.app");
    EXPECT_NE(content.find("Reason    : " + pasted.substr(0, 75) + "\nFlags     : CM,\n"), std::string::npos)
        << content;
}

TEST_F(FaultRun, EscapeSequenceArrivingByteByByteIsStillOneKey) {
    ASSERT_NO_FATAL_FAILURE(start());
    pty_session_send(&session, "1abc");
    ASSERT_TRUE(wait_for_answer(&session, 0, "abc"));
    for (const char* piece : {"\x1b", "[", "D", "\x1b", "O", "D"}) {
        pty_session_send(&session, piece);
        usleep(15000);
    }
    finish_run("X\r" + worked_example_keys_after(0) + "q");
    std::string content = read_whole_file(directory + "/aX.app");
    EXPECT_EQ(content.substr(0, 15), "Name      : aX\n");  // Enter ends it where the cursor stands
}

// Nothing but the program's own control sequences and cursor moves may reach the terminal.
void expect_no_raw_control(const std::string& output) {
    for (size_t index = 0; index < output.size(); ++index) {
        unsigned char byte = static_cast<unsigned char>(output[index]);
        if (byte == 0x1B) {
            ASSERT_LT(index + 1, output.size());
            ASSERT_EQ(output[index + 1], '[') << "at byte " << index;
            // Steps over Escape and "[", then over parameters up to the final byte, between 0x40
            // and 0x7E. In ESC [ 1 ; 4 m that is the "m", and the for loop's own increment moves
            // past it.
            index += 2;
            while (index < output.size() && (output[index] < 0x40 || output[index] > 0x7E)) {
                ++index;
            }
            continue;
        }
        bool allowed = byte >= 0x20 || byte == '\r' || byte == '\n' || byte == '\b' || byte == '\a';
        ASSERT_TRUE(allowed && byte != 0x7F) << "raw control " << int{byte} << " at byte " << index;
        // The controls U+0080 to U+009F are 0xC2 followed by 0x80 to 0x9F in UTF-8. 0xC2 0xA0 and
        // above are printable and pass.
        ASSERT_FALSE(byte == 0xC2 && index + 1 < output.size() &&
                     static_cast<unsigned char>(output[index + 1]) < 0xA0)
            << "a C1 control at byte " << index;
    }
}

TEST_F(FaultRun, EveryCodeTypedIsShownAsItsGlyphAndStoredAsItsByte) {
    struct Chunk {
        int first;
        int last;
        bool utf8;
    } const chunks[] = {{1, 63, false}, {64, 126, false}, {128, 191, true}, {192, 255, true}, {128, 200, false}};
    for (const Chunk& chunk : chunks) {
        ASSERT_NO_FATAL_FAILURE(start());
        pty_session_send(&session, "1" + worked_example_keys_before(reason_question));
        ASSERT_TRUE(pty_session_wait_for_cursor(&session, 1, field_row(reason_question)));
        std::string typed;
        std::string stored;
        std::string shown;
        for (int code = chunk.first; code <= chunk.last && stored.size() < static_cast<size_t>(reason_capacity); ++code) {
            // Backspace, Enter, Escape (which begins sequences) and the bell and line feed, whose
            // echo moves nothing or moves down, come at the end of the run or not at all.
            if (code == 8 || code == 13 || code == 27 || code == 7 || code == 10 || code == 127) {
                continue;
            }
            typed += chunk.utf8 ? reference_glyph(static_cast<std::uint8_t>(code)) : std::string(1, static_cast<char>(code));
            stored += code == ' ' ? '_' : static_cast<char>(code);
            shown += reference_glyph(static_cast<std::uint8_t>(code));
        }
        pty_session_send(&session, typed);
        ASSERT_TRUE(pty_session_wait_for_cursor(&session, static_cast<int>(stored.size()) + 1, field_row(reason_question)));
        EXPECT_EQ(emulated_row_text(&session.terminal, field_row(reason_question), 1, static_cast<int>(stored.size())), shown);
        if (chunk.first == 1) {
            pty_session_send(&session, "\x1b");  // Escape alone, once the sequence timeout has passed
            usleep(100000);
            pty_session_send(&session, "\a\n");
            stored += "\x1b\a\n";
        }
        finish_run("\r" + worked_example_keys_after(reason_question) + "q");
        std::string content = read_whole_file(directory + "/Smith.app");
        EXPECT_NE(content.find("Reason    : " + stored + "\nFlags"), std::string::npos)
            << chunk.first << ": " << testing::PrintToString(content);
        expect_no_raw_control(session.output);
        stop();
    }
}

TEST_F(FaultRun, ControlCodesInEveryFieldAreStoredAsTyped) {
    ASSERT_NO_FATAL_FAILURE(start());
    // Each field gets control codes up to its width; the phone number puts in its dashes.
    std::string codes = "\x01\x02\x03\x04\x05\x06\t\x0b\x0c\x0e\x0f\x10\x11\x12\x13\x14\x15\x16\x17\x18\x19\x1a\x1c\x1d";
    std::string keys = "1";
    for (int field = 0; field < question_count; ++field) {
        keys += codes + "\r";
    }
    finish_run(keys + "q");
    std::string name = "\x01\x02\x03\x04\x05\x06\t\x0b";
    std::string content = read_whole_file(directory + "/" + name.substr(0, 8) + ".app");
    EXPECT_EQ(content.substr(0, 12 + codes.size()), "Name      : " + codes);
    EXPECT_NE(content.find("BBS Number: 1-\x01\x02\x03-\x04\x05\x06-\t\x0b\x0c\x0e\n"), std::string::npos);
    EXPECT_NE(content.find("Location  : " + codes + ", \x01\x02\n"), std::string::npos);
    expect_no_raw_control(session.output);
    // The name on standard output, here the terminal, shows its control codes as their glyphs.
    EXPECT_EQ(emulated_row_text(&session.terminal, 1, 1, 12),
              "\u263A\u263B\u2665\u2666\u2663\u2660\u25CB\u2642.app");
}

// DEL, which a pasted house glyph stores, is shown as that glyph when the name is printed on the
// terminal: no raw 0x7F reaches it.
TEST_F(FaultRun, DelInTheNameIsPrintedAsItsGlyph) {
    ASSERT_NO_FATAL_FAILURE(start());
    finish_run("1Al \xe2\x8c\x82x\r" + worked_example_keys_after(0) + "q");
    EXPECT_EQ(emulated_row_text(&session.terminal, 1, 1, 6), "\u2302x.app");
    EXPECT_EQ(session.output.find('\x7f'), std::string::npos) << "a raw DEL reached the terminal";
    EXPECT_EQ(list_files(directory), "\x7fx.app");
}

TEST_F(FaultRun, EverySizeShowsWithoutWrappingOrScrollingAndGrowingBackRepaints) {
    const struct {
        int rows;
        int columns;
    } sizes[] = {{24, 80}, {10, 40}};
    for (const auto& size : sizes) {
        PtyOptions options;
        options.rows = size.rows;
        options.columns = size.columns;
        ASSERT_NO_FATAL_FAILURE(start(options));
        pty_session_send(&session, std::string("1") + worked_example_answers);
        ASSERT_TRUE(wait_for_checklist(&session));
        pty_session_settle(&session);
        EXPECT_EQ(session.terminal.scrolled_lines, 0) << size.rows << "x" << size.columns;
        const Capability& first = capability_table[0];
        const std::string first_line = std::string(label_column - 1, ' ') + first.label;
        if (size.rows == 10) {
            EXPECT_EQ(emulated_row_text(&session.terminal, first.row, 1, 40), first_line.substr(0, 40));
            emulated_terminal_resize(&session.terminal, 25, 80);
            winsize whole{};
            whole.ws_row = 25;
            whole.ws_col = 80;
            ioctl(session.master, TIOCSWINSZ, &whole);
            ASSERT_TRUE(pty_session_wait_for_text(&session, label_column, capability_quit_row, checklist_quit_line));
            EXPECT_EQ(emulated_row_text(&session.terminal, first.row, 1, static_cast<int>(first_line.size())), first_line);
        }
        if (size.rows == 24) {
            stop();
            ASSERT_NO_FATAL_FAILURE(start(options));
            // The last question's prompt and answer on a terminal of form_rows rows.
            int last = question_count - 1;
            pty_session_send(&session, "1" + worked_example_keys_before(last) + worked_example_typed_at(last) + "x");
            ASSERT_TRUE(wait_for_answer(&session, last, worked_example_typed_at(last) + "x"));
            EXPECT_EQ(emulated_row_text(&session.terminal, question_table[last].prompt_row, 1,
                                        static_cast<int>(std::strlen(question_table[last].prompt))),
                      question_table[last].prompt);
        }
        stop();
    }
}

TEST_F(FaultRun, LargerTerminalKeepsItsBlankCellsBeyondTheScreenWhenItScrolls) {
    PtyOptions options;
    options.rows = 60;
    options.columns = 200;
    ASSERT_NO_FATAL_FAILURE(start(options));
    // From the last bar's row, line feeds take the cursor two rows past the screen's last: the
    // screen scrolls twice.
    int last = question_count - 1;
    constexpr int scrolls = 2;
    std::string line_feeds(static_cast<size_t>(screen_rows - field_row(last) + scrolls), '\n');
    pty_session_send(&session, "1" + worked_example_keys_before(last) + line_feeds + "xyz");
    ASSERT_TRUE(pty_session_wait_for_text(&session, 1, screen_rows, "xyz"));
    pty_session_settle(&session);
    for (int question : {1, last}) {
        const char* prompt = question_table[question].prompt;
        EXPECT_EQ(emulated_row_text(&session.terminal, question_table[question].prompt_row - scrolls, 1,
                                    static_cast<int>(std::strlen(prompt))),
                  prompt);
    }
    EXPECT_EQ(emulated_cell(&session.terminal, 1, field_row(last) - scrolls).background,
              attribute_background(field_bar_attribute))
        << "the last bar, two rows up";
    for (int row = 1; row <= 60; ++row) {
        for (int column = row <= screen_rows ? screen_columns + 1 : 1; column <= 200; ++column) {
            EmulatedCell cell = emulated_cell(&session.terminal, column, row);
            ASSERT_EQ(cell.text + "/" + std::to_string(cell.background), " /-1") << column << "," << row;
        }
    }
    EXPECT_EQ(session.terminal.scrolled_lines, 0);
}

}  // namespace
