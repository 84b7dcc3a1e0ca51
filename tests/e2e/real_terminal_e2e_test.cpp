// The built program inside GNU screen, a real terminal that erases in its default colours rather
// than the current background, with libvterm reading what screen draws.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <csignal>
#include <dirent.h>
#include <string>
#include <thread>
#include <unistd.h>

#include "console/screen_helpers.h"
#include "form/form_colours.h"
#include "tests/e2e/form_waits.h"
#include "tests/e2e/pty_session.h"

namespace {

constexpr char screen_program[] = "/usr/bin/screen";

class InsideScreen : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(access(screen_program, X_OK), 0) << "needs GNU screen (Debian package screen)";
        std::string directory = make_temporary_directory();
        sockets = make_temporary_directory();  // mkdtemp's mode 0700, as screen wants
        // No settings of the user's: screen's defaults, background-colour erase off among them.
        arguments = {"TERM=xterm-256color", "SCREENDIR=" + sockets, screen_program, "-c", "/dev/null",
                     ORVANE_APPGEN_BINARY};
        for (const std::string& argument : arguments) {
            argument_pointers.push_back(argument.c_str());
        }
        argument_pointers.push_back(nullptr);
        PtyOptions options;
        options.program = "/usr/bin/env";
        options.arguments = argument_pointers.data();
        pty_session_start(&session, directory, options);
        ASSERT_TRUE(wait_for_menu(&session));
        pty_session_settle(&session);
    }
    void TearDown() override {
        pty_session_close(&session);
        end_screen_back_end();
    }

    // screen's back end leaves its front end's session and is no child of the test: it is found by
    // the socket it named after its pid, in this test's own socket folder, and ended, which hangs
    // up the program inside.
    void end_screen_back_end() {
        DIR* folder = opendir(sockets.c_str());
        while (dirent* entry = folder != nullptr ? readdir(folder) : nullptr) {
            pid_t back_end = static_cast<pid_t>(std::atol(entry->d_name));
            if (back_end <= 1) {
                continue;
            }
            kill(back_end, SIGTERM);
            auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(3);
            while (kill(back_end, 0) == 0 && std::chrono::steady_clock::now() < deadline) {
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            }
            if (kill(back_end, 0) == 0) {
                ADD_FAILURE() << "screen's back end " << back_end << " outlived SIGTERM";
                kill(back_end, SIGKILL);
            }
        }
        if (folder != nullptr) {
            closedir(folder);
        }
    }

    // The backgrounds of columns first to last of a row: a PC colour digit each, '-' for the default.
    std::string backgrounds(int row, int first, int last) {
        std::string colours;
        for (int column = first; column <= last; ++column) {
            int colour = emulated_cell(&session.terminal, column, row).background;
            colours += colour < 0 ? '-' : static_cast<char>('0' + colour);
        }
        return colours;
    }

    std::string sockets;
    std::vector<std::string> arguments;
    std::vector<const char*> argument_pointers;
    PtySession session;
};

TEST_F(InsideScreen, BlankCellsOfTheMenuAndTheFirstQuestionAreInTheirColours) {
    const char form = static_cast<char>('0' + form_background);
    const char bar = static_cast<char>('0' + attribute_background(field_bar_attribute));
    EXPECT_EQ(backgrounds(2, 1, 80), std::string(80, form));
    EXPECT_EQ(backgrounds(8, 8, 80), std::string(73, form));
    EXPECT_EQ(backgrounds(24, 1, 80), std::string(80, form));
    pty_session_send(&session, "1");
    ASSERT_TRUE(wait_for_question(&session, 0));
    ASSERT_TRUE(pty_session_wait_for_cursor(&session, 1, field_row(0)));
    pty_session_settle(&session);
    EXPECT_EQ(backgrounds(2, 1, 35), std::string(35, bar)) << "the bar, before any key";
    EXPECT_EQ(backgrounds(2, 36, 80), std::string(45, form));
    EXPECT_EQ(backgrounds(1, 24, 80), std::string(57, form));
    EXPECT_EQ(backgrounds(8, 1, 80), std::string(80, form));
}

}  // namespace
