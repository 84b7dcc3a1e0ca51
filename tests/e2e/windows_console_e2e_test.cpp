// The Windows program under wine, typed into through a pseudo-terminal: every screen as the
// console model draws it, the file byte for byte, its name on standard output in CR LF. Run by
// the Windows build's tests, with ORVANE_TEST_PROGRAM the program and ORVANE_TEST_EMULATOR wine.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "form/application_record.h"
#include "form/command_line.h"
#include "form/capability_checklist.h"
#include "form/questionnaire.h"
#include "form/title_menu.h"
#include "form/question_table.h"
#include "tests/e2e/pty_session.h"
#include "tests/reference_glyphs.h"
#include "tests/scripted_console.h"
#include "tests/worked_example.h"
#include "windows/help_words.h"

namespace {

constexpr char checklist_keys[] = "abcdq";

std::string row_of(const ConsoleScreen* screen, int row) {
    std::string text;
    for (const ConsoleCell& cell : screen->cells[row - 1]) {
        text += reference_glyph(cell.character);
    }
    return text;
}

// The screen the model shows as it waits for each key, drawn by the stages themselves.
struct ModelScreens {
    std::vector<KeyStroke> keys;
    size_t next = 0;
    std::vector<std::vector<std::string>> screens;
};

KeyStroke snapshot_and_read(void* context, ConsoleScreen* screen) {
    auto* model = static_cast<ModelScreens*>(context);
    std::vector<std::string> rows;
    for (int row = 1; row <= screen_rows; ++row) {
        rows.push_back(row_of(screen, row));
    }
    model->screens.push_back(rows);
    if (model->next < model->keys.size()) {
        return model->keys[model->next++];
    }
    // Past the script, as the scripted console: Enter and Q in turn, which end every stage.
    return (model->screens.size() - model->keys.size()) % 2 == 1 ? key_enter : KeyStroke{'Q', 0x10};
}

void release(void*, ConsoleScreen*) {}

ModelScreens model_screens(const std::string& typed) {
    ModelScreens model;
    model.keys = keys_of(typed);
    Console console{};
    console_start(&console, ConsoleDevice{snapshot_and_read, release, &model});
    ApplicationRecord record{};
    if (run_title_menu(&console)) {
        return model;
    }
    ask_questions(&console, &record);
    run_capability_checklist(&console, &record);
    return model;
}

std::string differences(const EmulatedTerminal* terminal, const std::vector<std::string>& rows) {
    std::string said;
    for (int row = 1; row <= screen_rows; ++row) {
        std::string shown = emulated_row_text(terminal, row);
        if (shown != rows[static_cast<size_t>(row - 1)]) {
            said += "row " + std::to_string(row) + ": shows \"" + shown + "\"\n       model \"" +
                    rows[static_cast<size_t>(row - 1)] + "\"\n";
        }
    }
    return said;
}

// Each key once the screen shows what the model shows before it: every screen drawn whole, as a
// person types; wine is slow to start, and draws each screen through its own translation.
TEST(WindowsConsoleRun, WorkedExampleTypedKeyByKeyShowsEveryScreenAsTheModelDoes) {
    ASSERT_NE(std::getenv("ORVANE_TEST_PROGRAM"), nullptr) << "run by the Windows build's tests";
    std::string typed = std::string("1") + worked_example_answers + checklist_keys;
    ModelScreens model = model_screens(typed);
    ASSERT_EQ(model.screens.size(), typed.size()) << "the model reads each key once";
    std::string directory = make_temporary_directory();
    PtySession session;
    PtyOptions options;
    options.standard_output_to_pipe = true;
    pty_session_start(&session, directory, options);
    for (size_t key = 0; key < typed.size(); ++key) {
        const std::vector<std::string>& expected = model.screens[key];
        bool shown = pty_session_wait_for(&session, [&] { return differences(&session.terminal, expected).empty(); },
                                          key == 0 ? 60000 : 10000);
        ASSERT_TRUE(shown) << "before key " << key << " ('" << typed[key] << "'):\n"
                           << differences(&session.terminal, expected);
        pty_session_send(&session, std::string(1, typed[key]));
    }
    ASSERT_TRUE(pty_session_wait_exit(&session, 30000));
    EXPECT_EQ(pty_exit_code(&session), 0);
    EXPECT_EQ(session.standard_output_text, "Smith.app\r\n") << "Windows' text ends its lines in CR LF";
    EXPECT_EQ(read_whole_file(directory + "/Smith.app"), worked_example_file) << "the file keeps single line feeds";
    pty_session_close(&session);
}

// wine gives Ctrl-C to the control handler even with processed input off: it is still a key,
// which at the menu (as any key but the quit key) starts the form, and no end.
TEST(WindowsConsoleRun, CtrlCIsAKeyAndNoEnd) {
    ASSERT_NE(std::getenv("ORVANE_TEST_PROGRAM"), nullptr) << "run by the Windows build's tests";
    ModelScreens model = model_screens("\x03");
    ASSERT_GE(model.screens.size(), 2u);
    std::string directory = make_temporary_directory();
    PtySession session;
    pty_session_start(&session, directory);
    ASSERT_TRUE(pty_session_wait_for(&session, [&] { return differences(&session.terminal, model.screens[0]).empty(); },
                                     60000));
    pty_session_send(&session, "\x03");
    EXPECT_TRUE(pty_session_wait_for(&session, [&] { return differences(&session.terminal, model.screens[1]).empty(); },
                                     10000))
        << differences(&session.terminal, model.screens[1]);
    EXPECT_FALSE(session.exited) << "Ctrl-C ended the program";
    pty_session_close(&session);
}

// A Unix path as wine's drive Z: has it.
std::string windows_path(std::string path) {
    for (char& character : path) {
        character = character == '/' ? '\\' : character;
    }
    return "Z:" + path;
}

// In one console, under wine's command interpreter: the console's state, the program quit at
// its menu, the state again, each state line on a row of its own below what came before.
TEST(WindowsConsoleRun, QuitAtTheMenuLeavesTheConsoleAsTheCallerHadIt) {
    const char* program = std::getenv("ORVANE_TEST_PROGRAM");
    const char* state = std::getenv("ORVANE_TEST_CONSOLE_STATE");
    ASSERT_TRUE(program != nullptr && state != nullptr) << "run by the Windows build's tests";
    std::string saved_program = program;
    std::string state_line = windows_path(state) + " states.txt";
    std::string line = state_line + " & " + windows_path(program) + " & " + state_line;
    const char* arguments[] = {"/c", line.c_str(), nullptr};
    ModelScreens model = model_screens(std::string(1, menu_quit_key));
    std::string directory = make_temporary_directory();
    PtySession session;
    PtyOptions options;
    options.arguments = arguments;
    setenv("ORVANE_TEST_PROGRAM", "cmd", 1);  // the interpreter stands in for the program, and runs it
    pty_session_start(&session, directory, options);
    setenv("ORVANE_TEST_PROGRAM", saved_program.c_str(), 1);
    ASSERT_TRUE(pty_session_wait_for(&session, [&] { return differences(&session.terminal, model.screens[0]).empty(); },
                                     60000));
    pty_session_send(&session, std::string(1, menu_quit_key));
    ASSERT_TRUE(pty_session_wait_exit(&session, 30000));
    pty_session_settle(&session);
    std::string states = read_whole_file(directory + "/states.txt");
    size_t second = states.find('\n') + 1;
    ASSERT_EQ(std::count(states.begin(), states.end(), '\n'), 2) << "a state before the program and one after it";
    EXPECT_EQ(states.substr(second), states.substr(0, second)) << "modes, code page, cursor and attribute as the caller had them";
    int last_showing = 0;
    for (int row = 1; row <= screen_rows; ++row) {
        std::string text = emulated_row_text(&session.terminal, row);
        if (text.rfind("console input", 0) == 0) {
            break;
        }
        last_showing = text.find_first_not_of(' ') != std::string::npos ? row : last_showing;
    }
    EXPECT_EQ(emulated_row_text(&session.terminal, last_showing + 1).rfind("console input", 0), 0u)
        << "the next line starts on the row below what the program showed";
    pty_session_close(&session);
}

// The names in a folder, hidden ones too.
std::vector<std::string> names_in(const std::string& directory) {
    std::vector<std::string> names;
    std::string listing = list_files(directory);
    size_t start = 0;
    while (start < listing.size()) {
        size_t end = listing.find(' ', start);
        end = end == std::string::npos ? listing.size() : end;
        names.push_back(listing.substr(start, end - start));
        start = end + 1;
    }
    return names;
}

// An old file with a second name is rewritten in place beside a copy of its old content: the
// program killed (as TerminateProcess, Task Manager or a power cut ends it) at moments through
// the copy of a large one leaves the old content whole under the name or in NAME~, and nothing
// under a name that says it holds the old content (NAME~, NAME~NNNNNN) but all of it.
TEST(WindowsConsoleRun, KillDuringTheCopyOfALargeOldFileLeavesNoPartOfItUnderItsName) {
    ASSERT_NE(std::getenv("ORVANE_TEST_PROGRAM"), nullptr) << "run by the Windows build's tests";
    std::string old_content;
    for (int line = 0; old_content.size() < 64 * 1024 * 1024; ++line) {
        old_content += "old line " + std::to_string(line) + "\n";
    }
    for (int moment_us : {0, 2000, 8000, 20000, 50000}) {
        std::string directory = make_temporary_directory();
        {
            std::ofstream old(directory + "/Smith.app", std::ios::binary);
            old << old_content;
        }
        ASSERT_EQ(link((directory + "/Smith.app").c_str(), (directory + "/Other.app").c_str()), 0);
        PtySession session;
        pty_session_start(&session, directory);
        std::string typed = std::string("1") + worked_example_answers + checklist_keys;
        ModelScreens model = model_screens(typed);
        for (size_t key = 0; key < typed.size(); ++key) {
            const std::vector<std::string>& expected = model.screens[key];
            ASSERT_TRUE(pty_session_wait_for(&session, [&] { return differences(&session.terminal, expected).empty(); },
                                             key == 0 ? 60000 : 10000));
            pty_session_send(&session, std::string(1, typed[key]));
        }
        // The copy begun (a name of the program's own beside the file), watched closely, then the
        // kill at its moment from there.
        auto copying = [&] {
            for (const std::string& name : names_in(directory)) {
                if (name.rfind(".Smith.app.", 0) == 0) {
                    return true;
                }
            }
            return false;
        };
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (!copying() && std::chrono::steady_clock::now() < deadline) {
            usleep(100);
        }
        ASSERT_TRUE(copying()) << "the copy of the old content never began; the terminal shows:\n"
                               << emulated_screen_text(&session.terminal);
        usleep(static_cast<useconds_t>(moment_us));
        kill(session.pid, SIGKILL);
        pty_session_close(&session);
        std::string context = "killed " + std::to_string(moment_us) + " us into the copy";
        std::string named = read_whole_file(directory + "/Smith.app");
        std::string kept = read_whole_file(directory + "/Smith.app~");
        EXPECT_TRUE(named == old_content || named == worked_example_file || kept == old_content)
            << context << ": " << named.size() << " bytes under the name, " << kept.size() << " in the copy";
        EXPECT_TRUE(read_whole_file(directory + "/Other.app") == named) << context << ": the second name differs";
        for (const std::string& name : names_in(directory)) {
            bool says_old = name.rfind("Smith.app~", 0) == 0;
            if (says_old) {
                EXPECT_TRUE(read_whole_file(directory + "/" + name) == old_content)
                    << context << ": " << name << " holds " << read_whole_file(directory + "/" + name).size()
                    << " bytes of the old content's " << old_content.size();
            }
            EXPECT_TRUE(says_old || name == "Smith.app" || name == "Other.app" || name.rfind(".Smith.app", 0) == 0)
                << context << ": " << name;
        }
    }
}

// What the launcher reports of a run on its console: the program's exit code, the console as the
// caller had it before and after, where the cursor was left, and each row.
struct LauncherReport {
    std::string exit_code;
    std::string before;
    std::string after;
    int cursor_column = -1;
    int cursor_row = -1;
    std::vector<std::string> rows;
    std::string said;  // the launcher's own lines, where it failed
};

// The program run by the launcher (tests/windows/console_launcher.cpp) on a console of its own
// under wine, with the steps given; the report it left.
LauncherReport run_on_a_shared_console(const std::string& directory, const std::vector<std::string>& steps) {
    LauncherReport report;
    const char* program = std::getenv("ORVANE_TEST_PROGRAM");
    const char* launcher = std::getenv("ORVANE_TEST_CONSOLE_LAUNCHER");
    if (program == nullptr || launcher == nullptr) {
        report.said = "run by the Windows build's tests";
        return report;
    }
    std::string saved_program = program;
    std::string report_path = windows_path(directory + "/report.txt");
    std::string program_path = windows_path(program);
    std::vector<const char*> arguments{report_path.c_str(), program_path.c_str()};
    for (const std::string& step : steps) {
        arguments.push_back(step.c_str());
    }
    arguments.push_back(nullptr);
    PtySession session;
    PtyOptions options;
    options.arguments = arguments.data();
    setenv("ORVANE_TEST_PROGRAM", launcher, 1);  // the launcher stands in for the program, and runs it
    pty_session_start(&session, directory, options);
    setenv("ORVANE_TEST_PROGRAM", saved_program.c_str(), 1);
    bool ended = pty_session_wait_exit(&session, 90000);
    report.said = ended ? "" : "the launcher did not end; the terminal shows:\n" + emulated_screen_text(&session.terminal);
    pty_session_close(&session);
    std::istringstream lines(read_whole_file(directory + "/report.txt"));
    for (std::string line; std::getline(lines, line);) {
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();  // the report's lines end as Windows' text does
        }
        if (line.rfind("exit ", 0) == 0) {
            report.exit_code = line.substr(5);
        } else if (line.rfind("before ", 0) == 0) {
            report.before = line.substr(7);
        } else if (line.rfind("after ", 0) == 0) {
            report.after = line.substr(6);
        } else if (line.rfind("cursor ", 0) == 0) {
            std::istringstream(line.substr(7)) >> report.cursor_column >> report.cursor_row;
        } else if (line.rfind("row ", 0) == 0) {
            report.rows.push_back(line.substr(line.find(' ', 4) + 1));
        }
    }
    if (report.exit_code.empty() && report.said.empty()) {
        report.said = "no report";
    }
    return report;
}

