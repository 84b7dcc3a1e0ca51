// The built program as a shell's job: started in the background, stopped by the terminal with
// its whole job, orphaned, handed the terminal with the shell's modes, stopped in the middle of a
// frame's write or after the hand-over; and a signal at the last question of a 24-row terminal.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <thread>
#include <unistd.h>

#include "tests/deadlines.h"
#include "tests/e2e/form_waits.h"
#include "tests/e2e/pty_session.h"
#include "tests/worked_example.h"

namespace {

class JobRun : public testing::Test {
protected:
    void start(PtyOptions options) {
        pty_session_start(&session, directory, options);
        session_open = true;
    }
    void TearDown() override {
        if (session_open) {
            pty_session_close(&session);
        }
    }
    // The shell gives the foreground to another job of its own, sending the program no stop.
    void another_job_takes_the_foreground() {
        kill(session.pid, SIGUSR2);
        ASSERT_TRUE(pty_session_wait_for(&session, [&] { return tcgetpgrp(session.master) != session.program_pid; }));
    }
    void finish_worked_example(const std::string& keys) {
        pty_session_send(&session, keys);
        ASSERT_TRUE(pty_session_wait_exit(&session, 10000));
        EXPECT_EQ(pty_exit_code(&session), 0);
        EXPECT_EQ(read_whole_file(directory + "/Smith.app"), worked_example_file);
    }

#ifdef PR_SET_CHILD_SUBREAPER
    // Started as an orphaned background job, waited for by this process as its subreaper: it
    // must end with status 2 within the deadline.
    void run_orphaned_to_status_two(PtyOptions options) {
        ASSERT_EQ(prctl(PR_SET_CHILD_SUBREAPER, 1), 0);
        options.orphaned_background_job = true;
        start(options);
        int status = 0;
        bool ended =
            session.program_pid > 0 && wait_for_child(session.program_pid, &status, 3000, "the orphaned program");
        prctl(PR_SET_CHILD_SUBREAPER, 0);
        ASSERT_TRUE(ended);
        session.program_pid = -1;
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 2) << "wait status " << status;
        pty_session_settle(&session, 20);
    }
#endif

    std::string directory = make_temporary_directory();
    PtySession session;
    bool session_open = false;
};

// The terminal stops a background job that touches it whole, every process of it, and so does the
// program while it waits for the foreground: the shell then sees its job stopped.
TEST_F(JobRun, StartedInTheBackgroundItStopsItsWholeJob) {
    PtyOptions options;
    options.background_job = true;
    options.job_companion = true;
    ASSERT_NO_FATAL_FAILURE(start(options));
    ASSERT_GT(session.companion_pid, 0);
    ASSERT_TRUE(pty_session_wait_for(&session, [&] { return pty_process_stopped(session.program_pid); }));
    EXPECT_TRUE(pty_session_wait_for(&session, [&] { return pty_process_stopped(session.companion_pid); }, 2000))
        << "the job's other process runs on";
    kill(session.pid, SIGUSR1);  // fg
    ASSERT_TRUE(wait_for_menu(&session));
    EXPECT_FALSE(pty_process_stopped(session.companion_pid));
    ASSERT_NO_FATAL_FAILURE(finish_worked_example(std::string("1") + worked_example_answers + "abcdq"));
}

// The modes put back at the end are those the shell handed the terminal over with, not those it
// had while the program waited in the background.
TEST_F(JobRun, ModesPutBackAreThoseOfTheHandOver) {
    PtyOptions options;
    options.background_job = true;
    options.modes_changed_at_hand_over = true;
    ASSERT_NO_FATAL_FAILURE(start(options));
    ASSERT_TRUE(pty_session_wait_for(&session, [&] { return pty_process_stopped(session.program_pid); }));
    kill(session.pid, SIGUSR1);  // fg, with the erase character ^H
    ASSERT_TRUE(wait_for_menu(&session));
    ASSERT_NO_FATAL_FAILURE(finish_worked_example(std::string("1") + worked_example_answers + "abcdq"));
    termios after{};
    tcgetattr(session.master, &after);
    EXPECT_EQ(after.c_cc[VERASE], '\b');
    EXPECT_EQ(pty_mode_differences(&session), "");
}

