// The Windows console host over the tests' console: every frame's cells and cursor, only what
// changed, windows larger and smaller than the screen, keys from records, the caller's console back.
#include <gtest/gtest.h>

#include <string>

#include "console/cp437_glyphs.h"
#include "console/screen_helpers.h"
#include "tests/reference_glyphs.h"
#include "tests/windows/console_log.h"
#include "seam/exit_statuses.h"
#include "windows/console_host.h"
#include "windows/console_modes.h"
#include "windows/event_handlers.h"
#include "windows/help_words.h"

namespace {

constexpr WORD caller_attribute = 0x1E;  // not the program's start attribute, so that it shows

std::string shown_key(KeyStroke key) {
    return std::to_string(key.character) + "/" + std::to_string(key.scan);
}

class WindowsConsoleHost : public testing::Test {
protected:
    // A console whose window is columns x rows from (left, top) of a buffer as wide and 60 rows tall.
    void open(SHORT columns, SHORT rows, SHORT left = 0, SHORT top = 0) {
        fake = fake_console_reset(static_cast<SHORT>(left + columns), fake_buffer_rows,
                                  SMALL_RECT{left, top, static_cast<SHORT>(left + columns - 1), static_cast<SHORT>(top + rows - 1)},
                                  caller_attribute);
        before = *fake;
        ASSERT_TRUE(windows_console_open(&host, fake_console_calls(), fake_input, fake_output, nullptr));
        console_start(&console, windows_console_device(&host));
    }
    // Something of every code, in every attribute, over the whole screen.
    void fill_screen() {
        for (int row = 1; row <= screen_rows; ++row) {
            console_goto(&console, 1, row);
            for (int column = 1; column <= screen_columns; ++column) {
                int code = ((row - 1) * screen_columns + column - 1) % 256;
                console_set_attribute(&console, static_cast<TextAttribute>(255 - code));
                console_put_char(&console, static_cast<std::uint8_t>(code == code_bell || code == code_backspace ||
                                                                     code == code_line_feed || code == code_enter
                                                                 ? ' '
                                                                 : code));
            }
        }
    }
    KeyStroke next_key() { return console_read_key(&console); }
    // Whether the console's cell at the screen's column and row (1-based) shows the model's.
    ::testing::AssertionResult shows(int column, int row, SHORT left = 0, SHORT top = 0) {
        const ConsoleCell& cell = console_cell(&console, column, row);
        const CHAR_INFO& shown = fake->cells[top + row - 1][left + column - 1];
        std::string glyph = reference_glyph(cell.character);
        char written[8];
        int length = utf8_encode(static_cast<char32_t>(shown.Char.UnicodeChar), written);
        // The console cannot blink: its background is the PC's, steady.
        WORD attribute = text_attribute(attribute_foreground(cell.attribute), attribute_background(cell.attribute));
        if (std::string(written, static_cast<size_t>(length)) != glyph || shown.Attributes != attribute) {
            return ::testing::AssertionFailure() << "cell " << column << "," << row << ": shows "
                                                 << std::string(written, static_cast<size_t>(length)) << " in "
                                                 << shown.Attributes << ", the screen has " << glyph << " in "
                                                 << static_cast<int>(cell.attribute);
        }
        return ::testing::AssertionSuccess();
    }

