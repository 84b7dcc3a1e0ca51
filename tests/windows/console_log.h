// A console of the tests' own behind the host's record of console calls: a buffer of cells, a
// window onto it, modes, cursor and code page, an input queue, and a log of what each frame wrote.
#pragma once

#include <deque>
#include <string>
#include <vector>

#include <windows.h>

#include "windows/console_calls.h"

constexpr int fake_buffer_columns = 132;
constexpr int fake_buffer_rows = 60;

struct FakeConsole {
    CHAR_INFO cells[fake_buffer_rows][fake_buffer_columns];
    COORD size;
    SMALL_RECT window;
    COORD cursor;
    CONSOLE_CURSOR_INFO cursor_info;
    DWORD input_mode;
    DWORD output_mode;
    WORD attribute;
    UINT code_page;
    std::vector<SMALL_RECT> writes;    // each rectangle of cells written, in order
    std::vector<COORD> cursor_moves;   // each cursor position set
    int bells;
    int scrolls;  // the whole buffer up by one row
    std::deque<INPUT_RECORD> input;
    int reads_past_end;  // keys read with no record left: each gets Enter
    bool tell_code_page;  // each code page set also said on standard error, for a test in a process of its own
    bool cells_fail;      // every write of cells fails, as on a console that has gone
    int waits;            // key waits begun
    std::wstring text;    // what was written as text, but bells
    DWORD processes;      // on the console, the program's among them
    bool output_is_console;
};

// The one console the record's calls act on, as a caller left it: a buffer of columns x rows
// with a window of window_columns x window_rows from (left, top), every cell a blank in
// attribute, the cursor at the window's top left.
FakeConsole* fake_console_reset(SHORT columns, SHORT rows, SMALL_RECT window, WORD attribute);
const ConsoleCalls* fake_console_calls();

// The handles the host is given: any two that are not INVALID_HANDLE_VALUE.
extern const HANDLE fake_input;
extern const HANDLE fake_output;

INPUT_RECORD key_record(WORD virtual_key, wchar_t character, DWORD state = 0, bool down = true, WORD repeats = 1);
INPUT_RECORD window_record(SHORT columns, SHORT rows);
