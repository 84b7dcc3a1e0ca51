// The tests' console behind the host's record of console calls.
#include "tests/windows/console_log.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>

namespace {

// Answers the calls of a ConsoleCalls record from one in-memory FakeConsole, so code that drives a
// console can run without a real one and a test can look at the result. fake_console_reset comes
// first: it gives every field a known start and returns a pointer to the shared state. The code
// under test then gets fake_console_calls and the two handles, and its calls read and change that
// state. Through the pointer, the test queues input, turns on failures and reads the logs.
FakeConsole console;

// Only the input handle is told apart; any other handle gets the output mode.
BOOL get_mode(HANDLE handle, DWORD* mode) {
    *mode = handle == fake_input ? console.input_mode : console.output_mode;
    return TRUE;
}

BOOL set_mode(HANDLE handle, DWORD mode) {
    (handle == fake_input ? console.input_mode : console.output_mode) = mode;
    return TRUE;
}

BOOL get_buffer_info(HANDLE, CONSOLE_SCREEN_BUFFER_INFO* info) {
    *info = CONSOLE_SCREEN_BUFFER_INFO{};
    info->dwSize = console.size;
    info->dwCursorPosition = console.cursor;
    info->wAttributes = console.attribute;
    info->srWindow = console.window;
    info->dwMaximumWindowSize = console.size;
    return TRUE;
}

BOOL get_cursor_info(HANDLE, CONSOLE_CURSOR_INFO* info) {
    *info = console.cursor_info;
    return TRUE;
}

BOOL set_cursor_info(HANDLE, const CONSOLE_CURSOR_INFO* info) {
    console.cursor_info = *info;
    return TRUE;
}

BOOL set_cursor_position(HANDLE, COORD position) {
    // A position outside the buffer marks the test failed but does not stop it; the position is
    // still stored and logged.
    EXPECT_TRUE(position.X >= 0 && position.X < console.size.X && position.Y >= 0 && position.Y < console.size.Y);
    console.cursor = position;
    console.cursor_moves.push_back(position);
    return TRUE;
}

BOOL set_text_attribute(HANDLE, WORD attribute) {
    console.attribute = attribute;
    return TRUE;
}

BOOL write_cells(HANDLE, const CHAR_INFO* cells, COORD size, COORD from, SMALL_RECT* region) {
    // Comes before the log, so a failed write leaves no trace in writes or cells.
    if (console.cells_fail) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    console.writes.push_back(*region);
    for (SHORT row = region->Top; row <= region->Bottom; ++row) {
        for (SHORT column = region->Left; column <= region->Right; ++column) {
            EXPECT_TRUE(row < console.size.Y && column < console.size.X) << "a cell outside the buffer";
            // The region's edges are inclusive, and from is the source cell that lands on its top
            // left. With size.X 80, from (2, 1) and a region starting at column 10, row 5, the
            // cell for column 12, row 6 is (1 + 6 - 5) * 80 + 2 + 12 - 10 = 164.
            int index = (from.Y + row - region->Top) * size.X + from.X + column - region->Left;
            console.cells[row][column] = cells[index];
        }
    }
    return TRUE;
}

BOOL fill(HANDLE, WORD attribute, DWORD count, COORD at) {
    for (DWORD index = 0; index < count; ++index) {
        // Cells are counted through row ends: 80 columns wide, from column 78 of row 2, index 3
        // gives 241, which is row 3, column 1.
        int cell = at.Y * console.size.X + at.X + static_cast<int>(index);
        // A count running past the last cell is cut there, and the call still succeeds.
        if (cell >= console.size.X * console.size.Y) {
            break;
        }
        CHAR_INFO& target = console.cells[cell / console.size.X][cell % console.size.X];
        target.Char.UnicodeChar = L' ';
        target.Attributes = attribute;
    }
    return TRUE;
}

BOOL scroll_up(HANDLE, WORD attribute) {
    // Top to bottom, so each row is copied up before it is overwritten itself. Cursor and window
    // stay where they are.
    for (SHORT row = 1; row < console.size.Y; ++row) {
        for (SHORT column = 0; column < console.size.X; ++column) {
            console.cells[row - 1][column] = console.cells[row][column];
        }
    }
    for (SHORT column = 0; column < console.size.X; ++column) {
        console.cells[console.size.Y - 1][column].Char.UnicodeChar = L' ';
        console.cells[console.size.Y - 1][column].Attributes = attribute;
    }
    ++console.scrolls;
    return TRUE;
}

BOOL write_text(HANDLE, const wchar_t* text, DWORD length) {
    for (DWORD index = 0; index < length; ++index) {
        // Bells are kept out of text, so a test can compare the words alone.
        if (text[index] == L'\a') {
            ++console.bells;
        } else {
            console.text += text[index];
        }
    }
    return TRUE;
}

// The wake first where it is set (an automatic event, reset by the wait that sees it), else input.
DWORD wait(HANDLE, HANDLE wake) {
    ++console.waits;
    // A timeout of zero only polls, so this never blocks. With no wake, input is reported ready
    // even when the queue is empty; read_input then supplies the key.
    if (wake != nullptr && WaitForSingleObject(wake, 0) == WAIT_OBJECT_0) {
        return WAIT_OBJECT_0 + 1;
    }
    return WAIT_OBJECT_0;
}

BOOL read_input(HANDLE, INPUT_RECORD* record) {
    // An Enter instead of blocking, and counted, so a test can tell that more keys were read than
    // it queued.
    if (console.input.empty()) {
        ++console.reads_past_end;
        *record = key_record(VK_RETURN, L'\r');
        return TRUE;
    }
    *record = console.input.front();
    console.input.pop_front();
    // The new size takes effect when the record is read, not when it is queued, so keys ahead of
    // it still meet the old size.
    if (record->EventType == WINDOW_BUFFER_SIZE_EVENT) {
        // The buffer as wide as the record says, and the window with it.
        console.size.X = record->Event.WindowBufferSizeEvent.dwSize.X;
        // Right is inclusive: from Left 5, 100 columns end at 104.
        console.window.Right = static_cast<SHORT>(console.window.Left + record->Event.WindowBufferSizeEvent.dwSize.X - 1);
        // Rows move only the window's bottom edge; the buffer keeps its height.
        console.window.Bottom = static_cast<SHORT>(console.window.Top + record->Event.WindowBufferSizeEvent.dwSize.Y - 1);
    }
    return TRUE;
}

UINT get_output_code_page() {
    return console.code_page;
}

DWORD processes_on_console() {
    return console.processes;
}

BOOL standard_output_is_console() {
    return console.output_is_console ? TRUE : FALSE;
}

BOOL set_output_code_page(UINT page) {
    if (console.tell_code_page) {
        std::fprintf(stderr, "code page %u", page);
        std::fflush(stderr);  // a process ended at once keeps nothing in a buffer
    }
    console.code_page = page;
    return TRUE;
}

// Filled by position, so the order here must match the members of ConsoleCalls.
constexpr ConsoleCalls calls{get_mode, set_mode, get_buffer_info, get_cursor_info, set_cursor_info,
                             set_cursor_position, set_text_attribute, write_cells, fill, scroll_up, write_text,
                             wait, read_input, get_output_code_page, set_output_code_page,
                             processes_on_console, standard_output_is_console};

}  // namespace

