// The diff renderer: only cells that differ are sent, with the shortest cursor moves and colour changes.
#include "terminal/terminal_view.h"

#include "console/cp437_glyphs.h"
#include "terminal/escape_sequences.h"

namespace {

// PC colour order to ANSI colour order.
constexpr int ansi_colour[8] = {0, 4, 2, 6, 1, 5, 3, 7};

// A run of at least this many changed blanks goes as an erase rather than as blanks.
constexpr int shortest_erase = 4;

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

bool is_blank(const ConsoleCell& cell) {
    return cell.character == ' ' || cell.character == 0;
}

// Erased cells and blanks look alike whatever their foreground and blink.
bool looks_same(const ConsoleCell& shown, const ConsoleCell& wanted) {
    if (is_blank(shown) && is_blank(wanted)) {
        return background_parameter(shown.attribute) == background_parameter(wanted.attribute);
    }
    return shown.character == wanted.character && shown.attribute == wanted.attribute;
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
    enum { position, carriage_return, backspaces, left, right, to_column, line_feed } move = position;
    if (view->cursor_row == row && view->cursor_column > 0) {
        int step = column - view->cursor_column;
        if (column == 1) {
            move = carriage_return;
            best = 1;
        } else if (step < 0 && -step < best && -step <= cursor_step_length(-step)) {
            move = backspaces;
            best = -step;
        } else if (step < 0 && cursor_step_length(-step) < best) {
            move = left;
            best = cursor_step_length(-step);
        } else if (step > 0 && cursor_step_length(step) < best) {
            move = right;
            best = cursor_step_length(step);
        }
        if (cursor_column_length(column) < best) {
            move = to_column;
        }
    } else if (view->cursor_column == column && view->cursor_row > 0 && row == view->cursor_row + 1) {
        move = line_feed;  // never on the last row, so it cannot scroll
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
    }
    view->cursor_column = column;
    view->cursor_row = row;
}

void put_glyph(TerminalView* view, OutputBuffer* out, const ConsoleCell& cell, int column, int row) {
    move_cursor(view, out, column, row);
    set_colours(view, out, cell.attribute, is_blank(cell));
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

// The background that most blank cells have, to erase the whole display to.
TextAttribute common_blank_attribute(const ConsoleScreen* screen, int rows, int columns) {
    int counts[8] = {0, 0, 0, 0, 0, 0, 0, 0};
    TextAttribute example[8] = {0, 0, 0, 0, 0, 0, 0, 0};
    for (int row = 0; row < rows; ++row) {
        for (int column = 0; column < columns; ++column) {
            const ConsoleCell& cell = screen->cells[row][column];
            if (is_blank(cell)) {
                int background = (cell.attribute >> 4) & 7;
                ++counts[background];
                example[background] = cell.attribute;
            }
        }
    }
    int best = 0;
    for (int background = 1; background < 8; ++background) {
        if (counts[background] > counts[best]) {
            best = background;
        }
    }
    return counts[best] > 0 ? example[best] : screen->attribute;
}

// Erases the whole display: worth it when fewer cells stand out from it than have changed.
bool erase_whole_display_first(const TerminalView* view, const ConsoleScreen* screen, TextAttribute erased) {
    if (!view->shown_valid) {
        return true;
    }
    ConsoleCell blank{' ', erased};
    int changed = 0;
    int standing_out = 0;
    for (int row = 0; row < visible_rows(view); ++row) {
        for (int column = 0; column < visible_columns(view); ++column) {
            const ConsoleCell& wanted = screen->cells[row][column];
            changed += looks_same(view->shown[row][column], wanted) ? 0 : 1;
            standing_out += looks_same(blank, wanted) ? 0 : 1;
        }
    }
    return standing_out + 8 < changed;
}

void erase_display(TerminalView* view, OutputBuffer* out, TextAttribute erased) {
    set_colours(view, out, erased, true);
    output_append_text(out, sequence_erase_display);
    for (auto& row : view->shown) {
        for (ConsoleCell& cell : row) {
            cell = ConsoleCell{' ', erased};
        }
    }
    view->shown_valid = true;
}

// One byte that needs no colour change: an ASCII glyph in the colours in force.
bool costs_one_byte(const TerminalView* view, const ConsoleCell& cell) {
    if (view->background != background_parameter(cell.attribute)) {
        return false;
    }
    if (is_blank(cell)) {
        return true;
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

// Sends the changed cells of one row, erasing runs of changed blanks.
void render_row(TerminalView* view, const ConsoleScreen* screen, OutputBuffer* out, int row) {
    int columns = visible_columns(view);
    const ConsoleCell* wanted = screen->cells[row - 1];
    ConsoleCell* shown = view->shown[row - 1];
    for (int column = 1; column <= columns; ++column) {
        const ConsoleCell& cell = wanted[column - 1];
        if (looks_same(shown[column - 1], cell)) {
            continue;
        }
        resend_short_gap(view, screen, out, column, row);
        if (is_blank(cell)) {
            // The run of blanks on this background, and the last changed cell within it.
            int end = column;
            int last_changed = column;
            int changed = 0;
            while (end <= columns && is_blank(wanted[end - 1]) &&
                   background_parameter(wanted[end - 1].attribute) == background_parameter(cell.attribute)) {
                if (!looks_same(shown[end - 1], wanted[end - 1])) {
                    last_changed = end;
                    ++changed;
                }
                ++end;
            }
            if (changed >= shortest_erase) {
                move_cursor(view, out, column, row);
                set_colours(view, out, cell.attribute, true);
                // EL reaches the terminal's last column, so only where that is the screen's too.
                if (end > columns && columns == view->columns) {
                    output_append_text(out, sequence_erase_line);
                    last_changed = columns;
                } else {
                    append_erase_characters(out, last_changed - column + 1);
                }
                for (int erased = column; erased <= last_changed; ++erased) {
                    shown[erased - 1] = ConsoleCell{' ', cell.attribute};
                }
                column = last_changed;
                continue;
            }
        }
        put_glyph(view, out, cell, column, row);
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
    std::uint32_t changed = view->shown_valid ? screen->changed_rows : all_rows_changed;
    // Most frames change a row or two; an erase of the whole display only pays after a clear.
    if (changed == all_rows_changed) {
        TextAttribute erased = common_blank_attribute(screen, rows, columns);
        if (erase_whole_display_first(view, screen, erased)) {
            erase_display(view, out, erased);
        }
    }
    for (int row = 1; row <= rows; ++row) {
        if ((changed & (1u << (row - 1))) != 0) {
            render_row(view, screen, out, row);
        }
    }
    screen->changed_rows = 0;
    int cursor_visible = screen->cursor_visible ? 1 : 0;
    if (view->cursor_visible != cursor_visible) {
        output_append_text(out, cursor_visible == 1 ? sequence_cursor_show : sequence_cursor_hide);
        view->cursor_visible = cursor_visible;
    }
    int cursor_column = screen->column <= columns ? screen->column : columns;
    int cursor_row = screen->row <= rows ? screen->row : rows;
    if (rows > 0 && columns > 0) {
        move_cursor(view, out, cursor_column, cursor_row);
    }
    for (; screen->bells > 0; --screen->bells) {
        output_append_text(out, sequence_bell);
    }
}
