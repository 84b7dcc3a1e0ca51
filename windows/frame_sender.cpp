// The frame: the screen model compared with what the console shows, the rows that changed one
// after another written as one rectangle.
#include "windows/frame_sender.h"

#include "console/cp437_glyphs.h"
#include "windows/console_modes.h"

namespace {

// Brings the console up to date with the screen model, sending no more than the changes need. Each
// frame first measures the window, then compares the model's cells with the record in
// console->shown and sends each run of changed rows as one rectangle, which also updates that
// record. Bells, cursor and the caller's next line follow. Clearing shown_whole makes the record
// count for nothing, so the next comparison sends every cell the window can hold.
bool same_cell(const ConsoleCell& a, const ConsoleCell& b) {
    return a.character == b.character && a.attribute == b.attribute;
}

// A call on the console that fails means it has gone, as a failed write on a terminal does.
void or_console_lost(BOOL done) {
    if (!done) {
        end_console_lost();
    }
}

// The cells of rows top..bottom, columns first..last (0-based), in one call.
void send_rectangle(WindowsConsole* console, const ConsoleScreen* screen, int top, int bottom, int first, int last) {
    // One static buffer serves every call, so two frames must not run at once; the key wait holds
    // the console lock around a frame. It has room for the whole screen, the largest rectangle
    // sent.
    static CHAR_INFO cells[screen_rows * screen_columns];
    int width = last - first + 1;
    for (int row = top; row <= bottom; ++row) {
        for (int column = first; column <= last; ++column) {
            const ConsoleCell& cell = screen->cells[row][column];
            // Packed by the rectangle's own width, because that is the size write_cells is told.
            // With top 3 and columns 10 to 14, the cell at row 4, column 12 goes to 1 * 5 + 2 = 7.
            CHAR_INFO& out = cells[(row - top) * width + column - first];
            out.Char.UnicodeChar = console_glyph(cell.character);
            out.Attributes = console_attribute(cell.attribute);
            console->shown[row][column] = cell;
        }
    }
    SMALL_RECT region{static_cast<SHORT>(console->origin.X + first), static_cast<SHORT>(console->origin.Y + top),
                      static_cast<SHORT>(console->origin.X + last), static_cast<SHORT>(console->origin.Y + bottom)};
    or_console_lost(console->calls->write_cells(console->output, cells,
                                                COORD{static_cast<SHORT>(width), static_cast<SHORT>(bottom - top + 1)},
                                                COORD{0, 0}, &region));
}

}  // namespace

wchar_t console_glyph(std::uint8_t code) {
    return code == 0 ? L' ' : static_cast<wchar_t>(cp437_glyph(code));
}

void measure_console_window(WindowsConsole* console) {
    CONSOLE_SCREEN_BUFFER_INFO info;
    or_console_lost(console->calls->get_buffer_info(console->output, &info));
    COORD origin{info.srWindow.Left, info.srWindow.Top};
    // The window's edges are inclusive: Left 0 and Right 79 make 80 columns.
    SHORT columns = static_cast<SHORT>(info.srWindow.Right - info.srWindow.Left + 1);
    SHORT rows = static_cast<SHORT>(info.srWindow.Bottom - info.srWindow.Top + 1);
    // Until a frame has been drawn whole, the stored origin and size prove nothing, so shown_whole
    // is tested as well.
    if (console->shown_whole && origin.X == console->origin.X && origin.Y == console->origin.Y &&
        columns == console->columns && rows == console->rows) {
        return;
    }
    console->origin = origin;
    // The window's rows, each to the buffer's right edge, in the caller's colours.
    for (SHORT row = 0; row < rows; ++row) {
        COORD at{origin.X, static_cast<SHORT>(origin.Y + row)};
        or_console_lost(
            console->calls->fill(console->output, console->caller_attribute, static_cast<DWORD>(info.dwSize.X - origin.X), at));
    }
    console->columns = columns;
    console->rows = rows;
    console->shown_whole = false;
}

void send_console_frame(WindowsConsole* console, ConsoleScreen* screen) {
    measure_console_window(console);
    int rows = console->rows < screen_rows ? console->rows : screen_rows;
    int columns = console->columns < screen_columns ? console->columns : screen_columns;
    // Rows with changes one after another go out as one rectangle over all their changed columns.
    int top = -1;
    int first = columns;
    int last = -1;
    // One pass more than there are rows: the last compares no cells, finds no change and so sends
    // a run that reaches the bottom row.
    for (int row = 0; row <= rows; ++row) {
        int row_first = -1;
        int row_last = -1;
        for (int column = 0; row < rows && column < columns; ++column) {
            if (!console->shown_whole || !same_cell(screen->cells[row][column], console->shown[row][column])) {
                row_first = row_first < 0 ? column : row_first;
                row_last = column;
            }
        }
        // The run's columns widen to cover each of its rows. If row 3 changes in columns 5 to 9,
        // row 4 in 2 to 6 and row 5 not at all, rows 3 to 4 go out with columns 2 to 9.
        if (row_first >= 0) {
            top = top < 0 ? row : top;
            first = row_first < first ? row_first : first;
            last = row_last > last ? row_last : last;
            continue;
        }
        if (top >= 0) {
            send_rectangle(console, screen, top, row - 1, first, last);
            top = -1;
            first = columns;
            last = -1;
        }
    }
    console->shown_whole = true;
    screen->changed_rows = 0;
    for (; screen->bells > 0; --screen->bells) {
        or_console_lost(console->calls->write_text(console->output, L"\a", 1));
    }
    // The model's cursor counts from 1, so column 80 is still inside an 80-column window; the
    // buffer position below takes the 1 off again.
    bool inside = screen->column <= columns && screen->row <= rows;
    bool visible = screen->cursor_visible && inside;
    COORD at{static_cast<SHORT>(console->origin.X + screen->column - 1),
             static_cast<SHORT>(console->origin.Y + screen->row - 1)};
    // Moved before it is shown, so that a hidden cursor does not reappear at its old place.
    if (visible && (at.X != console->cursor_at.X || at.Y != console->cursor_at.Y)) {
        or_console_lost(console->calls->set_cursor_position(console->output, at));
        console->cursor_at = at;
    }
    if (visible != console->cursor_visible) {
        CONSOLE_CURSOR_INFO cursor{console->cursor_size, visible ? TRUE : FALSE};
        or_console_lost(console->calls->set_cursor_info(console->output, &cursor));
        console->cursor_visible = visible;
    }
    // The caller's next line goes below what the window shows of the screen.
    int last_row = console_last_row_showing(screen);
    publish_next_line(COORD{console->origin.X, static_cast<SHORT>(console->origin.Y + (last_row < rows ? last_row : rows))});
}