const HANDLE fake_input = reinterpret_cast<HANDLE>(static_cast<std::intptr_t>(0x10));
const HANDLE fake_output = reinterpret_cast<HANDLE>(static_cast<std::intptr_t>(0x20));

// columns and rows must fit the cells array, 132 by 60; nothing here checks them. The window's
// edges are inclusive, so {0, 0, 79, 24} is 80 by 25. The pointer is the same after every reset
// and is not the caller's to free.
FakeConsole* fake_console_reset(SHORT columns, SHORT rows, SMALL_RECT window, WORD attribute) {
    console.size = COORD{columns, rows};
    console.window = window;
    console.cursor = COORD{window.Left, window.Top};
    console.cursor_info = CONSOLE_CURSOR_INFO{25, TRUE};
    console.input_mode = ENABLE_PROCESSED_INPUT | ENABLE_LINE_INPUT | ENABLE_ECHO_INPUT | ENABLE_MOUSE_INPUT |
                         ENABLE_QUICK_EDIT_MODE | ENABLE_EXTENDED_FLAGS;
    console.output_mode = ENABLE_PROCESSED_OUTPUT | ENABLE_WRAP_AT_EOL_OUTPUT;
    console.attribute = attribute;
    console.code_page = 437;
    console.writes.clear();
    console.cursor_moves.clear();
    console.bells = 0;
    console.scrolls = 0;
    console.input.clear();
    console.reads_past_end = 0;
    console.tell_code_page = false;
    console.cells_fail = false;
    console.waits = 0;
    console.text.clear();
    console.processes = 3;  // under a shell
    console.output_is_console = true;
    // The whole array, not just columns by rows, so a buffer widened later by a size record shows
    // blanks.
    for (auto& row : console.cells) {
        for (CHAR_INFO& cell : row) {
            cell.Char.UnicodeChar = L' ';
            cell.Attributes = attribute;
        }
    }
    return &console;
}

const ConsoleCalls* fake_console_calls() {
    return &calls;
}

INPUT_RECORD key_record(WORD virtual_key, wchar_t character, DWORD state, bool down, WORD repeats) {
    INPUT_RECORD record{};
    // Event is a union; EventType tells the reader which member holds the data.
    record.EventType = KEY_EVENT;
    record.Event.KeyEvent.bKeyDown = down ? TRUE : FALSE;
    record.Event.KeyEvent.wRepeatCount = repeats;
    record.Event.KeyEvent.wVirtualKeyCode = virtual_key;
    record.Event.KeyEvent.uChar.UnicodeChar = character;
    record.Event.KeyEvent.dwControlKeyState = state;
    return record;
}

INPUT_RECORD window_record(SHORT columns, SHORT rows) {
    INPUT_RECORD record{};
    record.EventType = WINDOW_BUFFER_SIZE_EVENT;
    record.Event.WindowBufferSizeEvent.dwSize = COORD{columns, rows};
    return record;
}
