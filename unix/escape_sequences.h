// Every control sequence the program sends to the terminal, after ECMA-48 and the DEC private modes.
#pragma once

#include "unix/output_buffer.h"

// DECAWM, DEC private mode 7: autowrap off while the program runs, back on when it ends.
constexpr char sequence_autowrap_off[] = "\x1b[?7l";
constexpr char sequence_autowrap_on[] = "\x1b[?7h";
// DECTCEM, DEC private mode 25: cursor visibility.
constexpr char sequence_cursor_hide[] = "\x1b[?25l";
constexpr char sequence_cursor_show[] = "\x1b[?25h";
// ED, ECMA-48 8.3.39, parameter 2: erase the whole display. Terminals differ in the colour they
// erase in, so it is sent only under the default colours, never to draw a cell of the screen.
constexpr char sequence_erase_display[] = "\x1b[2J";
// ED, ECMA-48 8.3.39, parameter 0 (omitted): erase from the cursor to the end of the display; sent
// only under the default colours, to hand the rows below the program's back to the terminal.
constexpr char sequence_erase_below[] = "\x1b[J";
// SGR 0, ECMA-48 8.3.117: the terminal's default colours and no other rendition.
constexpr char sequence_default_rendition[] = "\x1b[0m";
// BEL, ECMA-48 8.3.3.
constexpr char sequence_bell[] = "\a";
// CR, ECMA-48 8.3.15: to column 1; BS, 8.3.5: one column left; LF, 8.3.74: one row down.
constexpr char sequence_carriage_return[] = "\r";
constexpr char sequence_backspace[] = "\b";
constexpr char sequence_line_feed[] = "\n";

// What the terminal gets back on every way out before the first frame, while what it shows is not
// known: the default colours, a new line for the shell's prompt, the cursor shown and autowrap on.
// A fixed string, for the restore routine that signal handlers run. Once a frame is on its way,
// the restore hands back the rows below what the screen shows instead.
constexpr char sequence_restore_on_new_line[] = "\x1b[0m\r\n\x1b[?25h\x1b[?7h";

// CUP, ECMA-48 8.3.21: cursor to row, column (1-based; omitted parameters are 1). At most this
// long, for the largest row and column a window size holds.
void append_cursor_position(OutputBuffer* out, int row, int column);
constexpr int cursor_position_longest = sizeof "\x1b[65535;65535H" - 1;
// CHA, ECMA-48 8.3.9: cursor to column of the same row.
void append_cursor_column(OutputBuffer* out, int column);
// CUF, ECMA-48 8.3.20, and CUB, 8.3.18: cursor right or left by count.
void append_cursor_forward(OutputBuffer* out, int count);
void append_cursor_backward(OutputBuffer* out, int count);

// SGR, ECMA-48 8.3.117: the parameters given, separated by ';'. The renderer's longest: a reset,
// a bright foreground, a bright background and blink off.
void append_select_graphic_rendition(OutputBuffer* out, const int* parameters, int count);
constexpr int rendition_longest = sizeof "\x1b[0;97;107;25m" - 1;

// The bytes each would take, to choose the shortest cursor move.
int cursor_position_length(int row, int column);
int cursor_column_length(int column);
int cursor_step_length(int count);
