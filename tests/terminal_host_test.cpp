// The host layer on a pseudo-terminal pair of the test's own: modes, keys, and the terminal going away.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>
#include <vector>

#include "console/pc_keys.h"
#include "unix/key_decoder.h"
#include "unix/key_table.h"
#include "unix/restore_record.h"
#include "unix/console_host.h"
#include "unix/console_modes.h"
#include "unix/terminal_output.h"
#include "tests/deadlines.h"
#include "tests/decoded_keys.h"

namespace {

TerminalHost host;

class TerminalHostPair : public testing::Test {
protected:
    void SetUp() override {
        master = posix_openpt(O_RDWR | O_NOCTTY);
        ASSERT_GE(master, 0);
        ASSERT_EQ(grantpt(master), 0);
        ASSERT_EQ(unlockpt(master), 0);
        slave = open(ptsname(master), O_RDWR | O_NOCTTY);
        ASSERT_GE(slave, 0);
        tcgetattr(slave, &cooked);
    }
    void TearDown() override {
        if (master >= 0) {
            close(master);
        }
        close(slave);
    }

    // Runs body in a child on the slave side; gives its wait status.
public:
    template <typename Body>
    pid_t start_child(Body body) {
        pid_t pid = fork();
        if (pid == 0) {
            setpgid(0, 0);  // a job of its own: what the host sends its group stops no test
            close(master);
            body();
            _exit(0);
        }
        return pid;
    }

