// The console services: an 80 x 25 cell screen model, its cursor and attribute, and key reading.
#pragma once

#include "console/console_types.h"
#include "seam/host_seam.h"

struct ConsoleCell {
    std::uint8_t character;
    TextAttribute attribute;
};

// Whether the cell's glyph is empty (NUL, the blank, the no-break space), so that only its
// background shows.
bool console_cell_is_blank(const ConsoleCell& cell);

// Everything the screen shows, plus what is waiting to reach the terminal.
struct ConsoleScreen {
    ConsoleCell cells[screen_rows][screen_columns];
    int column;  // 1-based
    int row;     // 1-based
    TextAttribute attribute;
    TextAttribute cleared_attribute;  // the attribute of the last clear (or of the start)
    bool cursor_visible;
    int bells;  // bells sounded and not yet sent
    std::uint32_t changed_rows;  // bit row - 1 for each row written since the terminal was last sent it
};

constexpr std::uint32_t all_rows_changed = (1u << screen_rows) - 1;

struct Console {
    ConsoleScreen screen;
    ConsoleDevice device;
    bool scan_pending;  // console_read_char gave 0; the scan code comes next
    std::uint8_t pending_scan;
};

// A console whose screen holds blanks in the start attribute, the cursor at 1,1 and visible.
void console_start(Console* console, ConsoleDevice device);

void console_clear(Console* console);
void console_set_attribute(Console* console, TextAttribute attribute);
void console_goto(Console* console, int column, int row);
void console_write(Console* console, const char* text);
void console_put_char(Console* console, std::uint8_t character);
int console_column(const Console* console);
int console_row(const Console* console);
KeyStroke console_read_key(Console* console);
std::uint8_t console_read_char(Console* console);
void console_hide_cursor(Console* console);

// Shows the screen and hands the terminal over for lines written on standard output.
void console_release_for_output(Console* console);

const ConsoleCell& console_cell(const Console* console, int column, int row);

// The last row that shows anything: a glyph, or a background other than the last clear's; 0 when
// none does.
int console_last_row_showing(const ConsoleScreen* screen);
