// The built program under a pseudo-terminal: the title menu as a terminal shows it, and its ending.
#include <gtest/gtest.h>

#include <algorithm>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>
#include <csignal>
#include <cstring>
#include <sys/ioctl.h>
#include <termios.h>

#include "tests/deadlines.h"
#include "tests/e2e/form_waits.h"
#include "tests/e2e/pty_session.h"

namespace {

// Each test starts with the menu on screen and a new directory, kept here so that a test can count
// the files the program left.
class TitleMenuRun : public testing::Test {
protected:
    void SetUp() override {
        directory = make_temporary_directory();
        pty_session_start(&session, directory);
        ASSERT_TRUE(wait_for_menu(&session));
    }
    void TearDown() override { pty_session_close(&session); }

    // Each of the menu's lines where it stands, in its colour on the form's background.
    void expect_menu_lines() {
        for (const MenuLine& line : menu_lines) {
            expect_text(line.column, line.row, line.text, line.foreground);
        }
    }

    void expect_text(int column, int row, const std::string& text, int foreground) {
        // The last column is included: six characters from column 10 end at 15, hence the minus
        // one.
        EXPECT_EQ(emulated_row_text(&session.terminal, row, column, column + static_cast<int>(text.size()) - 1),
                  text);
        for (int index = 0; index < static_cast<int>(text.size()); ++index) {
            EmulatedCell cell = emulated_cell(&session.terminal, column + index, row);
            if (text[static_cast<size_t>(index)] != ' ') {  // a blank shows no foreground
                EXPECT_EQ(cell.foreground, foreground) << text << " at " << index;
            }
            EXPECT_EQ(cell.background, form_background) << text << " at " << index;
        }
    }

    // For use once the program has ended. Comparing text rather than a flag makes a failure name
    // the modes that differ.
    void expect_line_discipline_back() { EXPECT_EQ(pty_mode_differences(&session), ""); }