    int master = -1;
    int slave = -1;
    termios cooked{};
};

TEST_F(TerminalHostPair, RawModeWhileOpenAndEveryModeBackAfterClose) {
    ConsoleScreen screen{};
    ASSERT_TRUE(terminal_host_open(&host, slave, STDERR_FILENO));
    termios raw{};
    tcgetattr(slave, &raw);
    EXPECT_EQ(raw.c_lflag & (ECHO | ICANON | ISIG | IEXTEN), 0u);
    EXPECT_EQ(raw.c_iflag & (ICRNL | IXON | IXOFF), 0u);
    EXPECT_EQ(raw.c_oflag & OPOST, 0u);
    terminal_host_close(&host, &screen);
    termios after{};
    tcgetattr(slave, &after);
    EXPECT_EQ(after.c_lflag, cooked.c_lflag);
    EXPECT_EQ(after.c_iflag, cooked.c_iflag);
    EXPECT_EQ(after.c_oflag, cooked.c_oflag);
    std::string bytes;
    char sent[64];
    auto ended = [&] { return bytes.size() >= 5 && bytes.compare(bytes.size() - 5, 5, "\x1b[?7h") == 0; };
    for (pollfd ready{master, POLLIN, 0}; !ended() && poll(&ready, 1, 500) > 0;) {
        ssize_t length = read(master, sent, sizeof sent);
        ASSERT_GT(length, 0);
        bytes.append(sent, static_cast<size_t>(length));
    }
    EXPECT_EQ(bytes.substr(0, 5), "\x1b[?7l");
    EXPECT_EQ(bytes.substr(bytes.size() - 5), "\x1b[?7h");
}

// Of the two hand-back slots, a frame's publications use both: while a frame is on its way the one
// published covers every row of the last frame and this one, and the next is made in the other
// slot, which leaves the published one whole for a handler at every moment.
TEST_F(TerminalHostPair, EachHandBackIsMadeInTheSlotNotPublished) {
    ConsoleScreen screen{};
    ASSERT_TRUE(terminal_host_open(&host, slave, STDERR_FILENO));
    screen.cells[7][0].character = 'X';  // row 8
    screen.changed_rows = all_rows_changed;
    terminal_host_flush(&host, &screen);
    screen.cells[7][0].character = ' ';
    screen.cells[2][0].character = 'Y';  // row 3 the last
    screen.changed_rows = all_rows_changed;
    terminal_host_flush(&host, &screen);
    const TerminalRestoreRecord& state = terminal_restore_record;
    int published = state.hand_back_slot.load();
    ASSERT_TRUE(published == 0 || published == 1);
    auto bytes = [&state](int slot) { return std::string(state.hand_back[slot].bytes, static_cast<size_t>(state.hand_back[slot].length)); };
    EXPECT_NE(bytes(published).find("\x1b[4H\x1b[J"), std::string::npos) << "below the frame sent";
    EXPECT_NE(bytes(1 - published).find("\x1b[9H\x1b[J"), std::string::npos) << "below both, while it was sent";
    for (int slot : {0, 1}) {
        EXPECT_EQ(bytes(slot).substr(bytes(slot).size() - 5), "\x1b[?7h") << "slot " << slot;
    }
    terminal_host_close(&host, &screen);
}

// A window measured anew (after a continue, or a change of its size) has its hand-back at once,
// not at the next frame: a signal before that frame puts the cursor below the screen as the
// window is now. Twenty rows shown, the window then ten rows tall: the last row, and a new line.
TEST_F(TerminalHostPair, WindowMeasuredAnewHasItsHandBackAtOnce) {
    winsize size{};
    size.ws_row = screen_rows;
    size.ws_col = screen_columns;
    ASSERT_EQ(ioctl(master, TIOCSWINSZ, &size), 0);
    ConsoleScreen screen{};
    ASSERT_TRUE(terminal_host_open(&host, slave, STDERR_FILENO));
    screen.cells[19][0].character = 'X';  // row 20 the last
    screen.changed_rows = all_rows_changed;
    terminal_host_flush(&host, &screen);
    const TerminalRestoreRecord& state = terminal_restore_record;
    auto published = [&state] {
        int slot = state.hand_back_slot.load();
        return std::string(state.hand_back[slot].bytes, static_cast<size_t>(state.hand_back[slot].length));
    };
    ASSERT_NE(published().find("\x1b[21H\x1b[J"), std::string::npos) << "below the frame sent";
    size.ws_row = 10;
    ASSERT_EQ(ioctl(master, TIOCSWINSZ, &size), 0);
    measure_window(&host);
    EXPECT_NE(published().find("\x1b[10H\r\n"), std::string::npos) << "the window's last row, then a new line";
    EXPECT_EQ(published().find("\x1b[21H"), std::string::npos) << "a row the window no longer has";
    terminal_host_close(&host, &screen);
}

TEST_F(TerminalHostPair, NotATerminalIsRefusedWithNothingChanged) {
    int null = open("/dev/null", O_RDWR);
    EXPECT_FALSE(terminal_host_open(&host, null, STDERR_FILENO));
    close(null);
}

// Bytes the terminal sends, each write followed by a pause in milliseconds.
struct TimedWrite {
    std::string bytes;
    int pause_ms;
};

// The host in a child reads count keys from the writes; gives them as character and scan pairs.
std::string keys_read_by_the_host(TerminalHostPair* pair, int count, const std::vector<TimedWrite>& writes) {
    int keys_out[2];
    if (pipe(keys_out) != 0) {
        ADD_FAILURE() << "no pipe";
        return "";
    }
    pid_t child = pair->start_child([&] {
        ConsoleScreen screen{};
        terminal_host_open(&host, pair->slave, STDERR_FILENO);
        for (int key = 0; key < count; ++key) {
            KeyStroke stroke = terminal_host_read_key(&host, &screen);
            unsigned char stroke_bytes[2] = {stroke.character, stroke.scan};
            ssize_t ignored = write(keys_out[1], stroke_bytes, 2);
            static_cast<void>(ignored);
        }
        terminal_host_close(&host, &screen);
    });
    close(keys_out[1]);
    for (const TimedWrite& timed : writes) {
        EXPECT_EQ(write(pair->master, timed.bytes.data(), timed.bytes.size()), static_cast<ssize_t>(timed.bytes.size()));
        usleep(static_cast<useconds_t>(timed.pause_ms * 1000));
    }
    std::string received;
    read_with_deadline(keys_out[0], &received, 5000, "the keys", static_cast<size_t>(count) * 2);
    close(keys_out[0]);
    int status = 0;
    if (wait_for_child(child, &status, 5000, "the host reading its keys")) {
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "wait status " << status;
    }
    return received;
}

TEST_F(TerminalHostPair, KeysSplitAcrossWritesAndTypedAheadAllArrive) {
    // Half a sequence, a pause shorter than the sequence timeout, then the rest and keys behind it.
    std::string keys = keys_read_by_the_host(this, 6, {{"\x1b[", 20}, {"Dab", 20}, {"\xc3", 10},
                                                        {"\xa9\x1b", 150},  // é, then a lone Escape
                                                        {"\r", 0}});
    const char expected[12] = {0, 0x4B, 'a', 0x1E, 'b', 0x30, '\x82', 0, 27, 0x01, 13, 0x1C};
    EXPECT_EQ(keys, std::string(expected, sizeof expected));
}

TEST_F(TerminalHostPair, SplitStringsLeakNothingAndAnUnfinishedOneComesBackAsTyped) {
    // A colour reply in three pieces is swallowed whole; one that its terminator does not end
    // within the timeout was typed: Alt-], then its characters, then the keys after the pause.
    std::string keys = keys_read_by_the_host(this, 11, {{"a\x1b]11;rgb:00", 20}, {"00/0000/00", 20}, {"00\x1b", 20},
                                                         {"\\\x1b]11;rgb:", 150}, {"b\r", 0}});
    const char expected[] = "a\x1e" "\0\x1b" "1\x02" "1\x02" ";\x27" "r\x13" "g\x22" "b\x30" ":\x27" "b\x30" "\r\x1c";
    EXPECT_EQ(keys, std::string(expected, sizeof expected - 1));
}

// An unfinished string too long to be typed (a paste, or a report cut off) is skipped only until
// the time runs out: a key after the pause is read.
TEST_F(TerminalHostPair, KeyAfterAnUnfinishedLongStringIsRead) {
    std::string keys = keys_read_by_the_host(this, 1, {{"\x1b]" + std::string(300, 'x'), 150}, {"2", 0}});
    EXPECT_EQ(keys, std::string("2\x03"));
}

// Keys typed right after Alt-Shift-P (ESC P, which also opens a control string) are all kept.
TEST_F(TerminalHostPair, KeysTypedRightAfterAltShiftPAreKept) {
    std::string keys = keys_read_by_the_host(this, 6, {{"\x1bP", 10}, {"John\r", 0}});
    const char expected[] = "\0\x19" "J\x24" "o\x18" "h\x23" "n\x31" "\r\x1c";
    EXPECT_EQ(keys, std::string(expected, sizeof expected - 1));
}

KeyStroke alt_of(char key) {
    KeyStroke alt{};
    EXPECT_TRUE(alt_keystroke(static_cast<std::uint8_t>(key), &alt)) << key;
    return alt;
}

// Escape and what follows it, as the time between them tells: within the wait for the rest of a
// sequence they are one key (Alt with it), past it two; a control byte inside a sequence is its
// own key and the sequence goes on.
TEST_F(TerminalHostPair, EscapeAndWhatFollowsItAsTheTimeBetweenThemTells) {
    const struct {
        const char* name;
        std::vector<TimedWrite> writes;
        int count;
        std::vector<KeyStroke> keys;
    } cases[] = {
        {"Escape, then x typed later", {{"\x1b", 4 * key_sequence_timeout_ms}, {"x", 0}}, 2,
         {byte_keystroke(0x1B), byte_keystroke('x')}},
        {"Escape, then Alt-x", {{"\x1b\x1bx", 0}}, 2, {byte_keystroke(0x1B), alt_of('x')}},
        {"Alt-z", {{"\x1bz", 0}}, 1, {alt_of('z')}},
        {"Ctrl-A inside Ctrl-Left", {{"\x1b[1\x01;5D", 0}}, 2,
         {byte_keystroke(0x01), pc_keystroke(PcKey::left, KeyShift::ctrl)}},
        // A string too long to be typed, broken off by an Escape that comes a moment late: that
        // Escape begins the next key, and nothing after it is skipped as the string's.
        {"a key after a long string broken off late",
         {{"\x1b]" + std::string(key_longest_pending + 44, 'x'), key_sequence_timeout_ms}, {"\x1b", 10}, {"2", 0}}, 1,
         {alt_of('2')}},
    };
    for (const auto& test : cases) {
        std::string pairs = keys_read_by_the_host(this, test.count, test.writes);
        std::vector<KeyStroke> read;
        for (size_t at = 0; at + 1 < pairs.size(); at += 2) {
            read.push_back({static_cast<std::uint8_t>(pairs[at]), static_cast<std::uint8_t>(pairs[at + 1])});
        }
        EXPECT_EQ(describe_keys(read), describe_keys(test.keys)) << test.name;
    }
}

TEST_F(TerminalHostPair, TerminalGoingAwayEndsAtOnceWithStatusThreeWithoutSpinning) {
    pid_t child = start_child([&] {
        ConsoleScreen screen{};
        terminal_host_open(&host, slave, STDERR_FILENO);
        terminal_host_read_key(&host, &screen);
        _exit(99);  // never reached: the read ends the program
    });
    usleep(50000);
    close(master);
    master = -1;
    auto start = std::chrono::steady_clock::now();
    int status = 0;
    rusage usage{};
    pid_t ended = 0;
    while (ended == 0 && std::chrono::steady_clock::now() - start < std::chrono::seconds(1)) {
        ended = wait4(child, &status, WNOHANG, &usage);
        usleep(5000);
    }
    ASSERT_EQ(ended, child) << "still running a second after the terminal closed";
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), exit_status_terminal_lost);
    EXPECT_LT(usage.ru_utime.tv_sec * 1000000 + usage.ru_utime.tv_usec, 200000) << "spent its time spinning";
}