// The last row (1-based) of the report that shows anything, 0 where none does.
int last_row_showing(const LauncherReport& report) {
    int last = 0;
    for (size_t row = 0; row < report.rows.size(); ++row) {
        last = report.rows[row].find_first_not_of(' ') != std::string::npos ? static_cast<int>(row) + 1 : last;
    }
    return last;
}

constexpr char control_exit[] = "c000013a";  // STATUS_CONTROL_C_EXIT, as Windows ends a program for an event

// Ctrl-Break or the close button, delivered as Windows delivers them, at the menu and in a
// question, in a console whose buffer is its window (as Windows Terminal's is): the console as the
// caller had it, what the program showed left as it was, and the next line below it.
TEST(WindowsConsoleRun, EndingEventLeavesTheNextLineBelowWhatTheProgramShowed) {
    const struct {
        const char* name;
        std::vector<std::string> to_reach;
        int last_row;  // of what the program showed
    } stages[] = {
        {"at the menu", {}, menu_prompt.row},
        {"in the first answer", {"keys:1Jo", "wait:" + std::to_string(field_row(0)) + ":Jo"}, field_row(0)},
    };
    for (const auto& stage : stages) {
        for (const char* event : {"event:1", "event:2"}) {
            std::string context = std::string(stage.name) + ", " + event;
            std::string directory = make_temporary_directory();
            std::vector<std::string> steps{"size:80x25", "start",
                                           "wait:" + std::to_string(menu_prompt.row) + ":" + menu_prompt.text};
            steps.insert(steps.end(), stage.to_reach.begin(), stage.to_reach.end());
            steps.push_back(event);
            steps.push_back("end");
            LauncherReport report = run_on_a_shared_console(directory, steps);
            ASSERT_EQ(report.said, "") << context;
            EXPECT_EQ(report.exit_code, control_exit) << context;
            EXPECT_EQ(report.after, report.before) << context << ": the console as the caller had it";
            EXPECT_EQ(report.cursor_column, 0) << context;
            EXPECT_EQ(report.cursor_row, stage.last_row) << context << ": the next line below what was shown";
            EXPECT_EQ(last_row_showing(report), stage.last_row) << context << ": nothing written over the form";
        }
    }
}

