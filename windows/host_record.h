// The Windows console host's state: the console's handles and calls, and what the console shows
// now. What the caller had, which the restore puts back, is in windows/restore_record.h.
#pragma once

#include <windows.h>

#include "console/console.h"
#include "windows/console_calls.h"

struct WindowsConsole {
    const ConsoleCalls* calls;
    HANDLE input;
    HANDLE output;
    HANDLE wake;  // set by the control handler, to end a key wait
    WORD caller_attribute;  // the window is blanked in it
    DWORD cursor_size;      // the caller's, for the cursor the program shows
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
    // modes back; and whether it was for the file stage's lines.
    bool released;
    bool handed_over_for_lines;
};
