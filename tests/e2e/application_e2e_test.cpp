// Whole runs of the built program: menu, questions, checklist, file, exactly as a user makes them.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <termios.h>

#include "form/form_colours.h"
#include "tests/e2e/form_waits.h"
#include "tests/e2e/pty_session.h"
#include "tests/worked_example.h"

namespace {

// Drives the built program through a pseudo-terminal: a test sends keys, waits until the emulated
// screen shows their effect, then compares cells, exit status, standard output and the file
// Smith.app. Each test calls start before it sends a key, and from then on works on the fixture's
// one session. The file and the status are read only after the program's exit, when both are
// final.
class ApplicationRun : public testing::Test {
protected:
    // A failed ASSERT here returns only from start, so callers wrap it in ASSERT_NO_FATAL_FAILURE
    // to stop as well. With true the name lands in standard_output_text; with false it is drawn on
    // the emulated terminal.
    void start(bool standard_output_to_pipe) {
        PtyOptions options;
        options.standard_output_to_pipe = standard_output_to_pipe;
        pty_session_start(&session, directory, options);
        ASSERT_TRUE(wait_for_menu(&session));
    }
    void TearDown() override { pty_session_close(&session); }

    std::string directory = make_temporary_directory();
    PtySession session;
};

TEST_F(ApplicationRun, WorkedExampleByteForByteWithTheNameOnStandardOutput) {
    ASSERT_NO_FATAL_FAILURE(start(true));
    pty_session_send(&session, std::string("1") + worked_example_answers);
    ASSERT_TRUE(wait_for_checklist(&session));
    EXPECT_FALSE(session.terminal.cursor_visible);
    pty_session_send(&session, "a");
    ASSERT_TRUE(wait_for_mark(&session, 'A'));
    EmulatedCell mark = emulated_cell(&session.terminal, mark_column, capability_row_of('A'));
    EXPECT_EQ(mark.foreground, mark_colour);
    EXPECT_EQ(mark.background, form_background);
    // Were the bytes after ESC taken as keys, the A among them would switch A off again and the
    // file would differ.
    pty_session_send(&session, "B\x1b[Acd");  // Up is no letter H
    ASSERT_TRUE(wait_for_mark(&session, 'D'));
    EXPECT_EQ(emulated_row_text(&session.terminal, capability_row_of('H'), label_column, label_column + 2), "[ ]");
    pty_session_send(&session, "q");
    ASSERT_TRUE(pty_session_wait_exit(&session));
    EXPECT_EQ(pty_exit_code(&session), 0);
    EXPECT_EQ(session.standard_output_text, "Smith.app\n");
    EXPECT_EQ(read_whole_file(directory + "/Smith.app"), worked_example_file);
    for (int row = 1; row <= 25; ++row) {
        EXPECT_EQ(emulated_row_text(&session.terminal, row), std::string(80, ' ')) << "row " << row;
    }
}

// Each key waits for the screen to show the last one: every screen drawn, as a person types.
// This is the test that other builds of the program run too, under an emulator where need be.
TEST_F(ApplicationRun, WorkedExampleTypedKeyByKey) {
    ASSERT_NO_FATAL_FAILURE(start(true));
    for (char key : std::string("1") + worked_example_answers + "abcdq") {
        // Counted before the key goes out, so that the first byte of reply is seen as growth; the
        // last key ends the program, hence the test of exited.
        size_t before = session.output.size();
        pty_session_send(&session, std::string(1, key));
        pty_session_wait_for(&session, [&] { return session.output.size() > before || session.exited; }, 10000);
        pty_session_settle(&session, 5);
    }
    ASSERT_TRUE(pty_session_wait_exit(&session, 20000));
    EXPECT_EQ(pty_exit_code(&session), 0);
    EXPECT_EQ(session.standard_output_text, "Smith.app\n");
    EXPECT_EQ(read_whole_file(directory + "/Smith.app"), worked_example_file);
    // About a byte for each cell that changes (4021 bytes for 5047 cells): a renderer that sends
    // cells again for what does not show, such as a blank's foreground, sends twice as many.
    EXPECT_LE(session.output.size(), 4400u) << "bytes sent to the terminal for the whole run";
}

TEST_F(ApplicationRun, ToggledTwiceIsOffAndTheBoxBlankAgain) {
    ASSERT_NO_FATAL_FAILURE(start(true));
    pty_session_send(&session, std::string("1") + worked_example_answers + "hH");
    ASSERT_TRUE(wait_for_checklist(&session));
    // The box of H is blank before the first h too, so the screen has to come to rest before it is
    // read.
    pty_session_settle(&session);
    EXPECT_EQ(emulated_row_text(&session.terminal, capability_row_of('H'), label_column, label_column + 2), "[ ]");
    pty_session_send(&session, "Q");
    ASSERT_TRUE(pty_session_wait_exit(&session));
    std::string content = read_whole_file(directory + "/Smith.app");
    // The six characters compared end in a comma: with no capability on, no letter follows it.
    EXPECT_EQ(content.substr(content.size() - 6), ",9600,");
}

TEST_F(ApplicationRun, LinesOnTheTerminalStartInColumnOne) {
    // A directory under the file's name makes opening it for writing fail, even for root.
    ASSERT_EQ(mkdir((directory + "/Smith.app").c_str(), 0755), 0);
    ASSERT_NO_FATAL_FAILURE(start(false));
    pty_session_send(&session, std::string("1") + worked_example_answers + "q");
    ASSERT_TRUE(pty_session_wait_exit(&session));
    EXPECT_EQ(pty_exit_code(&session), 1);
    EXPECT_EQ(emulated_row_text(&session.terminal, 1, 1, 10), "Smith.app ");
    // Nineteen characters and a blank fill columns 1 to 20. A line feed without a carriage return
    // would have started this row in column 10, after the nine characters of Smith.app.
    EXPECT_EQ(emulated_row_text(&session.terminal, 2, 1, 20), "Error opening file. ");
    // Zeroed first, so a failing tcgetattr leaves both flags clear and the checks below fail.
    termios after{};
    tcgetattr(session.master, &after);
    EXPECT_NE(after.c_lflag & ICANON, 0u);
    EXPECT_NE(after.c_lflag & ECHO, 0u);
}

TEST_F(ApplicationRun, ArgumentsChangeNothing) {
    ASSERT_NO_FATAL_FAILURE(start(true));
    std::vector<std::string> plain;
    for (int row = 1; row <= 25; ++row) {
        plain.push_back(emulated_row_text(&session.terminal, row));
    }
    pty_session_close(&session);
    // --helpful only begins like --help, and Other.app must not turn up in the directory listing
    // below.
    const char* const arguments[] = {"-h", "-o", "Other.app", "--helpful", "--", nullptr};
    PtyOptions options;
    options.standard_output_to_pipe = true;
    options.arguments = arguments;
    pty_session_start(&session, directory, options);
    ASSERT_TRUE(wait_for_menu(&session));
    for (int row = 1; row <= 25; ++row) {
        EXPECT_EQ(emulated_row_text(&session.terminal, row), plain[static_cast<size_t>(row - 1)]) << "row " << row;
    }
    pty_session_send(&session, std::string("1") + worked_example_answers + "abcdq");
    ASSERT_TRUE(pty_session_wait_exit(&session));
    EXPECT_EQ(pty_exit_code(&session), 0);
    EXPECT_EQ(session.standard_output_text, "Smith.app\n");
    EXPECT_EQ(read_whole_file(directory + "/Smith.app"), worked_example_file);
    EXPECT_EQ(list_files(directory), "Smith.app");
}

}  // namespace