// A window shorter than what the screen shows, its buffer no taller: no row is below it, so the
// buffer scrolls by one, as a line feed there would, and the next line starts on its last row.
TEST(WindowsConsoleRun, EndingEventWithNoRowBelowScrollsTheBufferByOne) {
    // The window ends at a question's prompt: its bar, which the screen shows, is below it.
    int question = 1;
    while (question_table[question].prompt_row <= menu_prompt.row) {
        ++question;
    }
    const int rows = question_table[question].prompt_row;
    std::string directory = make_temporary_directory();
    std::string keys = "keys:1";
    for (char key : worked_example_keys_before(question)) {
        keys += key == '\r' ? std::string("\\r") : std::string(1, key);
    }
    LauncherReport report = run_on_a_shared_console(
        directory, {"size:80x" + std::to_string(rows), "start", "wait:" + std::to_string(menu_prompt.row) + ":" + menu_prompt.text,
                    keys, "wait:" + std::to_string(rows) + ":" + question_table[question].prompt, "event:1", "end"});
    ASSERT_EQ(report.said, "");
    EXPECT_EQ(report.exit_code, control_exit);
    EXPECT_EQ(report.after, report.before);
    EXPECT_EQ(report.cursor_row, rows - 1);
    ASSERT_EQ(report.rows.size(), static_cast<size_t>(rows));
    EXPECT_EQ(report.rows[0].rfind(worked_example_shown_at(0), 0), 0u) << "the screen moved up a row: " << report.rows[0];
    EXPECT_EQ(report.rows.back().find_first_not_of(' '), std::string::npos) << "the row the next line starts on";
}