    std::string directory;
    PtySession session;
};

TEST_F(TitleMenuRun, ShowsTitleAndMenuInTheirColoursWithTheCursorAfterChoose) {
    expect_menu_lines();
    // The whole row under the title has to be blank, so stray text in any column is caught.
    EXPECT_EQ(emulated_row_text(&session.terminal, menu_title.row + 1), std::string(screen_columns, ' '));
    EXPECT_TRUE(session.terminal.cursor_visible);
    // Position 0 means that these are the very first bytes; found later, or not at all, the check
    // fails.
    EXPECT_EQ(session.output.find("\x1b[?7l"), 0u) << "autowrap goes off first";
}

TEST_F(TitleMenuRun, TwoQuitsWithStatusZeroNoFileAndTheMenuStillShown) {
    pty_session_send(&session, std::string(1, menu_quit_key));
    // The exit code and the file count mean something just once the program has ended.
    ASSERT_TRUE(pty_session_wait_exit(&session));
    EXPECT_EQ(pty_exit_code(&session), 0);
    EXPECT_EQ(count_files(directory), 0);
    // The emulated terminal keeps its cells after the program is gone, so this fails if the
    // program cleared the screen on its way out.
    expect_menu_lines();
    expect_line_discipline_back();
    EXPECT_NE(session.output.rfind("\x1b[?7h"), std::string::npos) << "autowrap comes back";
}

TEST_F(TitleMenuRun, KeysThatAreNotTwoGoOnToTheQuestions) {
    pty_session_send(&session, "\x03");  // Ctrl-C reaches the program as a key, not a signal
    ASSERT_TRUE(wait_for_question(&session, 0));
    EXPECT_FALSE(session.exited);
    // The row of the menu's prompt is blank once the questions have taken over the screen.
    EXPECT_EQ(emulated_row_text(&session.terminal, menu_prompt.row), std::string(screen_columns, ' '));
}

TEST_F(TitleMenuRun, ArrowKeyGoesOnAndLeavesNoStrayKey) {
    // The arrow is three bytes, ESC [ A. Were they read as separate keys, the first would leave
    // the menu and the others would land in the answer as "[Ax"; instead "x" stands alone with the
    // cursor in column 2.
    pty_session_send(&session, "\x1b[A" "x");
    ASSERT_TRUE(wait_for_answer(&session, 0, "x "));
    EXPECT_EQ(emulated_cursor_column(&session.terminal), 2);
}

TEST_F(TitleMenuRun, ResizedTerminalIsRepaintedWhole) {
    winsize small{};
    small.ws_row = 10;
    small.ws_col = 40;
    // The emulated terminal changes size first, so that whatever the program draws on the size
    // signal meets a screen of the new size.
    emulated_terminal_resize(&session.terminal, 10, 40);
    // Setting the size on the master makes the kernel send SIGWINCH to the terminal's foreground
    // process group.
    ioctl(session.master, TIOCSWINSZ, &small);
    // No particular text is awaited at the small size, so the test waits for the output to fall
    // quiet.
    pty_session_settle(&session);
    EXPECT_EQ(session.terminal.scrolled_lines, 0);
    winsize whole{};
    whole.ws_row = 25;
    whole.ws_col = 80;
    emulated_terminal_resize(&session.terminal, 25, 80);
    // The title is already in the output from the first painting. With the mark taken before the
    // size changes, just a new copy of it counts.
    size_t before = session.output.size();
    ioctl(session.master, TIOCSWINSZ, &whole);
    ASSERT_TRUE(pty_session_wait_for(&session, [&] {
        return session.output.find(menu_title.text, before) != std::string::npos;
    })) << "the whole screen is sent again";
    // The title is one part of the screen, so the rest of the menu is awaited before its cells are
    // read.
    ASSERT_TRUE(wait_for_menu(&session));
    expect_menu_lines();
}

TEST_F(TitleMenuRun, TerminalGoingAwayEndsTheRunAtOnce) {
    // Closing the master hangs up the terminal, as closing a terminal window does.
    close(session.master);
    session.master = open("/dev/null", O_RDONLY);  // keeps the session's own close harmless
    int status = 0;
    pid_t ended = 0;
    // Polls the process itself, there being no terminal left to read: 100 tries 10 ms apart, about
    // a second. waitpid gives 0 while the program runs, and an error ends the loop and fails the
    // check below.
    for (int wait = 0; wait < 100 && ended == 0; ++wait) {
        ended = waitpid(session.pid, &status, WNOHANG);
        usleep(10000);
    }
    ASSERT_EQ(ended, session.pid) << "still running a second after its terminal closed";
    // The process has been reaped here, so the session is told that it ended; its pid may by now
    // belong to another process.
    session.exited = true;
    session.status = status;
    // The hangup signal usually comes first; a read that fails first ends it with status 3.
    bool hung_up = WIFSIGNALED(status) && WTERMSIG(status) == SIGHUP;
    bool lost = WIFEXITED(status) && WEXITSTATUS(status) == 3;
    EXPECT_TRUE(hung_up || lost) << "wait status " << status;
}

}  // namespace

namespace {

// Forks by hand instead of using a PtySession, since that would give the program the terminal it
// must do without here.
TEST(NoTerminal, SaysSoOnStandardErrorAndExitsWithStatusTwo) {
    int error_pipe[2];
    ASSERT_EQ(pipe(error_pipe), 0);
    pid_t pid = fork();
    if (pid == 0) {
        setsid();  // a new session has no controlling terminal, so /dev/tty cannot be opened
        dup2(error_pipe[1], STDERR_FILENO);
        close(error_pipe[0]);
        execl(ORVANE_APPGEN_BINARY, "orvane-appgen", static_cast<char*>(nullptr));
        // Reached if the program could not be started; 127 can't be mistaken for the expected 2.
        _exit(127);
    }
    // While the test kept this write end open, reading would not come to an end of file after the
    // program exits.
    close(error_pipe[1]);
    std::string error_text;
    // Read before waiting: a program that filled the pipe would otherwise block and never exit.
    read_with_deadline(error_pipe[0], &error_text, 5000, "standard error of a run without a terminal");
    close(error_pipe[0]);
    int status = 0;
    ASSERT_TRUE(wait_for_child(pid, &status, 5000, "a run without a terminal"));
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 2);
    EXPECT_NE(error_text.find("/dev/tty"), std::string::npos) << error_text;
    // One newline means the message is a single, finished line.
    EXPECT_EQ(std::count(error_text.begin(), error_text.end(), '\n'), 1) << error_text;
}

}  // namespace
