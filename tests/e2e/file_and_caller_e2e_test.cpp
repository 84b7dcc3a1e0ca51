// The built program as its caller leaves it and as signals find it: the application file either
// whole or untouched, standard output a side channel only, ignored signals left ignored, a stop
// that the kernel discards, a terminal that reads nothing.
#include <gtest/gtest.h>

#include <chrono>
#include <atomic>
#include <thread>
#include <cerrno>
#include <fcntl.h>
#include <cstring>
#include <csignal>
#include <fstream>
#include <random>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include "tests/e2e/form_waits.h"
#include "tests/e2e/pty_session.h"
#include "tests/worked_example.h"

namespace {

class CallerRun : public testing::Test {
protected:
    void start(PtyOptions options = {}) {
        pty_session_start(&session, directory, options);
        session_open = true;
        ASSERT_TRUE(wait_for_menu(&session));
    }
    void stop() {
        if (session_open) {
            pty_session_close(&session);
            session_open = false;
        }
    }
    void TearDown() override { stop(); }

    void to_checklist() {
        pty_session_send(&session, std::string("1") + worked_example_answers + "a");
        ASSERT_TRUE(wait_for_mark(&session, 'A'));
    }

    // The rest of worked example 1 from the menu: status 0 and the file it gives.
    void finish_with_the_worked_example() {
        ASSERT_NO_FATAL_FAILURE(to_checklist());
        pty_session_send(&session, "bcdq");
        ASSERT_TRUE(pty_session_wait_exit(&session));
        EXPECT_EQ(pty_exit_code(&session), 0);
        EXPECT_EQ(read_whole_file(directory + "/Smith.app"), worked_example_file);
    }

    void write_old_file() {
        std::ofstream old(directory + "/Smith.app", std::ios::binary);
        old << "the old application";
    }

    bool raw() {
        termios modes{};
        tcgetattr(session.master, &modes);
        return (modes.c_lflag & (ICANON | ECHO | ISIG)) == 0;
    }