// A crash (an access violation on a thread of the program's): the console put back, the next
// line below what was shown, and the exception's own code.
TEST(WindowsConsoleRun, CrashPutsTheConsoleBack) {
    std::string directory = make_temporary_directory();
    LauncherReport report = run_on_a_shared_console(
        directory, {"size:80x25", "start", "wait:" + std::to_string(menu_prompt.row) + ":" + menu_prompt.text, "crash", "end"});
    ASSERT_EQ(report.said, "");
    EXPECT_EQ(report.exit_code, "c0000005");
    EXPECT_EQ(report.after, report.before);
    EXPECT_EQ(report.cursor_row, menu_prompt.row);
    EXPECT_EQ(list_files(directory), "report.txt") << "nothing of the program's beside the report";
}

// With no console at all, the program says why, with the system's reason, and ends with status 2.
TEST(WindowsConsoleRun, NoConsoleAtAllSaysWhyAndEndsWithStatusTwo) {
    std::string directory = make_temporary_directory();
    LauncherReport report = run_on_a_shared_console(directory, {"start-detached:" + windows_path(directory + "/said.txt"), "end"});
    ASSERT_EQ(report.said, "");
    EXPECT_EQ(report.exit_code, "2");
    std::string said = read_whole_file(directory + "/said.txt");
    EXPECT_EQ(said.rfind("orvane-appgen: needs a console, and CONIN$ cannot be opened: ", 0), 0u) << said;
    EXPECT_EQ(said.find("(error 0)"), std::string::npos) << said;
    EXPECT_EQ(said.find(". (error"), std::string::npos) << "the system's reason keeps its own full stop: " << said;
}

