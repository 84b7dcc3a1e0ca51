// The Windows console's own calls.
#include "windows/console_calls.h"

namespace {

// Puts the Win32 console functions behind one constant table of function pointers, which the host
// calls through instead of naming the system. Most entries pass straight through and return the
// system's own result, leaving failure to the caller. A few do more: they join two calls into one
// result, hide a count the caller has no use for, or fix the order of the handles waited on.
BOOL get_mode(HANDLE console, DWORD* mode) { return GetConsoleMode(console, mode); }
BOOL set_mode(HANDLE console, DWORD mode) { return SetConsoleMode(console, mode); }
BOOL get_buffer_info(HANDLE output, CONSOLE_SCREEN_BUFFER_INFO* info) {
    return GetConsoleScreenBufferInfo(output, info);
}
BOOL get_cursor_info(HANDLE output, CONSOLE_CURSOR_INFO* info) { return GetConsoleCursorInfo(output, info); }
BOOL set_cursor_info(HANDLE output, const CONSOLE_CURSOR_INFO* info) { return SetConsoleCursorInfo(output, info); }
BOOL set_cursor_position(HANDLE output, COORD position) { return SetConsoleCursorPosition(output, position); }
BOOL set_text_attribute(HANDLE output, WORD attribute) { return SetConsoleTextAttribute(output, attribute); }

BOOL write_cells(HANDLE output, const CHAR_INFO* cells, COORD size, COORD from, SMALL_RECT* region) {
    return WriteConsoleOutputW(output, cells, size, from, region);
}

BOOL fill(HANDLE output, WORD attribute, DWORD count, COORD at) {
    DWORD done = 0;
    // The attributes are filled only if the characters were, and the result is true only if both
    // calls succeeded.
    return FillConsoleOutputCharacterW(output, L' ', count, at, &done) &&
           FillConsoleOutputAttribute(output, attribute, count, at, &done);
}

BOOL scroll_up(HANDLE output, WORD attribute) {
    CONSOLE_SCREEN_BUFFER_INFO info;
    if (!GetConsoleScreenBufferInfo(output, &info)) {
        return FALSE;
    }
    // Every row but the first moved to the top, the one left at the bottom blanked: the same as the
    // whole buffer moved up one (which wine refuses, its destination being above the buffer).
    SMALL_RECT below_the_first{0, 1, static_cast<SHORT>(info.dwSize.X - 1), static_cast<SHORT>(info.dwSize.Y - 1)};
    CHAR_INFO blank{};
    blank.Char.UnicodeChar = L' ';
    blank.Attributes = attribute;
    // In a buffer of 300 rows, rows 1 to 299 move to 0 to 298 and row 299 is filled with the
    // blank.
    return ScrollConsoleScreenBufferW(output, &below_the_first, nullptr, COORD{0, 0}, &blank);
}

BOOL write_text(HANDLE output, const wchar_t* text, DWORD length) {
    DWORD written = 0;
    return WriteConsoleW(output, text, length, &written, nullptr);
}

DWORD wait(HANDLE input, HANDLE wake) {
    // The order is part of the result: input gives WAIT_OBJECT_0 and wake WAIT_OBJECT_0 + 1, which
    // the key wait tests for. With both signalled, input is reported first.
    HANDLE handles[] = {input, wake};
    return WaitForMultipleObjects(2, handles, FALSE, INFINITE);
}

BOOL read_input(HANDLE input, INPUT_RECORD* record) {
    DWORD read = 0;
    return ReadConsoleInputW(input, record, 1, &read) && read == 1;
}

UINT get_output_code_page() { return GetConsoleOutputCP(); }

DWORD processes_on_console() {
    DWORD processes[4];
    // With more than four processes the call stores none but still returns their full number, so
    // the small array does not limit the count.
    return GetConsoleProcessList(processes, 4);
}

BOOL standard_output_is_console() {
    DWORD mode = 0;
    // The mode itself is not wanted: the call fails for a file or a pipe, and that is the answer.
    return GetConsoleMode(GetStdHandle(STD_OUTPUT_HANDLE), &mode);
}
BOOL set_output_code_page(UINT page) { return SetConsoleOutputCP(page); }

// Filled by position, so the order must follow the struct's fields. set_text_attribute and
// scroll_up have the same signature, and the compiler would not notice them exchanged.
constexpr ConsoleCalls calls{get_mode, set_mode, get_buffer_info, get_cursor_info, set_cursor_info,
                             set_cursor_position, set_text_attribute, write_cells, fill, scroll_up, write_text,
                             wait, read_input, get_output_code_page, set_output_code_page,
                             processes_on_console, standard_output_is_console};

}  // namespace

const ConsoleCalls* system_console_calls() {
    return &calls;
}
