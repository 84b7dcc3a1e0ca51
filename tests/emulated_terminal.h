// A real terminal emulator (libvterm) that tests feed with the program's output and then read.
#pragma once

#include <string>

struct VTerm;
struct VTermScreen;

struct EmulatedTerminal {
    VTerm* vterm;
    VTermScreen* screen;
    int rows;
    int columns;
    int bells;
    int scrolled_lines;  // lines that output scrolled off the top since the last resize
    bool cursor_visible;
    std::string pending_utf8;  // the start of a character split across two feeds
};

// What one cell shows: its glyph as UTF-8 and its colours as PC colour numbers.
struct EmulatedCell {
    std::string text;
    int foreground;  // 0-15, or -1 for the terminal's default
    int background;  // 0-7, or -1 for the terminal's default
    bool blink;
    bool other_rendition;  // bold, underline, italic, reverse or struck through
};

void emulated_terminal_open(EmulatedTerminal* terminal, int rows, int columns);
void emulated_terminal_close(EmulatedTerminal* terminal);
void emulated_terminal_resize(EmulatedTerminal* terminal, int rows, int columns);
// Feeds output bytes; a UTF-8 character cut at the end waits for the next feed.
void emulated_terminal_feed(EmulatedTerminal* terminal, const char* bytes, size_t length);

// 1-based column and row, as on the PC screen.
EmulatedCell emulated_cell(const EmulatedTerminal* terminal, int column, int row);
// The text of columns first..last of a row, blanks included.
std::string emulated_row_text(const EmulatedTerminal* terminal, int row, int first = 1, int last = 80);
int emulated_cursor_column(const EmulatedTerminal* terminal);
// True when text written now would show in the terminal's default colours, with no other rendition.
bool emulated_pen_is_default(const EmulatedTerminal* terminal);
int emulated_cursor_row(const EmulatedTerminal* terminal);
// Every row as the terminal shows it, numbered, trailing blanks cut, and where the cursor is: for
// a test that waited in vain to say what it saw.
std::string emulated_screen_text(const EmulatedTerminal* terminal);