// Types the worked example into the session key by key, each once the screen shows what the model
// shows before it.
testing::AssertionResult type_the_worked_example(PtySession* session) {
    std::string typed = std::string("1") + worked_example_answers + checklist_keys;
    ModelScreens model = model_screens(typed);
    for (size_t key = 0; key < typed.size(); ++key) {
        const std::vector<std::string>& expected = model.screens[key];
        testing::AssertionResult shown = pty_session_wait_for(
            session, [&] { return differences(&session->terminal, expected).empty(); }, key == 0 ? 60000 : 10000,
            "the screen before key " + std::to_string(key));
        if (!shown) {
            return shown;
        }
        pty_session_send(session, std::string(1, typed[key]));
    }
    return testing::AssertionSuccess();
}

// Whether the terminal shows the text on some row.
bool shows_text(const EmulatedTerminal* terminal, const std::string& text) {
    for (int row = 1; row <= terminal->rows; ++row) {
        if (emulated_row_text(terminal, row).find(text) != std::string::npos) {
            return true;
        }
    }
    return false;
}

// Alone on its console, as a double-click starts it (wine started from a Unix shell is alone), the
// program says what became of the file, then that a key closes the window, and waits for one.
TEST(WindowsConsoleRun, AloneOnItsConsoleItWaitsForAKeyAfterSayingWhatBecameOfTheFile) {
    ASSERT_NE(std::getenv("ORVANE_TEST_PROGRAM"), nullptr) << "run by the Windows build's tests";
    std::string directory = make_temporary_directory();
    PtySession session;
    pty_session_start(&session, directory);
    ASSERT_TRUE(type_the_worked_example(&session));
    std::string hold(std::begin(hold_line), std::end(hold_line) - 1);
    ASSERT_TRUE(pty_session_wait_for(&session, [&] { return shows_text(&session.terminal, hold); }, 30000,
                                     "the line that says a key closes the window"));
    EXPECT_TRUE(shows_text(&session.terminal, "Smith.app")) << "what became of the file, above it";
    pty_session_settle(&session, 300);
    EXPECT_FALSE(session.exited) << "it waits for the key";
    pty_session_send(&session, " ");
    ASSERT_TRUE(pty_session_wait_exit(&session, 30000));
    EXPECT_EQ(pty_exit_code(&session), 0);
    EXPECT_EQ(read_whole_file(directory + "/Smith.app"), worked_example_file);
    pty_session_close(&session);
}