// Every way the terminal can fail the host ends the program with status 3: a wait that fails, a
// read that gives nothing or fails, a write that fails. Each swaps the open host's terminal for a
// descriptor that fails so (the host writes through a duplicate of it).
struct LostCase {
    const char* name;
    void (*break_host)(TerminalHost* broken);
};

int pipe_end(bool reading) {
    int ends[2];
    if (pipe(ends) != 0) {
        _exit(98);
    }
    close(reading ? ends[1] : ends[0]);
    return reading ? ends[0] : ends[1];
}

// A descriptor number that was open a moment ago: within the table, so a wait on it fails.
int closed_descriptor() {
    int fd = open("/dev/null", O_RDONLY);
    close(fd);
    return fd;
}

const LostCase lost_cases[] = {
    {"wait_fails", [](TerminalHost* broken) { broken->input_fd = closed_descriptor(); }},
    {"read_gives_nothing", [](TerminalHost* broken) { broken->input_fd = pipe_end(true); }},
    {"read_fails", [](TerminalHost* broken) { broken->input_fd = open("/dev/null", O_WRONLY); }},
    // The output on a terminal that has hung up (its master closed): a write gives EIO.
    {"write_on_a_hung_up_terminal", [](TerminalHost* broken) {
         int master = posix_openpt(O_RDWR | O_NOCTTY);
         grantpt(master);
         unlockpt(master);
         int hung_up = open(ptsname(master), O_RDWR | O_NOCTTY);
         close(master);
         dup2(hung_up, broken->output_fd);
         close(hung_up);
     }},
    // The terminal, and the host's own output descriptor on it, open for reading alone.
    {"write_fails", [](TerminalHost* broken) {
         broken->input_fd = open(ttyname(broken->input_fd), O_RDONLY | O_NOCTTY);
         dup2(broken->input_fd, broken->output_fd);
     }},
};

