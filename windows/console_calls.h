// Every Windows console call the host makes, in one record: the entry passes the system's own,
// tests pass ones that keep a log of the cells, cursor and modes each frame and each way out ask for.
#pragma once

#include <windows.h>

struct ConsoleCalls {
    BOOL (*get_mode)(HANDLE console, DWORD* mode);
    BOOL (*set_mode)(HANDLE console, DWORD mode);
    BOOL (*get_buffer_info)(HANDLE output, CONSOLE_SCREEN_BUFFER_INFO* info);
    BOOL (*get_cursor_info)(HANDLE output, CONSOLE_CURSOR_INFO* info);
    BOOL (*set_cursor_info)(HANDLE output, const CONSOLE_CURSOR_INFO* info);
    BOOL (*set_cursor_position)(HANDLE output, COORD position);
    BOOL (*set_text_attribute)(HANDLE output, WORD attribute);
    // WriteConsoleOutputW: cells (size of them, from their top left) into region of the buffer.
    BOOL (*write_cells)(HANDLE output, const CHAR_INFO* cells, COORD size, COORD from, SMALL_RECT* region);
    // count blanks in attribute from at on, row after row.
    BOOL (*fill)(HANDLE output, WORD attribute, DWORD count, COORD at);
    // ScrollConsoleScreenBufferW: the whole buffer up by one row, the row left at its bottom blank
    // in attribute, as a line feed on its last row would.
    BOOL (*scroll_up)(HANDLE output, WORD attribute);
    BOOL (*write_text)(HANDLE output, const wchar_t* text, DWORD length);
    // Waits for input or for wake to be set: WAIT_OBJECT_0 for input, WAIT_OBJECT_0 + 1 woken.
    DWORD (*wait)(HANDLE input, HANDLE wake);
    BOOL (*read_input)(HANDLE input, INPUT_RECORD* record);  // one record, waiting for it
    UINT (*get_output_code_page)();
    BOOL (*set_output_code_page)(UINT page);
    // GetConsoleProcessList's count: 1 when the program is alone on its console (started by a
    // double-click, a shortcut, or as a terminal tab's own command), more under a shell.
    DWORD (*processes_on_console)();
    // Whether standard output is the console itself, not a file or a pipe.
    BOOL (*standard_output_is_console)();
};

const ConsoleCalls* system_console_calls();