    std::string directory = make_temporary_directory();
    PtySession session;
    bool session_open = false;
};

TEST_F(CallerRun, SignalAMomentAfterQLeavesTheOldFileOrTheWholeNewOneAndNoTemporary) {
    std::mt19937 random(2026);
    int old_kept = 0;
    int new_written = 0;
    for (int attempt = 0; attempt < 200; ++attempt) {
        write_old_file();
        ASSERT_NO_FATAL_FAILURE(start());
        ASSERT_NO_FATAL_FAILURE(to_checklist());
        pty_session_send(&session, "bcdq");
        usleep(static_cast<useconds_t>(random() % 400));  // around the moment the file is written
        kill(session.pid, attempt % 2 == 0 ? SIGTERM : SIGHUP);
        ASSERT_TRUE(pty_session_wait_exit(&session));
        std::string content = read_whole_file(directory + "/Smith.app");
        ASSERT_TRUE(content == "the old application" || content == worked_example_file)
            << "attempt " << attempt << ": " << testing::PrintToString(content);
        ASSERT_EQ(list_files(directory), "Smith.app") << "attempt " << attempt;
        (content == worked_example_file ? new_written : old_kept) += 1;
        stop();
    }
    RecordProperty("old_kept", old_kept);
    RecordProperty("new_written", new_written);
}

TEST_F(CallerRun, StandardOutputWhoseReaderHasGoneStopsNothing) {
    PtyOptions options;
    options.standard_output_to_pipe = true;
    ASSERT_NO_FATAL_FAILURE(start(options));
    close(session.standard_output);  // as in `orvane-appgen | true`
    session.standard_output = -1;
    ASSERT_NO_FATAL_FAILURE(finish_with_the_worked_example());
}

TEST_F(CallerRun, SignalsTheCallerIgnoredStayIgnored) {
    PtyOptions options;
    options.ignored_signals = {SIGHUP, SIGINT, SIGQUIT, SIGTERM};
    ASSERT_NO_FATAL_FAILURE(start(options));
    for (int signal_number : options.ignored_signals) {
        kill(session.pid, signal_number);
    }
    pty_session_settle(&session, 100);
    ASSERT_FALSE(session.exited);
    ASSERT_NO_FATAL_FAILURE(finish_with_the_worked_example());
}

TEST_F(CallerRun, SignalsTheCallerBlockedStayBlockedWhileItWaitsForAKey) {
    PtyOptions options;
    options.blocked_signals = {SIGUSR1, SIGTERM};
    ASSERT_NO_FATAL_FAILURE(start(options));
    kill(session.pid, SIGUSR1);
    kill(session.pid, SIGTERM);
    pty_session_settle(&session, 100);
    ASSERT_FALSE(session.exited);
    ASSERT_TRUE(raw());
    ASSERT_NO_FATAL_FAILURE(finish_with_the_worked_example());
}

// A second ending signal while a restore runs waits for it to finish: the modes are always back.
// The tries send the second signal 0 to 150 microseconds after the first, or after the 2 that
// quits at the menu.
TEST_F(CallerRun, SignalDuringTheRestoreStillLeavesTheModesBack) {
    constexpr int tries = 160;
    for (const char* first : {"SIGTERM", "2"}) {
        int left_raw = 0;
        for (int attempt = 0; attempt < tries; ++attempt) {
            ASSERT_NO_FATAL_FAILURE(start());
            if (first[0] == '2') {
                pty_session_send(&session, "2");
            } else {
                kill(session.pid, SIGTERM);
            }
            auto second = std::chrono::steady_clock::now() + std::chrono::microseconds((attempt % 16) * 10);
            while (std::chrono::steady_clock::now() < second) {
            }
            kill(session.pid, SIGTERM);
            ASSERT_TRUE(pty_session_wait_exit(&session));
            left_raw += pty_mode_differences(&session).empty() ? 0 : 1;
            stop();
        }
        EXPECT_EQ(left_raw, 0) << "after " << first << ", of " << tries << " tries";
    }
}

// At a normal exit the restore waits for a terminal whose output queue another writer has filled,
// and arrives whole once the terminal reads again; an ending signal meanwhile waits for it too.
TEST_F(CallerRun, RestoreArrivesWholeThroughAFullOutputQueue) {
    for (bool signalled : {false, true}) {
        ASSERT_NO_FATAL_FAILURE(start());
        pty_session_settle(&session, 50);
        int other_writer = open(ptsname(session.master), O_WRONLY | O_NOCTTY | O_NONBLOCK);
        ASSERT_GE(other_writer, 0);
        // The other writer keeps the queue full, taking each byte of room as the terminal frees it.
        std::atomic<bool> writing{true};
        std::thread filler([&] {
            const char dots[64] = {};
            auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(3);
            while (writing && std::chrono::steady_clock::now() < deadline) {
                if (write(other_writer, dots, sizeof dots) <= 0) {
                    std::this_thread::yield();
                }
            }
        });
        usleep(100000);
        ssize_t sent = write(session.master, "2", 1);
        EXPECT_EQ(sent, 1);
        usleep(300000);  // the program is now waiting to write its restore
        if (signalled) {
            kill(session.pid, SIGTERM);
            usleep(50000);
        }
        writing = false;
        filler.join();
        close(other_writer);
        ASSERT_TRUE(pty_session_wait_exit(&session));
        if (signalled) {
            EXPECT_TRUE(WIFSIGNALED(session.status) && WTERMSIG(session.status) == SIGTERM) << session.status;
        } else {
            EXPECT_EQ(pty_exit_code(&session), 0);
        }
        EXPECT_EQ(pty_mode_differences(&session), "") << "signalled: " << signalled;
        const std::string restore_end = "\x1b[?25h\x1b[?7h";
        ASSERT_GE(session.output.size(), restore_end.size());
        EXPECT_EQ(session.output.substr(session.output.size() - restore_end.size()), restore_end)
            << "the restore was cut short; signalled: " << signalled;
        stop();
    }
}

TEST_F(CallerRun, ClosedStandardOutputSendsTheNameNowhere) {
    PtyOptions options;
    options.close_standard_output = true;
    ASSERT_NO_FATAL_FAILURE(start(options));
    ASSERT_NO_FATAL_FAILURE(finish_with_the_worked_example());
    EXPECT_EQ(emulated_row_text(&session.terminal, 1), std::string(80, ' ')) << "the name reached the terminal";
}

TEST_F(CallerRun, FileSizeLimitIsAWriteErrorThatLeavesTheOldFile) {
    write_old_file();
    PtyOptions options;
    options.standard_output_to_pipe = true;
    options.file_size_limit = 100;
    ASSERT_NO_FATAL_FAILURE(start(options));
    ASSERT_NO_FATAL_FAILURE(to_checklist());
    pty_session_send(&session, "bcdq");
    ASSERT_TRUE(pty_session_wait_exit(&session));
    EXPECT_EQ(pty_exit_code(&session), 1) << "wait status " << session.status;
    EXPECT_EQ(session.standard_output_text, "Smith.app\nError writing file.\n");
    EXPECT_EQ(read_whole_file(directory + "/Smith.app"), "the old application");
    EXPECT_EQ(list_files(directory), "Smith.app");
}

// A file-size limit that standard output is already past (ulimit -f, output appended to a large
// log) fails the name's write, and costs neither the file nor the status.
TEST_F(CallerRun, FileSizeLimitOnStandardOutputCostsNothing) {
    std::string log = directory + "/big.log";
    std::string large(16 * 1024, 'l');
    FILE* created = std::fopen(log.c_str(), "wb");
    ASSERT_NE(created, nullptr);
    std::fputs(large.c_str(), created);
    std::fclose(created);
    PtyOptions options;
    options.standard_output_appended_to = log.c_str();
    options.file_size_limit = 8 * 1024;
    ASSERT_NO_FATAL_FAILURE(start(options));
    ASSERT_NO_FATAL_FAILURE(finish_with_the_worked_example());
    EXPECT_TRUE(WIFEXITED(session.status)) << "ended by a signal: " << session.status;
    EXPECT_EQ(read_whole_file(log), large);
}

TEST_F(CallerRun, StopThatTheKernelDiscardsTakesTheTerminalBackAtOnce) {
    // Started as the terminal's own command, with no job-control shell: its process group is
    // orphaned, so the kernel discards the stop.
    ASSERT_NO_FATAL_FAILURE(start());
    pty_session_send(&session, "1Jo");
    ASSERT_TRUE(wait_for_answer(&session, 0, "Jo"));
    kill(session.pid, SIGTSTP);
    pty_session_settle(&session, 100);
    ASSERT_FALSE(session.exited);
    EXPECT_TRUE(raw());
    pty_session_send(&session, "hn Smith\r" + worked_example_keys_after(0) + "abcdq");
    ASSERT_TRUE(pty_session_wait_exit(&session));
    EXPECT_EQ(pty_exit_code(&session), 0);
    EXPECT_EQ(read_whole_file(directory + "/Smith.app"), worked_example_file);
}

// Resizes make the program repaint; unread, the repaints fill the terminal's buffers until the
// program's writes block: with large repaints of a full screen, and with a 1-row terminal whose
// width alternates between 1 and 2, whose tiny repaints fill them to the last byte. SIGTERM still
// ends the program at once, with its modes back.
struct FillCase {
    const char* name;
    unsigned short rows;
    unsigned short widths[2];
    int resizes;
    unsigned pause_us;
};

// Some 100 KB of repaints in each, beyond what a pseudo-terminal holds.
const FillCase fill_cases[] = {
    {"full_screens", 25, {81, 80}, 150, 1000},
    {"one_row_to_the_last_byte", 1, {1, 2}, 8000, 100},
};

TEST_F(CallerRun, TerminalThatReadsNothingStillEndsOnTheFirstSignalWithItsModesBack) {
    for (const FillCase& fill : fill_cases) {
        ASSERT_NO_FATAL_FAILURE(start());
        for (int resize = 0; resize < fill.resizes; ++resize) {
            winsize size{};
            size.ws_row = fill.rows;
            size.ws_col = fill.widths[resize % 2];
            ioctl(session.master, TIOCSWINSZ, &size);
            usleep(fill.pause_us);
        }
        kill(session.pid, SIGTERM);
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(3);
        int status = 0;
        pid_t ended = 0;
        while (ended == 0 && std::chrono::steady_clock::now() < deadline) {
            ended = waitpid(session.pid, &status, WNOHANG);
            usleep(5000);
        }
        if (ended != session.pid) {
            ADD_FAILURE() << fill.name << ": still running three seconds after SIGTERM";
            kill(session.pid, SIGKILL);
            waitpid(session.pid, &status, 0);
        }
        session.exited = true;
        session.status = status;
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) << fill.name << ": wait status " << status;
        EXPECT_EQ(pty_mode_differences(&session), "") << fill.name;
        stop();
    }
}

}  // namespace