// A switch to raw modes that the terminal refuses leaves nothing to put back: the restore that
// follows (a signal's, or the way out) sends nothing and sets no modes.
TEST_F(TerminalHostPair, RefusedSwitchToRawModesLeavesNothingToPutBack) {
    int refusing[2];
    ASSERT_EQ(pipe(refusing), 0);  // no terminal: its modes cannot be set
    pid_t child = start_child([&] {
        terminal_modes_start(slave, fcntl(slave, F_DUPFD_CLOEXEC, 3), open("/dev/null", O_WRONLY));
        if (!save_caller_modes(slave) || enter_raw_mode(refusing[0]) == 0) {
            _exit(98);
        }
        restore_terminal();
        _exit(0);
    });
    int status = 0;
    ASSERT_TRUE(wait_for_child(child, &status, 5000, "the refused switch and the restore"));
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "wait status " << status;
    pollfd sent{master, POLLIN, 0};
    EXPECT_EQ(poll(&sent, 1, 0), 0) << "the restore sent a hand-back for modes never set";  // all sent before it ended
    close(refusing[0]);
    close(refusing[1]);
}

TEST_F(TerminalHostPair, EveryFailureOfTheTerminalEndsWithStatusThree) {
    for (const LostCase& lost : lost_cases) {
        pid_t child = start_child([&] {
            ConsoleScreen screen{};
            screen.changed_rows = all_rows_changed;
            terminal_host_open(&host, slave, STDERR_FILENO);
            lost.break_host(&host);
            terminal_host_read_key(&host, &screen);
            _exit(99);  // never reached
        });
        int status = 0;
        ASSERT_TRUE(wait_for_child(child, &status, 5000, lost.name));
        ASSERT_TRUE(WIFEXITED(status)) << lost.name << ": wait status " << status;
        EXPECT_EQ(WEXITSTATUS(status), exit_status_terminal_lost) << lost.name;
        termios now{};
        tcgetattr(master, &now);
        EXPECT_EQ(now.c_lflag & (ICANON | ECHO), cooked.c_lflag & (ICANON | ECHO)) << lost.name << ": modes back";
    }
}

}  // namespace