    FakeConsole* fake = nullptr;
    FakeConsole before{};  // as the caller left it
    WindowsConsole host{};
    Console console{};
};

TEST_F(WindowsConsoleHost, FirstFrameShowsEveryCellAtTheWindowsTopLeft) {
    ASSERT_NO_FATAL_FAILURE(open(screen_columns, screen_rows, 0, 12));
    fill_screen();
    fake->input.push_back(key_record('A', L'a'));
    next_key();
    for (int row = 1; row <= screen_rows; ++row) {
        for (int column = 1; column <= screen_columns; ++column) {
            ASSERT_TRUE(shows(column, row, 0, 12));
        }
    }
    for (const SMALL_RECT& region : fake->writes) {
        EXPECT_GE(region.Top, 12) << "nothing above the window is written";
    }
}

TEST_F(WindowsConsoleHost, LaterFramesWriteOnlyTheCellsThatChanged) {
    ASSERT_NO_FATAL_FAILURE(open(screen_columns, screen_rows));
    fill_screen();
    fake->input.push_back(key_record('A', L'a'));
    fake->input.push_back(key_record('B', L'b'));
    fake->input.push_back(key_record('C', L'c'));
    next_key();
    fake->writes.clear();
    next_key();
    EXPECT_TRUE(fake->writes.empty()) << "a frame with nothing changed writes nothing";
    console_goto(&console, 40, 10);
    console_put_char(&console, 'x');
    console_goto(&console, 3, 20);
    console_put_char(&console, 'y');
    console_put_char(&console, 'z');
    next_key();
    ASSERT_EQ(fake->writes.size(), 2u);
    EXPECT_EQ(fake->writes[0].Left, 39);
    EXPECT_EQ(fake->writes[0].Right, 39);
    EXPECT_EQ(fake->writes[0].Top, 9);
    EXPECT_EQ(fake->writes[1].Left, 2);
    EXPECT_EQ(fake->writes[1].Right, 3);
    EXPECT_TRUE(shows(40, 10) && shows(3, 20) && shows(4, 20));
}

TEST_F(WindowsConsoleHost, CursorFollowsTheScreenAndHidesWhereItHides) {
    ASSERT_NO_FATAL_FAILURE(open(screen_columns, screen_rows, 0, 5));
    fake->input.push_back(key_record('A', L'a'));
    fake->input.push_back(key_record('B', L'b'));
    console_goto(&console, 12, 7);
    next_key();
    EXPECT_EQ(fake->cursor.X, 11);
    EXPECT_EQ(fake->cursor.Y, 5 + 6);
    EXPECT_TRUE(fake->cursor_info.bVisible);
    EXPECT_EQ(fake->cursor_info.dwSize, 25u) << "the caller's cursor size";
    console_hide_cursor(&console);
    next_key();
    EXPECT_FALSE(fake->cursor_info.bVisible);
}

TEST_F(WindowsConsoleHost, LargerWindowShowsTheRestInTheCallersColours) {
    ASSERT_NO_FATAL_FAILURE(open(100, 30));
    for (auto& row : fake->cells) {
        for (CHAR_INFO& cell : row) {
            cell.Char.UnicodeChar = L'#';  // what the caller left on the console
        }
    }
    fill_screen();
    fake->input.push_back(key_record('A', L'a'));
    next_key();
    for (int row = 0; row < 30; ++row) {
        for (int column = 0; column < 100; ++column) {
            if (row < screen_rows && column < screen_columns) {
                ASSERT_TRUE(shows(column + 1, row + 1));
            } else {
                ASSERT_EQ(fake->cells[row][column].Char.UnicodeChar, L' ') << column << "," << row;
                ASSERT_EQ(fake->cells[row][column].Attributes, caller_attribute) << column << "," << row;
            }
        }
    }
}

TEST_F(WindowsConsoleHost, SmallerWindowShowsTheTopLeftAndNeverScrollsToTheCursor) {
    ASSERT_NO_FATAL_FAILURE(open(60, 20));
    fill_screen();
    console_goto(&console, 70, 5);
    fake->input.push_back(key_record('A', L'a'));
    next_key();
    for (const SMALL_RECT& region : fake->writes) {
        EXPECT_LT(region.Right, 60);
        EXPECT_LT(region.Bottom, 20);
    }
    EXPECT_TRUE(shows(60, 20) && shows(1, 1));
    EXPECT_FALSE(fake->cursor_info.bVisible) << "a cursor outside the window is hidden";
    for (const COORD& move : fake->cursor_moves) {
        EXPECT_TRUE(move.X < 60 && move.Y < 20);
    }
}

TEST_F(WindowsConsoleHost, WindowThatGrowsIsDrawnAnewAtItsNewSize) {
    ASSERT_NO_FATAL_FAILURE(open(60, 20));
    fill_screen();
    fake->input.push_back(window_record(screen_columns, screen_rows));
    fake->input.push_back(key_record('A', L'a'));
    EXPECT_EQ(next_key().character, 'a');
    for (int row = 1; row <= screen_rows; ++row) {
        for (int column = 1; column <= screen_columns; ++column) {
            ASSERT_TRUE(shows(column, row)) << "the part shown before, too, once the window was blanked";
        }
    }
}

TEST_F(WindowsConsoleHost, KeysComeFromKeyRecordsAloneEachRepeatCounted) {
    ASSERT_NO_FATAL_FAILURE(open(screen_columns, screen_rows));
    fake->input.push_back(key_record(VK_SHIFT, 0, SHIFT_PRESSED));
    fake->input.push_back(key_record('A', L'A', SHIFT_PRESSED));
    fake->input.push_back(key_record('A', L'A', SHIFT_PRESSED, false));
    fake->input.push_back(key_record('B', L'b', 0, true, 3));
    fake->input.push_back(key_record(VK_LEFT, 0));
    std::string typed;
    for (int key = 0; key < 4; ++key) {
        typed += static_cast<char>(next_key().character);
    }
    EXPECT_EQ(typed, "Abbb");
    EXPECT_EQ(next_key().scan, pc_keystroke(PcKey::left).scan);
    EXPECT_EQ(fake->reads_past_end, 0);
}

TEST_F(WindowsConsoleHost, BellSoundsOnceForEachBellWritten) {
    ASSERT_NO_FATAL_FAILURE(open(screen_columns, screen_rows));
    console_put_char(&console, code_bell);
    console_put_char(&console, code_bell);
    fake->input.push_back(key_record('A', L'a'));
    fake->input.push_back(key_record('B', L'b'));
    next_key();
    next_key();
    EXPECT_EQ(fake->bells, 2);
}

// Each way out: the caller's modes, cursor, attribute and code page as they were, the cursor at
// the left of the row below the last that shows anything; for the control handler, which reads
// only what the host published, as the last frame showed it.
enum class Way { closed, released_then_closed, control_event };

struct WayOut {
    const char* name;
    Way way;
    int cursor_row;  // 0-based, in the window
};

class WindowsConsoleWayOut : public WindowsConsoleHost, public testing::WithParamInterface<WayOut> {};

TEST_P(WindowsConsoleWayOut, PutsBackWhatTheCallerHad) {
    ASSERT_NO_FATAL_FAILURE(open(screen_columns, 40, 0, 3));
    EXPECT_EQ(fake->input_mode & (ENABLE_PROCESSED_INPUT | ENABLE_LINE_INPUT | ENABLE_ECHO_INPUT | ENABLE_MOUSE_INPUT), 0u)
        << "Ctrl-C a key, no line editing, no echo, no mouse";
    EXPECT_NE(fake->input_mode & ENABLE_WINDOW_INPUT, 0u);
    EXPECT_NE(fake->input_mode & ENABLE_QUICK_EDIT_MODE, 0u) << "the caller's own choice of selecting with the mouse stays";
    EXPECT_EQ(fake->code_page, static_cast<UINT>(CP_UTF8)) << "names on standard output as UTF-8";
    console_clear(&console);
    console_goto(&console, 5, 11);
    console_write(&console, "last row");
    console_hide_cursor(&console);
    fake->input.push_back(key_record('A', L'a'));
    next_key();
    if (GetParam().way == Way::released_then_closed) {
        console_release_for_output(&console);
        EXPECT_EQ(fake->input_mode, before.input_mode) << "lines on standard output go out as the caller's";
    }
    if (GetParam().way == Way::control_event) {
        restore_console();
    } else {
        windows_console_close(&host, &console.screen);
    }
    EXPECT_EQ(fake->input_mode, before.input_mode);
    EXPECT_EQ(fake->output_mode, before.output_mode);
    EXPECT_EQ(fake->attribute, caller_attribute);
    EXPECT_EQ(fake->code_page, before.code_page);
    EXPECT_EQ(fake->cursor_info.dwSize, before.cursor_info.dwSize);
    EXPECT_TRUE(fake->cursor_info.bVisible);
    EXPECT_EQ(fake->cursor.X, 0);
    EXPECT_EQ(fake->cursor.Y, 3 + GetParam().cursor_row);
    EXPECT_TRUE(shows(5, 11, 0, 3)) << "the screen stays as the program drew it";
}

const WayOut way_outs[] = {
    {"Closed", Way::closed, 11},
    {"ReleasedForOutputThenClosed", Way::released_then_closed, 11},
    {"ByAControlEvent", Way::control_event, 11},
};
INSTANTIATE_TEST_SUITE_P(Each, WindowsConsoleWayOut, testing::ValuesIn(way_outs),
                         [](const testing::TestParamInfo<WayOut>& row) { return std::string(row.param.name); });

}  // namespace

