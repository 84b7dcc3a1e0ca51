// The diff renderer: only cells that differ are sent, each as its glyph in its colours, with the
// shortest cursor moves and colour changes.
#include "unix/terminal_view.h"

#include "console/cp437_glyphs.h"
#include "unix/escape_sequences.h"

// A full repaint fits one flush: at every cell a cursor move, a change of colours and a glyph of
// up to three bytes of UTF-8, with room for the erase beyond the screen and the cursor after.
static_assert(output_buffer_capacity >=
                  screen_rows * screen_columns * (cursor_position_longest + rendition_longest + 3) + 64,
              "a full repaint fits one flush");

namespace {

// PC colour order to ANSI colour order.
constexpr int ansi_colour[8] = {0, 4, 2, 6, 1, 5, 3, 7};

// The SGR parameters of the terminal's own colours, in force after SGR 0.
constexpr int default_foreground = 39;
constexpr int default_background = 49;

int foreground_parameter(TextAttribute attribute) {
    int colour = ansi_colour[attribute & 7];
    return (attribute & 8) != 0 ? 90 + colour : 30 + colour;
}

int background_parameter(TextAttribute attribute) {
    return 40 + ansi_colour[(attribute >> 4) & 7];
}

int blink_state(TextAttribute attribute) {
    return (attribute & 0x80) != 0 ? 1 : 0;
}

// Cells of the same glyph look alike; for an empty one (the console's blank) whatever its
// foreground and blink, as only the background shows.
bool looks_same(const ConsoleCell& shown, const ConsoleCell& wanted) {
    if (cp437_glyph(shown.character) != cp437_glyph(wanted.character)) {
        return false;
    }
    if (console_cell_is_blank(wanted)) {
        return background_parameter(shown.attribute) == background_parameter(wanted.attribute);
    }
    return shown.attribute == wanted.attribute;
}

// For a blank only the background shows; when that must change anyway the whole attribute goes
// along, so that text after the blank needs no change of its own.
void set_colours(TerminalView* view, OutputBuffer* out, TextAttribute attribute, bool background_only) {
    int parameters[4];
    int count = 0;
    bool unknown = view->background < 0;
    if (unknown) {
        parameters[count++] = 0;  // also ends any bold, underline or reverse left by others
        view->foreground = -1;
        view->blink = 0;
    }
    if (background_only && (unknown || view->background != background_parameter(attribute))) {
        background_only = false;
    }
    if (!background_only && view->foreground != foreground_parameter(attribute)) {
        view->foreground = parameters[count++] = foreground_parameter(attribute);
    }
    if (view->background != background_parameter(attribute)) {
        view->background = parameters[count++] = background_parameter(attribute);
    }
    if (!background_only && view->blink != blink_state(attribute)) {
        view->blink = blink_state(attribute);
        parameters[count++] = view->blink == 1 ? 5 : 25;
    }
    if (count > 0) {
        append_select_graphic_rendition(out, parameters, count);
    }
}

void move_cursor(TerminalView* view, OutputBuffer* out, int column, int row) {
    if (view->cursor_row == row && view->cursor_column == column) {
        return;
    }
    int best = cursor_position_length(row, column);
    enum { position, carriage_return, backspaces, left, right, to_column, line_feed, new_line } move = position;
    bool column_known = view->cursor_column > 0;
    if (view->cursor_row == row) {
        int step = column - view->cursor_column;
        if (column == 1) {
            move = carriage_return;  // from any column, the last one's unknown state included
            best = 1;
        } else if (column_known && step < 0 && -step < best && -step <= cursor_step_length(-step)) {
            move = backspaces;
            best = -step;
        } else if (column_known && step < 0 && cursor_step_length(-step) < best) {
            move = left;
            best = cursor_step_length(-step);
        } else if (column_known && step > 0 && cursor_step_length(step) < best) {
            move = right;
            best = cursor_step_length(step);
        }
        if (cursor_column_length(column) < best) {
            move = to_column;
        }
    } else if (view->cursor_row > 0 && row == view->cursor_row + 1) {
        // The target row is on the terminal, so the line feed never scrolls it.
        if (column_known && column == view->cursor_column) {
            move = line_feed;
        } else if (column == 1) {
            move = new_line;
        }
    }
    switch (move) {
    case position: append_cursor_position(out, row, column); break;
    case carriage_return: output_append_text(out, sequence_carriage_return); break;
    case backspaces:
        for (int step = column; step < view->cursor_column; ++step) {
            output_append_text(out, sequence_backspace);
        }
        break;
    case left: append_cursor_backward(out, view->cursor_column - column); break;
    case right: append_cursor_forward(out, column - view->cursor_column); break;
    case to_column: append_cursor_column(out, column); break;
    case line_feed: output_append_text(out, sequence_line_feed); break;
    case new_line:
        output_append_text(out, sequence_carriage_return);
        output_append_text(out, sequence_line_feed);
        break;
    }
    view->cursor_column = column;
    view->cursor_row = row;
}

void put_glyph(TerminalView* view, OutputBuffer* out, const ConsoleCell& cell, int column, int row) {
    move_cursor(view, out, column, row);
    set_colours(view, out, cell.attribute, console_cell_is_blank(cell));
    char utf8[4];
    int length = utf8_encode(cp437_glyph(cell.character), utf8);
    output_append(out, utf8, length);
    view->shown[row - 1][column - 1] = cell;
    // With autowrap off the cursor stays in the last column; its exact state there is not relied on.
    view->cursor_column = column == view->columns ? -1 : column + 1;
}

int visible_rows(const TerminalView* view) {
    return view->rows < screen_rows ? view->rows : screen_rows;
}

int visible_columns(const TerminalView* view) {
    return view->columns < screen_columns ? view->columns : screen_columns;
}

// SGR 0, unless the terminal's own colours are in force already.
void use_default_colours(TerminalView* view, OutputBuffer* out) {
    if (view->background == default_background && view->foreground == default_foreground && view->blink == 0) {
        return;
    }
    output_append_text(out, sequence_default_rendition);
    view->foreground = default_foreground;
    view->background = default_background;
    view->blink = 0;
}

// SGR 0 and ED: what lies beyond the screen on a larger terminal is blank in its own colours.
void clear_beyond_screen(TerminalView* view, OutputBuffer* out) {
    use_default_colours(view, out);
    output_append_text(out, sequence_erase_display);
}

// One byte that needs no colour change: an ASCII glyph in the colours in force.
bool costs_one_byte(const TerminalView* view, const ConsoleCell& cell) {
    if (view->background != background_parameter(cell.attribute)) {
        return false;
    }
    if (console_cell_is_blank(cell)) {
        return cp437_glyph(cell.character) == U' ';
    }
    return cell.character > ' ' && cell.character < 0x7F && view->foreground == foreground_parameter(cell.attribute) &&
           view->blink == blink_state(cell.attribute);
}

// Up to a short gap of unchanged cells before column, sending them again is cheaper than a cursor move.
void resend_short_gap(TerminalView* view, const ConsoleScreen* screen, OutputBuffer* out, int column, int row) {
    int from = view->cursor_column;
    if (view->cursor_row != row || from < 1 || from >= column || column - from >= cursor_step_length(column - from)) {
        return;
    }
    for (int gap = from; gap < column; ++gap) {
        if (!costs_one_byte(view, screen->cells[row - 1][gap - 1])) {
            return;
        }
    }
    for (int gap = from; gap < column; ++gap) {
        put_glyph(view, out, screen->cells[row - 1][gap - 1], gap, row);
    }
}

// Sends the cells of one row that differ from what the terminal shows, or all of them. Blanks
// are written as spaces in their colours like any other glyph, since terminals do not agree on
// the colour that an erase fills with.
void render_row(TerminalView* view, const ConsoleScreen* screen, OutputBuffer* out, int row, bool every_cell) {
    int columns = visible_columns(view);
    const ConsoleCell* wanted = screen->cells[row - 1];
    const ConsoleCell* shown = view->shown[row - 1];
    for (int column = 1; column <= columns; ++column) {
        if (!every_cell && looks_same(shown[column - 1], wanted[column - 1])) {
            continue;
        }
        resend_short_gap(view, screen, out, column, row);
        put_glyph(view, out, wanted[column - 1], column, row);
    }
}

}  // namespace

