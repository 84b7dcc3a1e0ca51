// Every control sequence the program sends to the terminal, after ECMA-48 and the DEC private modes.
#pragma once

#include "terminal/output_buffer.h"

// DECAWM, DEC private mode 7: autowrap off while the program runs, back on when it ends.
constexpr char sequence_autowrap_off[] = "\x1b[?7l";
constexpr char sequence_autowrap_on[] = "\x1b[?7h";
// DECTCEM, DEC private mode 25: cursor visibility.
constexpr char sequence_cursor_hide[] = "\x1b[?25l";
constexpr char sequence_cursor_show[] = "\x1b[?25h";
// ED, ECMA-48 8.3.39, parameter 2: erase the whole display.
constexpr char sequence_erase_display[] = "\x1b[2J";
// EL, ECMA-48 8.3.41, no parameter: erase to the end of the line.
constexpr char sequence_erase_line[] = "\x1b[K";
// BEL, ECMA-48 8.3.3.
constexpr char sequence_bell[] = "\a";
// CR, ECMA-48 8.3.15: to column 1; BS, 8.3.5: one column left; LF, 8.3.74: one row down.
constexpr char sequence_carriage_return[] = "\r";
constexpr char sequence_backspace[] = "\b";
constexpr char sequence_line_feed[] = "\n";

// CUP, ECMA-48 8.3.21: cursor to row, column (1-based; omitted parameters are 1).
void append_cursor_position(OutputBuffer* out, int row, int column);
// CHA, ECMA-48 8.3.9: cursor to column of the same row.
void append_cursor_column(OutputBuffer* out, int column);
// CUF, ECMA-48 8.3.20, and CUB, 8.3.18: cursor right or left by count.
void append_cursor_forward(OutputBuffer* out, int count);
void append_cursor_backward(OutputBuffer* out, int count);
// ECH, ECMA-48 8.3.38: erase count characters from the cursor on, which stays.
void append_erase_characters(OutputBuffer* out, int count);

// SGR, ECMA-48 8.3.117: the parameters given, separated by ';'.
void append_select_graphic_rendition(OutputBuffer* out, const int* parameters, int count);

// The bytes each would take, to choose the shortest cursor move.
int cursor_position_length(int row, int column);
int cursor_column_length(int column);
int cursor_step_length(int count);
