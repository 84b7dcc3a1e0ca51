// What the terminal shows, and the bytes that bring it to match the screen model.
#pragma once

#include "console/console.h"
#include "unix/output_buffer.h"

// The terminal's state as far as the program knows it; unknown parts are -1.
struct TerminalView {
    ConsoleCell shown[screen_rows][screen_columns];
    bool shown_valid;  // false: the terminal's contents are unknown and are repainted whole
    int rows;          // terminal size; the screen is clipped to it
    int columns;
    int cursor_column;  // 1-based, or -1
    int cursor_row;
    int foreground;  // SGR colour parameter in force (30-37, 90-97, 39 the default), or -1
    int background;  // 40-47, 49 the default, or -1
    int blink;       // 1, 0, or -1
    int cursor_visible;
};

// Forgets everything the terminal shows, for the first frame or after a resize or resume.
void terminal_view_reset(TerminalView* view, int rows, int columns);

// Appends to out what makes the terminal show the screen, and takes the screen's pending bells.
void terminal_view_render(TerminalView* view, ConsoleScreen* screen, OutputBuffer* out);