namespace {

// A whole screen that changed goes out in one call, a typed character as one cell.
TEST_F(WindowsConsoleHost, FrameTakesAsFewCallsAsItsChangesAllow) {
    ASSERT_NO_FATAL_FAILURE(open(screen_columns, screen_rows));
    fill_screen();
    fake->input.push_back(key_record('A', L'a'));
    fake->input.push_back(key_record('B', L'b'));
    next_key();
    ASSERT_EQ(fake->writes.size(), 1u) << "the whole screen in one rectangle";
    EXPECT_EQ(fake->writes[0].Top, 0);
    EXPECT_EQ(fake->writes[0].Bottom, screen_rows - 1);
    EXPECT_EQ(fake->writes[0].Right, screen_columns - 1);
    fake->writes.clear();
    console_goto(&console, 10, 3);
    console_put_char(&console, 'x');
    next_key();
    ASSERT_EQ(fake->writes.size(), 1u);
    EXPECT_EQ(fake->writes[0].Left, fake->writes[0].Right) << "one cell";
    EXPECT_EQ(fake->writes[0].Top, fake->writes[0].Bottom);
    EXPECT_TRUE(shows(10, 3));
}

// A cell that changes only in its colour is drawn again, as the empty bars are at the checklist.
TEST_F(WindowsConsoleHost, CellThatChangesOnlyItsColourIsDrawnAgain) {
    ASSERT_NO_FATAL_FAILURE(open(screen_columns, screen_rows));
    fake->input.push_back(key_record('A', L'a'));
    fake->input.push_back(key_record('B', L'b'));
    console_set_attribute(&console, field_bar_attribute);
    console_goto(&console, 1, 2);
    console_write(&console, "   ");
    next_key();
    ASSERT_TRUE(shows(2, 2));
    console_set_attribute(&console, 0x0F);
    console_clear(&console);
    next_key();
    EXPECT_TRUE(shows(2, 2)) << "the blank bar is drawn in its new colours";
}

// A window that scrolled draws the next frame at its new place, blanked in the caller's colours
// (not in the colours its cells had), and the cursor goes where the screen has it there.
TEST_F(WindowsConsoleHost, WindowThatScrolledIsDrawnAtItsNewPlaceInTheCallersColours) {
    ASSERT_NO_FATAL_FAILURE(open(screen_columns, screen_rows));
    fill_screen();
    fake->input.push_back(key_record('A', L'a'));
    fake->input.push_back(key_record('B', L'b'));
    next_key();
    fake->window = SMALL_RECT{0, 10, screen_columns - 1, static_cast<SHORT>(10 + screen_rows - 1)};
    console_goto(&console, 12, 7);
    next_key();
    for (int row = 1; row <= screen_rows; ++row) {
        for (int column = 1; column <= screen_columns; ++column) {
            ASSERT_TRUE(shows(column, row, 0, 10));
        }
    }
    EXPECT_EQ(fake->cursor.X, 11);
    EXPECT_EQ(fake->cursor.Y, 10 + 6);
    for (int column = 0; column < fake_buffer_columns; ++column) {
        if (column >= screen_columns) {
            ASSERT_EQ(fake->cells[10][column].Attributes, caller_attribute) << "column " << column;
        }
    }
}

// A buffer wider than its window: the rows the window shows are blanked to the buffer's right
// edge, so that none of the caller's text is left beside the screen.
TEST_F(WindowsConsoleHost, BufferWiderThanTheWindowKeepsNoneOfTheCallersTextBesideTheScreen) {
    fake = fake_console_reset(fake_buffer_columns, fake_buffer_rows, SMALL_RECT{0, 0, screen_columns - 1, screen_rows - 1},
                              caller_attribute);
    for (auto& row : fake->cells) {
        for (CHAR_INFO& cell : row) {
            cell.Char.UnicodeChar = L'#';
        }
    }
    ASSERT_TRUE(windows_console_open(&host, fake_console_calls(), fake_input, fake_output, nullptr));
    console_start(&console, windows_console_device(&host));
    fake->input.push_back(key_record('A', L'a'));
    next_key();
    for (int row = 0; row < screen_rows; ++row) {
        for (int column = screen_columns; column < fake_buffer_columns; ++column) {
            ASSERT_EQ(fake->cells[row][column].Char.UnicodeChar, L' ') << column << "," << row;
            ASSERT_EQ(fake->cells[row][column].Attributes, caller_attribute) << column << "," << row;
        }
    }
}

TEST_F(WindowsConsoleHost, CursorMovesWhenOnlyItsRowChanges) {
    ASSERT_NO_FATAL_FAILURE(open(screen_columns, screen_rows));
    fake->input.push_back(key_record('A', L'a'));
    fake->input.push_back(key_record('B', L'b'));
    console_goto(&console, 12, 7);
    next_key();
    console_goto(&console, 12, 9);
    next_key();
    EXPECT_EQ(fake->cursor.X, 11);
    EXPECT_EQ(fake->cursor.Y, 8);
}

// A caller who left the cursor hidden gets it back shown, in the caller's own size, as the next
// prompt needs.
TEST_F(WindowsConsoleHost, CursorIsShownAtTheEndInTheCallersSize) {
    fake = fake_console_reset(screen_columns, fake_buffer_rows, SMALL_RECT{0, 0, screen_columns - 1, screen_rows - 1},
                              caller_attribute);
    fake->cursor_info = CONSOLE_CURSOR_INFO{40, FALSE};
    ASSERT_TRUE(windows_console_open(&host, fake_console_calls(), fake_input, fake_output, nullptr));
    console_start(&console, windows_console_device(&host));
    fake->input.push_back(key_record('A', L'a'));
    next_key();
    windows_console_close(&host, &console.screen);
    EXPECT_TRUE(fake->cursor_info.bVisible);
    EXPECT_EQ(fake->cursor_info.dwSize, 40u);
}

// Where the buffer is the window and the screen fills it, no row is below: the buffer scrolls by
// one, as a line feed at its bottom would, and the next line starts there, below the screen.
TEST_F(WindowsConsoleHost, EveryWayOutLeavesTheNextLineBelowWhatWasShownWhateverTheBuffer) {
    for (Way way : {Way::closed, Way::released_then_closed, Way::control_event}) {
        fake = fake_console_reset(screen_columns, screen_rows, SMALL_RECT{0, 0, screen_columns - 1, screen_rows - 1},
                                  caller_attribute);
        ASSERT_TRUE(windows_console_open(&host, fake_console_calls(), fake_input, fake_output, nullptr));
        console_start(&console, windows_console_device(&host));
        console_goto(&console, 1, screen_rows);
        console_write(&console, "the last row");
        fake->input.push_back(key_record('A', L'a'));
        next_key();
        if (way == Way::released_then_closed) {
            console_release_for_output(&console);
        }
        if (way == Way::control_event) {
            restore_console();
        } else {
            windows_console_close(&host, &console.screen);
        }
        EXPECT_EQ(fake->scrolls, 1) << static_cast<int>(way);
        EXPECT_EQ(fake->cursor.X, 0) << static_cast<int>(way);
        EXPECT_EQ(fake->cursor.Y, screen_rows - 1) << static_cast<int>(way);
        EXPECT_EQ(fake->cells[screen_rows - 2][0].Char.UnicodeChar, L't') << "the screen moved up a row";
        for (SHORT column = 0; column < screen_columns; ++column) {
            ASSERT_EQ(fake->cells[screen_rows - 1][column].Char.UnicodeChar, L' ');
        }
    }
}

// A console whose cells can no longer be written has gone: the program ends with status 3 once
// what can be put back is.
[[noreturn]] void draw_on_a_console_that_went() {
    static WindowsConsole gone_host{};
    static Console gone{};
    FakeConsole* fake = fake_console_reset(screen_columns, fake_buffer_rows,
                                           SMALL_RECT{0, 0, screen_columns - 1, screen_rows - 1}, 0x07);
    if (!windows_console_open(&gone_host, fake_console_calls(), fake_input, fake_output, nullptr)) {
        std::exit(2);
    }
    console_start(&gone, windows_console_device(&gone_host));
    fake->cells_fail = true;
    fake->tell_code_page = true;
    fake->input.push_back(key_record('A', L'a'));
    console_read_key(&gone);
    std::exit(0);  // the frame failed, and the key was read all the same
}

TEST(WindowsConsoleHostDeathTest, FailedDrawingEndsWithStatusThreeOnceTheConsoleIsBack) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(draw_on_a_console_that_went(), testing::ExitedWithCode(exit_status_terminal_lost), "code page 437");
}