// Started with standard error closed, the line that says why goes to /dev/null, which the
// program opens in its place, and never to the terminal.
TEST_F(JobRun, WithStandardErrorClosedTheLineNeverReachesTheTerminal) {
#ifndef PR_SET_CHILD_SUBREAPER
    GTEST_SKIP() << "no subreaper here to wait for an orphaned program";
#else
    PtyOptions options;
    options.close_standard_error = true;
    ASSERT_NO_FATAL_FAILURE(run_orphaned_to_status_two(options));
    EXPECT_EQ(session.output, "") << "the terminal got a line";
#endif
}

// The same for a background start whose caller ignored both stops, so that it can never have the
// foreground: the terminal, which lets a background write through without TOSTOP, gets nothing.
TEST_F(JobRun, StderrClosedBackgroundStartThatCannotStopSaysNothingThere) {
    PtyOptions options;
    options.close_standard_error = true;
    options.background_job = true;
    options.ignored_signals = {SIGTTOU, SIGTSTP};
    ASSERT_NO_FATAL_FAILURE(start(options));
    ASSERT_TRUE(pty_session_wait_exit(&session, 3000));
    EXPECT_EQ(pty_exit_code(&session), 2);
    pty_session_settle(&session, 20);
    EXPECT_EQ(session.output, "") << "the terminal got a line";
}

// Another job given the foreground while the program runs, with no stop sent (a shell's own
// doing, or a program's tcsetpgrp), then a window change: the repaint that follows is refused,
// not one byte of it reaches the other job's terminal, and the program stops its job until it is
// brought back, when it paints the whole screen; where the caller ignored both stops, so that it
// can never stop, it ends with status 2 and says why.
TEST_F(JobRun, ForegroundTakenWithoutAStopThenAWindowChangeSendsNothing) {
    const struct {
        const char* name;
        std::vector<int> ignored;
        bool stops;
    } cases[] = {{"stops at their defaults", {}, true},
                 {"SIGTTOU ignored", {SIGTTOU}, true},
                 {"both stops ignored", {SIGTTOU, SIGTSTP}, false}};
    for (const auto& test : cases) {
        PtyOptions options;
        options.as_job = true;
        options.ignored_signals = test.ignored;
        directory = make_temporary_directory();
        ASSERT_NO_FATAL_FAILURE(start(options));
        ASSERT_TRUE(wait_for_menu(&session)) << test.name;
        pty_session_settle(&session, 20);
        ASSERT_NO_FATAL_FAILURE(another_job_takes_the_foreground()) << test.name;
        size_t before = session.output.size();
        kill(session.program_pid, SIGWINCH);
        if (test.stops) {
            ASSERT_TRUE(pty_session_wait_for(&session, [&] { return pty_process_stopped(session.program_pid); }, 3000))
                << test.name << ": runs on without the terminal";
            pty_session_settle(&session, 20);
            EXPECT_EQ(session.output.substr(before), "") << test.name << ": drew on another job's terminal";
            kill(session.pid, SIGUSR1);  // fg
            ASSERT_TRUE(pty_session_wait_for(&session, [&] { return session.output.size() > before + 2000; }))
                << test.name << ": not painted whole at fg";
            pty_session_send(&session, "2");
            ASSERT_TRUE(pty_session_wait_exit(&session)) << test.name;
            EXPECT_EQ(pty_exit_code(&session), 0) << test.name;
        } else {
            ASSERT_TRUE(pty_session_wait_exit(&session, 3000)) << test.name << ": runs on without the terminal";
            EXPECT_EQ(pty_exit_code(&session), 2) << test.name;
            EXPECT_EQ(session.output.substr(before).find("\x1b["), std::string::npos)
                << test.name << ": drew on another job's terminal";
        }
        pty_session_close(&session);
        session_open = false;
    }
}

// SIGTERM while another job has the foreground ends the program by it, and its restore, which
// leaves the terminal alone then, stops no other process of its job.
TEST_F(JobRun, SigtermWhileAnotherJobHasTheForegroundStopsNoneOfItsJob) {
    PtyOptions options;
    options.as_job = true;
    options.job_companion = true;
    ASSERT_NO_FATAL_FAILURE(start(options));
    ASSERT_TRUE(wait_for_menu(&session));
    ASSERT_NO_FATAL_FAILURE(another_job_takes_the_foreground());
    kill(session.program_pid, SIGTERM);
    ASSERT_TRUE(pty_session_wait_exit(&session, 3000));
    EXPECT_EQ(pty_exit_code(&session), 128 + SIGTERM) << "the job shell gives the program's end so";
    EXPECT_FALSE(pty_job_companion_was_stopped(&session)) << "the job's other process stopped";
}