void terminal_view_reset(TerminalView* view, int rows, int columns) {
    view->shown_valid = false;
    view->rows = rows;
    view->columns = columns;
    view->cursor_column = -1;
    view->cursor_row = -1;
    view->foreground = -1;
    view->background = -1;
    view->blink = -1;
    view->cursor_visible = -1;
}

void terminal_view_render(TerminalView* view, ConsoleScreen* screen, OutputBuffer* out) {
    int rows = visible_rows(view);
    int columns = visible_columns(view);
    bool every_cell = !view->shown_valid;
    if (every_cell && (view->rows > screen_rows || view->columns > screen_columns)) {
        clear_beyond_screen(view, out);
    }
    std::uint32_t changed = every_cell ? all_rows_changed : screen->changed_rows;
    // Of a few rows, the cursor's goes last, so that the frame ends where the next key is echoed,
    // in the colours around it; a whole screen goes top to bottom, a new line being the cheapest move.
    int cursor_row = screen->row <= rows ? screen->row : rows;
    int last_row = every_cell ? 0 : cursor_row;
    for (int row = 1; row <= rows; ++row) {
        if (row != last_row && (changed & (1u << (row - 1))) != 0) {
            render_row(view, screen, out, row, every_cell);
        }
    }
    if (last_row > 0 && (changed & (1u << (last_row - 1))) != 0) {
        render_row(view, screen, out, last_row, every_cell);
    }
    view->shown_valid = true;
    screen->changed_rows = 0;
    int cursor_visible = screen->cursor_visible ? 1 : 0;
    if (view->cursor_visible != cursor_visible) {
        output_append_text(out, cursor_visible == 1 ? sequence_cursor_show : sequence_cursor_hide);
        view->cursor_visible = cursor_visible;
    }
    int cursor_column = screen->column <= columns ? screen->column : columns;
    if (rows > 0 && columns > 0) {
        // A blank typed over a blank changes no cell; sent again, it is still the cheapest step.
        resend_short_gap(view, screen, out, cursor_column, cursor_row);
        move_cursor(view, out, cursor_column, cursor_row);
    }
    for (; screen->bells > 0; --screen->bells) {
        output_append_text(out, sequence_bell);
    }
}
