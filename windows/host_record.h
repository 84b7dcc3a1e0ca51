// The Windows console host's state: the console's handles and calls, what the caller had, and
// what the console shows now.
#pragma once

#include <windows.h>

#include "console/console.h"
#include "windows/console_calls.h"

struct WindowsConsole {
    const ConsoleCalls* calls;
    HANDLE input;
    HANDLE output;
    HANDLE wake;  // set by the control handler, to end a key wait
    // As the caller had them: put back on every way out.
    DWORD input_mode;
    DWORD output_mode;
    CONSOLE_CURSOR_INFO cursor;
    WORD attribute;
    UINT output_code_page;
    // Where the screen is drawn: the window's top left in the buffer, and how much of the screen
    // the window holds.
    COORD origin;
    SHORT columns;
    SHORT rows;
    // What the console shows of the screen; shown_whole false when it must all be drawn.
    ConsoleCell shown[screen_rows][screen_columns];
    bool shown_whole;
    COORD cursor_at;
    bool cursor_visible;
    // A key record's repeats, given one at a time.
    KeyStroke repeated;
    int repeats;
    // Handed over, for lines on standard output or at the close: the cursor placed, the caller's
    // modes back.
    bool released;
};
