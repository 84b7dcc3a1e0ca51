// --help and --version through the built program: their text on standard output, status 0, and
// the terminal untouched, whether there is one or not.
#include <gtest/gtest.h>

#include <csignal>
#include <fcntl.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

#include "tests/deadlines.h"
#include "tests/e2e/pty_session.h"

namespace {

// Runs the built program with --help or --version and checks what reaches each stream and the exit
// status. The two parameterized tests share one table of cases, one using a forked child without a
// terminal, the other a pseudo-terminal session; the last test gives the child a standard output
// that refuses the text. After each fork the parent closes its write ends, reads the pipes, and
// only then waits for the child.
struct OptionCase {
    // Becomes the end of the test's name, so it must be unique and hold only letters, digits and
    // underscores.
    const char* name;
    std::vector<const char*> arguments;
    const char* begins;   // what standard output starts with
    const char* holds;    // and holds further on
};

// The first of the two options decides, whatever stands before or after it: -x Other.app --help
// --version prints the help.
const OptionCase option_cases[] = {
    {"version", {"--version"}, "orvane-appgen " ORVANE_VERSION "\n", ""},
    {"help", {"--help"}, "Usage: orvane-appgen [--help | --version]\n", "man orvane-appgen"},
    {"help_after_other_arguments", {"-x", "Other.app", "--help", "--version"}, "Usage: orvane-appgen", "Exit status"},
    {"version_before_help", {"--version", "--help"}, "orvane-appgen " ORVANE_VERSION "\n", ""},
};

class CommandLine : public testing::TestWithParam<OptionCase> {};

TEST_P(CommandLine, PrintsWithoutATerminal) {
    const OptionCase& option = GetParam();
    int output_pipe[2];
    int error_pipe[2];
    ASSERT_EQ(pipe(output_pipe), 0);
    ASSERT_EQ(pipe(error_pipe), 0);
    pid_t pid = fork();
    if (pid == 0) {
        setsid();  // no controlling terminal
        dup2(output_pipe[1], STDOUT_FILENO);
        dup2(error_pipe[1], STDERR_FILENO);
        close(output_pipe[0]);
        close(error_pipe[0]);
        std::vector<const char*> argv{ORVANE_APPGEN_BINARY};
        argv.insert(argv.end(), option.arguments.begin(), option.arguments.end());
        argv.push_back(nullptr);
        execv(ORVANE_APPGEN_BINARY, const_cast<char* const*>(argv.data()));
        // Reached only when execv fails. _exit skips the exit handlers and buffers copied from the
        // test process, and 127 fails the status check.
        _exit(127);
    }
    // A pipe ends only when its last write end is closed, the parent's copy included.
    close(output_pipe[1]);
    close(error_pipe[1]);
    std::string output;
    std::string error;
    // Read before the wait, since a child whose text overfills the pipe would block and never
    // exit.
    read_with_deadline(output_pipe[0], &output, 5000, "standard output");
    read_with_deadline(error_pipe[0], &error, 5000, "standard error");
    close(output_pipe[0]);
    close(error_pipe[0]);
    int status = 0;
    ASSERT_TRUE(wait_for_child(pid, &status, 5000, "a run with an option"));
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(output.rfind(option.begins, 0), 0u) << output;
    EXPECT_NE(output.find(option.holds), std::string::npos) << output;
    EXPECT_EQ(output.back(), '\n');
    EXPECT_EQ(error, "");
}

TEST_P(CommandLine, LeavesTheTerminalUntouched) {
    const OptionCase& option = GetParam();
    std::vector<const char*> arguments = option.arguments;
    arguments.push_back(nullptr);
    PtyOptions options;
    options.standard_output_to_pipe = true;
    options.arguments = arguments.data();
    PtySession session;
    pty_session_start(&session, make_temporary_directory(), options);
    ASSERT_TRUE(pty_session_wait_exit(&session));
    EXPECT_EQ(pty_exit_code(&session), 0);
    // The exit can be noticed before the pipe's last bytes are read, so wait until its descriptor
    // has turned negative.
    pty_session_wait_for(&session, [&] { return session.standard_output < 0; }, 2000);
    EXPECT_EQ(session.standard_output_text.rfind(option.begins, 0), 0u) << session.standard_output_text;
    EXPECT_EQ(session.output, "") << "nothing is sent to the terminal";
    EXPECT_EQ(pty_mode_differences(&session), "");
    pty_session_close(&session);
}

// Four rows for two tests make eight, named like Options/CommandLine.PrintsWithoutATerminal/help.
INSTANTIATE_TEST_SUITE_P(Options, CommandLine, testing::ValuesIn(option_cases),
                         [](const testing::TestParamInfo<OptionCase>& row) { return std::string(row.param.name); });

// Standard output that takes nothing: full, closed, or a pipe whose reader has gone. The text
// cannot be printed, which is said on standard error with status 1.
TEST(CommandLineOutput, FailingStandardOutputIsStatusOneWithALine) {
    const char* const outputs[] = {"full", "closed", "gone"};
    for (const char* output : outputs) {
        for (const char* option : {"--help", "--version"}) {
            int error_pipe[2];
            int gone_pipe[2];
            ASSERT_EQ(pipe(error_pipe), 0);
            ASSERT_EQ(pipe(gone_pipe), 0);
            // Closed before the fork, so that neither process holds a reader.
            close(gone_pipe[0]);
            pid_t pid = fork();
            if (pid == 0) {
                setpgid(0, 0);  // a job of its own: what it sends its group stops no test
                dup2(error_pipe[1], STDERR_FILENO);
                if (std::string(output) == "full") {
                    // Each write to /dev/full fails with ENOSPC, as on a full disk.
                    int full = open("/dev/full", O_WRONLY);
                    dup2(full, STDOUT_FILENO);
                } else if (std::string(output) == "closed") {
                    close(STDOUT_FILENO);
                } else {
                    // An ignored signal stays ignored across execl, so a write to the pipe can
                    // return EPIPE rather than end the process.
                    signal(SIGPIPE, SIG_IGN);  // as a shell's pipeline may leave it
                    dup2(gone_pipe[1], STDOUT_FILENO);
                }
                execl(ORVANE_APPGEN_BINARY, ORVANE_APPGEN_BINARY, option, static_cast<char*>(nullptr));
                _exit(127);
            }
            close(error_pipe[1]);
            close(gone_pipe[1]);
            std::string error;
            read_with_deadline(error_pipe[0], &error, 5000, "standard error");
            close(error_pipe[0]);
            int status = 0;
            ASSERT_TRUE(wait_for_child(pid, &status, 5000, "a run with an option"));
            ASSERT_TRUE(WIFEXITED(status)) << output << " " << option << ": " << status;
            EXPECT_EQ(WEXITSTATUS(status), 1) << output << " " << option;
            // Only the start is compared, as the reason after it may differ between the three
            // outputs.
            EXPECT_EQ(error.rfind("orvane-appgen: cannot write to standard output: ", 0), 0u) << error;
        }
    }
}

}  // namespace