// A Ctrl-C event is the key Ctrl-C, at once, one key for each event, and the key wait goes on
// waiting after it rather than spinning or ending.
TEST_F(WindowsConsoleHost, EachCtrlCEventIsTheKeyAndTheWaitGoesOn) {
    HANDLE wake = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    fake = fake_console_reset(screen_columns, fake_buffer_rows, SMALL_RECT{0, 0, screen_columns - 1, screen_rows - 1},
                              caller_attribute);
    ASSERT_TRUE(windows_console_open(&host, fake_console_calls(), fake_input, fake_output, wake));
    console_start(&console, windows_console_device(&host));
    fake->input.push_back(key_record('A', L'a'));
    EXPECT_EQ(control_handle_event(CTRL_C_EVENT), TRUE) << "handled: Windows does not end the program";
    EXPECT_EQ(control_handle_event(CTRL_C_EVENT), TRUE);
    EXPECT_EQ(shown_key(next_key()), shown_key(byte_keystroke(3)));
    EXPECT_EQ(shown_key(next_key()), shown_key(byte_keystroke(3))) << "one key for each event";
    EXPECT_EQ(shown_key(next_key()), shown_key(byte_keystroke('a')));
    EXPECT_EQ(fake->reads_past_end, 0);
    EXPECT_LE(fake->waits, 2) << "the wait woken once, then input";
    CloseHandle(wake);
}

}  // namespace

