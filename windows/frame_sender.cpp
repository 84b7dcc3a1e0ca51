// The frame: the screen model compared with what the console shows, row by row.
#include "windows/frame_sender.h"

#include "console/cp437_glyphs.h"
#include "windows/console_modes.h"

namespace {

bool same_cell(const ConsoleCell& a, const ConsoleCell& b) {
    return a.character == b.character && a.attribute == b.attribute;
}

void send_row_span(WindowsConsole* console, const ConsoleScreen* screen, int row, int first, int last) {
    CHAR_INFO cells[screen_columns];
    for (int column = first; column <= last; ++column) {
        const ConsoleCell& cell = screen->cells[row][column];
        cells[column - first].Char.UnicodeChar = console_glyph(cell.character);
        cells[column - first].Attributes = console_attribute(cell.attribute);
        console->shown[row][column] = cell;
    }
    SMALL_RECT region{static_cast<SHORT>(console->origin.X + first), static_cast<SHORT>(console->origin.Y + row),
                      static_cast<SHORT>(console->origin.X + last), static_cast<SHORT>(console->origin.Y + row)};
    console->calls->write_cells(console->output, cells, COORD{static_cast<SHORT>(last - first + 1), 1}, COORD{0, 0},
                                &region);
}

}  // namespace

wchar_t console_glyph(std::uint8_t code) {
    return code == 0 ? L' ' : static_cast<wchar_t>(cp437_glyph(code));
}

void measure_console_window(WindowsConsole* console) {
    CONSOLE_SCREEN_BUFFER_INFO info;
    if (!console->calls->get_buffer_info(console->output, &info)) {
        return;
    }
    COORD origin{info.srWindow.Left, info.srWindow.Top};
    SHORT columns = static_cast<SHORT>(info.srWindow.Right - info.srWindow.Left + 1);
    SHORT rows = static_cast<SHORT>(info.srWindow.Bottom - info.srWindow.Top + 1);
    if (console->shown_whole && origin.X == console->origin.X && origin.Y == console->origin.Y &&
        columns == console->columns && rows == console->rows) {
        return;
    }
    console->origin = origin;
    // The window's rows, each to the buffer's right edge, in the caller's colours.
    for (SHORT row = 0; row < rows; ++row) {
        COORD at{origin.X, static_cast<SHORT>(origin.Y + row)};
        console->calls->fill(console->output, console->caller_attribute, static_cast<DWORD>(info.dwSize.X - origin.X), at);
    }
    console->columns = columns;
    console->rows = rows;
    console->shown_whole = false;
}

void send_console_frame(WindowsConsole* console, ConsoleScreen* screen) {
    measure_console_window(console);
    int rows = console->rows < screen_rows ? console->rows : screen_rows;
    int columns = console->columns < screen_columns ? console->columns : screen_columns;
    for (int row = 0; row < rows; ++row) {
        int first = -1;
        int last = -1;
        for (int column = 0; column < columns; ++column) {
            if (!console->shown_whole || !same_cell(screen->cells[row][column], console->shown[row][column])) {
                first = first < 0 ? column : first;
                last = column;
            }
        }
        if (first >= 0) {
            send_row_span(console, screen, row, first, last);
        }
    }
    console->shown_whole = true;
    screen->changed_rows = 0;
    for (; screen->bells > 0; --screen->bells) {
        console->calls->write_text(console->output, L"\a", 1);
    }
    bool inside = screen->column <= columns && screen->row <= rows;
    bool visible = screen->cursor_visible && inside;
    COORD at{static_cast<SHORT>(console->origin.X + screen->column - 1),
             static_cast<SHORT>(console->origin.Y + screen->row - 1)};
    if (visible && (at.X != console->cursor_at.X || at.Y != console->cursor_at.Y)) {
        console->calls->set_cursor_position(console->output, at);
        console->cursor_at = at;
    }
    if (visible != console->cursor_visible) {
        CONSOLE_CURSOR_INFO cursor{console->cursor_size, visible ? TRUE : FALSE};
        console->calls->set_cursor_info(console->output, &cursor);
        console->cursor_visible = visible;
    }
    // The caller's next line goes below what the window shows of the screen.
    int last = console_last_row_showing(screen);
    publish_next_line(COORD{console->origin.X, static_cast<SHORT>(console->origin.Y + (last < rows ? last : rows))});
}