// SIGTTOU sent from outside where the caller ignored it does nothing: the program keeps the
// terminal and its screen, and the keys go on.
TEST_F(JobRun, IgnoredSigttouSentFromOutsideDoesNothing) {
    PtyOptions options;
    options.as_job = true;
    options.ignored_signals = {SIGTTOU};
    ASSERT_NO_FATAL_FAILURE(start(options));
    pty_session_send(&session, "1J");
    ASSERT_TRUE(wait_for_answer(&session, 0, "J"));
    pty_session_settle(&session, 20);
    size_t before = session.output.size();
    kill(session.program_pid, SIGTTOU);
    pty_session_settle(&session, 100);
    EXPECT_FALSE(pty_process_stopped(session.program_pid)) << "stopped by a signal its caller ignored";
    EXPECT_EQ(session.output.substr(before), "") << "handed the terminal back";
    pty_session_send(&session, "o");
    EXPECT_TRUE(wait_for_answer(&session, 0, "Jo"));
}

// After the hand-over the stops are the caller's again: with the file in place and the name
// waiting for a standard output that takes nothing yet, SIGTSTP or SIGTTIN stops the program as
// it would any, and once continued and read, the name comes and the program ends.
TEST_F(JobRun, StopsAfterTheHandOverAreTheCallersAgain) {
    for (int stop : {SIGTSTP, SIGTTIN}) {
        PtyOptions options;
        options.as_job = true;
        options.standard_output_held = true;
        directory = make_temporary_directory();
        ASSERT_NO_FATAL_FAILURE(start(options));
        ASSERT_TRUE(wait_for_menu(&session));
        pty_session_send(&session, std::string("1") + worked_example_answers + "abcdq");
        ASSERT_TRUE(pty_session_wait_for(&session, [&] { return read_whole_file(directory + "/Smith.app") == worked_example_file; }))
            << strsignal(stop) << ": the file waited for standard output";
        kill(session.program_pid, stop);
        EXPECT_TRUE(pty_session_wait_for(&session, [&] { return pty_process_stopped(session.program_pid); }, 2000))
            << strsignal(stop) << ": not stopped after the hand-over";
        kill(session.program_pid, SIGCONT);
        std::string name;
        read_with_deadline(session.held_output, &name, 5000, "standard output");  // to its end: the filler, then the name
        EXPECT_EQ(name.substr(name.size() >= 10 ? name.size() - 10 : 0), "Smith.app\n") << strsignal(stop);
        ASSERT_TRUE(pty_session_wait_exit(&session)) << strsignal(stop);
        EXPECT_EQ(pty_exit_code(&session), 0) << strsignal(stop);
        pty_session_close(&session);
        session_open = false;
    }
}

// After a stop and continue, or a window change, the screen is sent whole once; every frame after
// sends only what changed again: a character typed in a field costs a byte (the first one its
// colours as well, which the repaint's last cell left otherwise).
TEST_F(JobRun, AfterARepaintOnlyWhatChangesIsSent) {
    for (bool stop : {true, false}) {
        PtyOptions options;
        options.as_job = true;
        ASSERT_NO_FATAL_FAILURE(start(options));
        ASSERT_TRUE(wait_for_menu(&session));
        pty_session_send(&session, "1J");
        ASSERT_TRUE(wait_for_answer(&session, 0, "J"));
        pty_session_settle(&session, 20);
        size_t before = session.output.size();
        if (stop) {
            kill(session.program_pid, SIGTSTP);
            ASSERT_TRUE(pty_session_wait_for(&session, [&] { return pty_process_stopped(session.program_pid); }));
            kill(session.program_pid, SIGCONT);
        } else {
            winsize size{};
            size.ws_row = 25;
            size.ws_col = 80;
            ioctl(session.master, TIOCSWINSZ, &size);
            kill(session.program_pid, SIGWINCH);
        }
        ASSERT_TRUE(pty_session_wait_for(&session, [&] { return session.output.size() > before + 2000; }))
            << "not painted whole; stop: " << stop;
        pty_session_settle(&session, 50);
        for (char key : std::string("ohn")) {
            size_t typed_at = session.output.size();
            pty_session_send(&session, std::string(1, key));
            ASSERT_TRUE(pty_session_wait_for(&session, [&] { return session.output.size() > typed_at; }));
            pty_session_settle(&session, 20);
            size_t most = key == 'o' ? sizeof "\x1b[97;44mo" - 1 : 1;
            EXPECT_LE(session.output.size() - typed_at, most)
                << "stop: " << stop << ", key " << key << ": " << session.output.substr(typed_at);
        }
        pty_session_close(&session);
        session_open = false;
    }
}