// Under a shell (here wine's command interpreter), with another process on the console, it never
// waits: the shell's prompt is the window's.
TEST(WindowsConsoleRun, UnderAShellItNeverWaits) {
    const char* program = std::getenv("ORVANE_TEST_PROGRAM");
    ASSERT_NE(program, nullptr) << "run by the Windows build's tests";
    std::string saved_program = program;
    std::string line = windows_path(program);
    const char* arguments[] = {"/c", line.c_str(), nullptr};
    std::string directory = make_temporary_directory();
    PtySession session;
    PtyOptions options;
    options.arguments = arguments;
    setenv("ORVANE_TEST_PROGRAM", "cmd", 1);
    pty_session_start(&session, directory, options);
    setenv("ORVANE_TEST_PROGRAM", saved_program.c_str(), 1);
    ASSERT_TRUE(type_the_worked_example(&session));
    ASSERT_TRUE(pty_session_wait_exit(&session, 30000));
    std::string hold(std::begin(hold_line), std::end(hold_line) - 1);
    EXPECT_FALSE(shows_text(&session.terminal, hold));
    EXPECT_EQ(read_whole_file(directory + "/Smith.app"), worked_example_file);
    pty_session_close(&session);
}

// Where the name cannot take the file, standard output holds the name and the error line, and
// the reason goes to standard error (here the console), never to standard output.
TEST(WindowsConsoleRun, TheReasonGoesToStandardErrorAndTheLinesToStandardOutput) {
    ASSERT_NE(std::getenv("ORVANE_TEST_PROGRAM"), nullptr) << "run by the Windows build's tests";
    std::string directory = make_temporary_directory();
    ASSERT_EQ(mkdir((directory + "/Smith.app").c_str(), 0755), 0);
    PtySession session;
    PtyOptions options;
    options.standard_output_to_pipe = true;
    pty_session_start(&session, directory, options);
    ASSERT_TRUE(type_the_worked_example(&session));
    ASSERT_TRUE(pty_session_wait_exit(&session, 30000));
    EXPECT_EQ(pty_exit_code(&session), 1);
    EXPECT_EQ(session.standard_output_text, "Smith.app\r\nError opening file.\r\n");
    pty_session_settle(&session, 200);
    EXPECT_TRUE(shows_text(&session.terminal, "orvane-appgen: Smith.app: ")) << emulated_screen_text(&session.terminal);
    pty_session_close(&session);
}