namespace {

// Alone on its console with standard output there (a double-click), the program says a key
// closes the window and waits for one once the file is written; under a shell, with standard
// output elsewhere, or after quitting at the menu, it does not.
TEST_F(WindowsConsoleHost, AloneOnItsConsoleItWaitsForAKeyAfterTheFile) {
    const struct {
        const char* name;
        DWORD processes;
        bool output_is_console;
        bool file_stage;
        bool waits;
    } cases[] = {
        {"double-clicked", 1, true, true, true},
        {"under a shell", 3, true, true, false},
        {"standard output redirected", 1, false, true, false},
        {"quit at the menu", 1, true, false, false},
    };
    for (const auto& test : cases) {
        ASSERT_NO_FATAL_FAILURE(open(screen_columns, screen_rows));
        fake->processes = test.processes;
        fake->output_is_console = test.output_is_console;
        fake->input.push_back(key_record('A', L'a'));
        next_key();
        if (test.file_stage) {
            console_release_for_output(&console);
        }
        windows_console_close(&host, &console.screen);
        fake->input.push_back(key_record(VK_SHIFT, 0, SHIFT_PRESSED, false));
        fake->input.push_back(key_record('X', L'x', 0, false));
        fake->input.push_back(key_record(VK_SPACE, L' '));
        fake->input.push_back(key_record('Y', L'y'));
        windows_console_hold_when_alone(&host);
        std::wstring said(std::begin(hold_line), std::end(hold_line) - 1);
        EXPECT_EQ(fake->text, test.waits ? said : std::wstring()) << test.name;
        EXPECT_EQ(fake->input.size(), test.waits ? 1u : 4u) << test.name << ": the first key down closes it";
    }
}

}  // namespace