// An orphaned job's stop is discarded by the kernel, so no shell can ever bring it to the
// foreground: it ends at once with status 2 and says why, drawing nothing.
TEST_F(JobRun, OrphanedInTheBackgroundItEndsWithStatusTwo) {
#ifndef PR_SET_CHILD_SUBREAPER
    GTEST_SKIP() << "no subreaper here to wait for an orphaned program";
#else
    ASSERT_NO_FATAL_FAILURE(run_orphaned_to_status_two(PtyOptions{}));
    EXPECT_NE(session.output.find("this background one cannot be stopped"), std::string::npos) << session.output;
    EXPECT_EQ(session.output.find("\x1b"), std::string::npos) << "nothing is drawn";
    EXPECT_EQ(pty_mode_differences(&session), "");
#endif
}

// Orphaned later in a run, and another job given the foreground meanwhile: the next frame's write
// is refused (EIO, as an orphaned job's is), and the program ends with status 2, saying another
// job has the terminal, rather than taking it for gone.
TEST_F(JobRun, OrphanedLaterWithTheForegroundTakenItEndsWithStatusTwo) {
#ifndef PR_SET_CHILD_SUBREAPER
    GTEST_SKIP() << "no subreaper here to wait for an orphaned program";
#else
    ASSERT_EQ(prctl(PR_SET_CHILD_SUBREAPER, 1), 0);
    PtyOptions options;
    options.orphaned_later = true;
    start(options);
    ASSERT_TRUE(wait_for_menu(&session));
    pty_session_orphan(&session);
    ASSERT_TRUE(pty_session_wait_for(&session, [&] { return tcgetpgrp(session.master) != session.program_pid; }));
    usleep(50000);
    size_t before = session.output.size();
    kill(session.program_pid, SIGWINCH);
    int status = 0;
    bool ended = wait_for_child(session.program_pid, &status, 3000, "the program orphaned later");
    prctl(PR_SET_CHILD_SUBREAPER, 0);
    ASSERT_TRUE(ended);
    session.program_pid = -1;
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 2) << "wait status " << status;
    pty_session_settle(&session, 20);
    EXPECT_NE(session.output.find("another job has it", before), std::string::npos) << session.output.substr(before);
    EXPECT_EQ(session.output.find("\x1b[", before), std::string::npos) << "drew on another job's terminal";
#endif
}

// A stop that comes while a frame waits to be written, the terminal reading nothing, waits for the
// frame to be whole: stopped in the middle of one, the terminal would get the hand-back inside an
// escape sequence. Then the modes go back, and after the continue the program goes on.
TEST_F(JobRun, StopWhileAFrameWaitsTakesEffectOnceTheFrameIsWhole) {
    PtyOptions options;
    options.as_job = true;
    ASSERT_NO_FATAL_FAILURE(start(options));
    ASSERT_TRUE(wait_for_menu(&session));
    // Repaints for alternating widths, unread, until the program's write waits.
    for (int resize = 0; resize < 200; ++resize) {
        winsize size{};
        size.ws_row = 25;
        size.ws_col = static_cast<unsigned short>(resize % 2 == 0 ? 81 : 80);
        ioctl(session.master, TIOCSWINSZ, &size);
        usleep(500);
    }
    kill(session.program_pid, SIGTSTP);
    usleep(100000);
    EXPECT_FALSE(pty_process_stopped(session.program_pid)) << "stopped with a frame half written";
    ASSERT_TRUE(pty_session_wait_for(&session, [&] { return pty_process_stopped(session.program_pid); }));
    EXPECT_EQ(pty_mode_differences(&session), "");
    kill(session.program_pid, SIGCONT);
    pty_session_settle(&session, 50);
    ASSERT_FALSE(session.exited) << "wait status " << session.status;
    ASSERT_TRUE(wait_for_menu(&session));
    ASSERT_NO_FATAL_FAILURE(finish_worked_example(std::string("1") + worked_example_answers + "abcdq"));
}

