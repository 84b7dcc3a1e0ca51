// The console services over the screen model; keys and presentation go through the device.
#include "console/console.h"

namespace {

// Keeps a screen in memory and changes only that: writing puts cells in the model, moves the
// cursor and sets bits in changed_rows, and nothing goes to the device yet. The device gets the
// screen when a key is read or the terminal is released for output, so writes between two keys
// reach it together. Positions are 1-based outside and turned into array indexes here.
// console_start must come first, as it sets the attribute, cursor and device the others rely on.
constexpr std::uint8_t blank = ' ';
// The codes whose PC glyph is empty: NUL, the blank and the no-break space.
constexpr std::uint8_t empty_glyphs[] = {0x00, blank, 0xFF};
// Bits 4 to 6; the blink bit is left out, so a blank that differs only in blink does not count as
// showing something.
constexpr int background_bits = 0x70;

// A blank still shows when its background differs from the cleared one: attribute 0x1F against
// 0x07 compares 0x10 with 0x00 and gives true.
bool shows_something(const ConsoleCell& cell, TextAttribute cleared) {
    return !console_cell_is_blank(cell) || (cell.attribute & background_bits) != (cleared & background_bits);
}

void fill_row(ConsoleScreen* screen, int row, TextAttribute attribute) {
    for (ConsoleCell& cell : screen->cells[row - 1]) {
        cell = ConsoleCell{blank, attribute};
    }
    // Row 1 is bit 0 and row 25 is bit 24. Bits are added, not assigned, so rows changed earlier
    // stay marked.
    screen->changed_rows |= 1u << (row - 1);
}

// The top row is lost. The new bottom row takes the current attribute, not that of the last clear,
// so a scroll after a colour change brings in that background.
void scroll_up(ConsoleScreen* screen) {
    for (int row = 1; row < screen_rows; ++row) {
        for (int column = 0; column < screen_columns; ++column) {
            screen->cells[row - 1][column] = screen->cells[row][column];
        }
    }
    screen->changed_rows = all_rows_changed;
    fill_row(screen, screen_rows, screen->attribute);
}

// Keeps the column; going to the start of the next line takes Enter as well.
void line_feed(ConsoleScreen* screen) {
    if (screen->row == screen_rows) {
        scroll_up(screen);
    } else {
        ++screen->row;
    }
}

}  // namespace

bool console_cell_is_blank(const ConsoleCell& cell) {
    for (std::uint8_t empty : empty_glyphs) {
        if (cell.character == empty) {
            return true;
        }
    }
    return false;
}

void console_start(Console* console, ConsoleDevice device) {
    console->screen.attribute = start_attribute;
    console->screen.cleared_attribute = start_attribute;
    for (int row = 1; row <= screen_rows; ++row) {
        fill_row(&console->screen, row, start_attribute);
    }
    console->screen.column = 1;
    console->screen.row = 1;
    console->screen.cursor_visible = true;
    console->screen.bells = 0;
    // Assigned rather than added to, so whatever the field held before the start is gone and the
    // whole screen counts as unsent.
    console->screen.changed_rows = all_rows_changed;
    console->device = device;
    console->scan_pending = false;
    console->pending_scan = 0;
}

void console_clear(Console* console) {
    // Remembered so that console_last_row_showing can tell this background from one drawn later.
    console->screen.cleared_attribute = console->screen.attribute;
    for (int row = 1; row <= screen_rows; ++row) {
        fill_row(&console->screen, row, console->screen.attribute);
    }
    console->screen.column = 1;
    console->screen.row = 1;
}

void console_set_attribute(Console* console, TextAttribute attribute) {
    console->screen.attribute = attribute;
}

void console_goto(Console* console, int column, int row) {
    // A position off the screen is ignored as a whole: column 81 in row 5 moves neither. This
    // keeps the cursor valid for console_put_char, which indexes cells without a check.
    if (column < 1 || column > screen_columns || row < 1 || row > screen_rows) {
        return;
    }
    console->screen.column = column;
    console->screen.row = row;
}

void console_write(Console* console, const char* text) {
    for (; *text != '\0'; ++text) {
        // The cast keeps codes above 127 positive where char is signed.
        console_put_char(console, static_cast<std::uint8_t>(*text));
    }
}

void console_put_char(Console* console, std::uint8_t character) {
    ConsoleScreen* screen = &console->screen;
    switch (character) {
    case code_bell:
        ++screen->bells;
        return;
    case code_backspace:
        // Moves without erasing, and stops at column 1 rather than going up a row; callers rub out
        // with "\b \b".
        if (screen->column > 1) {
            --screen->column;
        }
        return;
    case code_line_feed:
        line_feed(screen);
        return;
    case code_enter:
        screen->column = 1;
        return;
    default:
        screen->cells[screen->row - 1][screen->column - 1] = ConsoleCell{character, screen->attribute};
        screen->changed_rows |= 1u << (screen->row - 1);
        // The wrap comes at once, not with the next character, so writing in column 80 of row 25
        // scrolls the screen.
        if (screen->column == screen_columns) {
            screen->column = 1;
            line_feed(screen);
        } else {
            ++screen->column;
        }
        return;
    }
}

int console_column(const Console* console) {
    return console->screen.column;
}

int console_row(const Console* console) {
    return console->screen.row;
}

KeyStroke console_read_key(Console* console) {
    return console->device.read_key(console->device.context, &console->screen);
}

// A key without a character takes two calls: F1 gives 0 first and 0x3B on the next. The second
// call reads no key from the device.
std::uint8_t console_read_char(Console* console) {
    if (console->scan_pending) {
        console->scan_pending = false;
        return console->pending_scan;
    }
    KeyStroke key = console_read_key(console);
    if (key.character == 0) {
        console->scan_pending = true;
        console->pending_scan = key.scan;
    }
    return key.character;
}

void console_hide_cursor(Console* console) {
    console->screen.cursor_visible = false;
}

void console_release_for_output(Console* console) {
    console->device.release_for_output(console->device.context, &console->screen);
}

// Column and row are not checked and must be on the screen. The reference is into the live model,
// so later writes show through it.
const ConsoleCell& console_cell(const Console* console, int column, int row) {
    return console->screen.cells[row - 1][column - 1];
}

int console_last_row_showing(const ConsoleScreen* screen) {
    for (int row = screen_rows; row >= 1; --row) {
        for (const ConsoleCell& cell : screen->cells[row - 1]) {
            if (shows_something(cell, screen->cleared_attribute)) {
                return row;
            }
        }
    }
    return 0;
}