// The help into a pipe whose reader has gone: status 1, and standard error says why as the C
// library says it on Unix.
TEST(WindowsConsoleRun, HelpIntoAPipeWhoseReaderHasGoneSaysWhyAndEndsWithStatusOne) {
    ASSERT_NE(std::getenv("ORVANE_TEST_PROGRAM"), nullptr) << "run by the Windows build's tests";
    std::string directory = make_temporary_directory();
    const char* arguments[] = {"--help", nullptr};
    PtySession session;
    PtyOptions options;
    options.standard_output_closed = true;
    options.arguments = arguments;
    pty_session_start(&session, directory, options);
    ASSERT_TRUE(pty_session_wait_exit(&session, 60000));
    EXPECT_EQ(pty_exit_code(&session), 1);
    pty_session_settle(&session, 200);
    EXPECT_TRUE(shows_text(&session.terminal,
                           std::string("orvane-appgen: cannot write to standard output: ") + std::strerror(EPIPE)))
        << emulated_screen_text(&session.terminal);
    pty_session_close(&session);
}

TEST(WindowsConsoleRun, HelpAndVersionEndTheirLinesInCrLf) {
    ASSERT_NE(std::getenv("ORVANE_TEST_PROGRAM"), nullptr) << "run by the Windows build's tests";
    for (const char* request : {"--version", "--help"}) {
        std::string directory = make_temporary_directory();
        const char* arguments[] = {request, nullptr};
        PtySession session;
        PtyOptions options;
        options.standard_output_to_pipe = true;
        options.arguments = arguments;
        pty_session_start(&session, directory, options);
        ASSERT_TRUE(pty_session_wait_exit(&session, 60000)) << request;
        EXPECT_EQ(pty_exit_code(&session), 0) << request;
        const std::string& text = session.standard_output_text;
        std::string unix_text;
        for (size_t at = 0; at < text.size(); ++at) {
            if (text[at] == '\r' && at + 1 < text.size() && text[at + 1] == '\n') {
                continue;
            }
            EXPECT_NE(text[at], '\r') << request << ": a CR alone";
            EXPECT_TRUE(text[at] != '\n' || (at > 0 && text[at - 1] == '\r')) << request << ": a line feed alone";
            unix_text += text[at];
        }
        EXPECT_EQ(unix_text, command_line_text(std::string(request) == "--help" ? CommandLineRequest::show_help
                                                                               : CommandLineRequest::show_version,
                                               &system_help_words))
            << request;
        // What Windows has: the console window and the manual beside the program, no terminal
        // device and no manual page command.
        for (const char* unix_only : {"/dev/tty", "man orvane-appgen", "terminal"}) {
            EXPECT_EQ(unix_text.find(unix_only), std::string::npos) << request << " says " << unix_only;
        }
        pty_session_close(&session);
    }
}

}  // namespace