// A stop and continue while the name's write to standard output waits (its reader slow), after the
// terminal was handed back: nothing is drawn again, and the name comes out whole.
TEST_F(JobRun, StopAndContinueAfterTheHandOverLeaveTheNameAlone) {
    PtyOptions options;
    options.as_job = true;
    options.standard_output_to_pipe = true;
    ASSERT_NO_FATAL_FAILURE(start(options));
    ASSERT_TRUE(wait_for_menu(&session));
    pty_session_send(&session, std::string("1") + worked_example_answers + "abcd");
    ASSERT_TRUE(wait_for_mark(&session, 'D'));
    pty_session_settle(&session, 20);
    // The pipe filled from this side, so that the name's write waits until the test reads.
    std::string own_output = "/proc/" + std::to_string(session.program_pid) + "/fd/1";
    int filler = open(own_output.c_str(), O_WRONLY | O_NONBLOCK);
    ASSERT_GE(filler, 0);
    size_t filled = 0;
    const char block[512] = {};
    for (ssize_t written; (written = write(filler, block, sizeof block)) > 0;) {
        filled += static_cast<size_t>(written);
    }
    close(filler);
    ASSERT_EQ(write(session.master, "q", 1), 1);
    usleep(200000);
    kill(session.program_pid, SIGSTOP);
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    while (!pty_process_stopped(session.program_pid) && std::chrono::steady_clock::now() < deadline) {
        usleep(1000);
    }
    EXPECT_TRUE(pty_process_stopped(session.program_pid));
    kill(session.program_pid, SIGCONT);
    usleep(100000);
    ASSERT_TRUE(pty_session_wait_exit(&session, 10000));
    EXPECT_EQ(pty_exit_code(&session), 0);
    EXPECT_EQ(session.standard_output_text.size(), filled + std::strlen("Smith.app\n"));
    EXPECT_EQ(session.standard_output_text.substr(filled), "Smith.app\n");
    // Autowrap goes off once, at the start: taken again, the terminal would be drawn on again.
    size_t autowrap_off = session.output.find("\x1b[?7l");
    ASSERT_NE(autowrap_off, std::string::npos);
    EXPECT_EQ(session.output.find("\x1b[?7l", autowrap_off + 1), std::string::npos) << "taken again after the hand-back";
    EXPECT_EQ(pty_mode_differences(&session), "");
    EXPECT_EQ(read_whole_file(directory + "/Smith.app"), worked_example_file);
}

// On a terminal of the form's rows a signal at the last question hands back the rows below its bar
// and scrolls nothing.
TEST_F(JobRun, SignalAtTheLastQuestionOfATwentyFourRowTerminalScrollsNothing) {
    PtyOptions options;
    options.rows = form_rows;
    ASSERT_NO_FATAL_FAILURE(start(options));
    ASSERT_TRUE(wait_for_menu(&session));
    int last = question_count - 1;
    pty_session_send(&session, "1" + worked_example_keys_before(last) + worked_example_typed_at(last) + "x");
    ASSERT_TRUE(wait_for_answer(&session, last, worked_example_typed_at(last) + "x"));
    pty_session_settle(&session, 20);
    kill(session.pid, SIGTERM);
    ASSERT_TRUE(pty_session_wait_exit(&session));
    EXPECT_EQ(session.terminal.scrolled_lines, 0);
    for (int question : {0, last}) {
        const char* prompt = question_table[question].prompt;
        EXPECT_EQ(emulated_row_text(&session.terminal, question_table[question].prompt_row, 1,
                                    static_cast<int>(std::strlen(prompt))),
                  prompt);
    }
    EXPECT_EQ(emulated_cursor_row(&session.terminal), field_row(last) + 1);
    EXPECT_EQ(emulated_cursor_column(&session.terminal), 1);
    EXPECT_EQ(pty_mode_differences(&session), "");
}

}  // namespace
