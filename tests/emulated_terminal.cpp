// The libvterm terminal of the tests.
#include "tests/emulated_terminal.h"

#include <vterm.h>

namespace {

// ANSI colour order back to PC colour order.
constexpr int pc_colour_of_ansi[8] = {0, 4, 2, 6, 1, 5, 3, 7};

// Gives -1 for the terminal's default colour, -2 for a colour that is neither default nor indexed,
// and otherwise a PC colour number. The default test comes first because libvterm marks default as
// a flag on top of an RGB or indexed colour.
int pc_colour(const VTermColor& colour, bool foreground) {
    if (foreground ? VTERM_COLOR_IS_DEFAULT_FG(&colour) : VTERM_COLOR_IS_DEFAULT_BG(&colour)) {
        return -1;
    }
    if (!VTERM_COLOR_IS_INDEXED(&colour)) {
        return -2;
    }
    int index = colour.indexed.idx;
    // The low three bits go through the table and the bright bit is kept: ANSI 9, bright red,
    // becomes 4 + 8 = 12.
    return pc_colour_of_ansi[index & 7] + (index & 8);
}

int count_bell(void* user) {
    ++static_cast<EmulatedTerminal*>(user)->bells;
    return 1;
}

// libvterm calls this for a line leaving the top of the screen; its cells are ignored and just the
// count is kept.
int note_scroll(int, const VTermScreenCell*, void* user) {
    ++static_cast<EmulatedTerminal*>(user)->scrolled_lines;
    return 1;
}

int note_property(VTermProp property, VTermValue* value, void* user) {
    if (property == VTERM_PROP_CURSORVISIBLE) {
        static_cast<EmulatedTerminal*>(user)->cursor_visible = value->boolean != 0;
    }
    // Returning 1 accepts the property; on 0 libvterm would refuse the change.
    return 1;
}

// Value-initialised and set by name: libvterm 0.3 added members that 0.1 lacks.
VTermScreenCallbacks make_callbacks() {
    VTermScreenCallbacks made{};
    made.settermprop = note_property;
    made.bell = count_bell;
    made.sb_pushline = note_scroll;
    return made;
}

// libvterm keeps the pointer to this table rather than a copy, so it has to outlive every open
// terminal.
const VTermScreenCallbacks callbacks = make_callbacks();

// Encodes one code point by its size: U+2588 takes the last branch and becomes E2 96 88.
void append_utf8(std::string* text, uint32_t glyph) {
    if (glyph < 0x80) {
        *text += static_cast<char>(glyph);
    } else if (glyph < 0x800) {
        *text += static_cast<char>(0xC0 | (glyph >> 6));
        *text += static_cast<char>(0x80 | (glyph & 0x3F));
    } else {
        *text += static_cast<char>(0xE0 | (glyph >> 12));
        *text += static_cast<char>(0x80 | ((glyph >> 6) & 0x3F));
        *text += static_cast<char>(0x80 | (glyph & 0x3F));
    }
}

// Bytes at the end that begin a UTF-8 character not yet complete.
size_t incomplete_tail(const std::string& bytes) {
    size_t length = bytes.size();
    // Steps back over continuation bytes to the lead byte, three at most, since a four-byte
    // character lacks at least one byte when cut. For a text ending in E2 96, the lead is found at
    // back 2 and announces 3 bytes, so 2 are held; with 88 after them the result is 0.
    for (size_t back = 1; back <= 3 && back <= length; ++back) {
        unsigned char byte = static_cast<unsigned char>(bytes[length - back]);
        if ((byte & 0xC0) == 0x80) {
            continue;
        }
        size_t size = byte >= 0xF0 ? 4 : byte >= 0xE0 ? 3 : byte >= 0xC0 ? 2 : 1;
        return size > back ? back : 0;
    }
    return 0;
}

}  // namespace

// The terminal's address is handed to the callbacks, so the object must stay where it is until
// closed. An earlier vterm is overwritten here without being freed, so close before opening again.
void emulated_terminal_open(EmulatedTerminal* terminal, int rows, int columns) {
    terminal->vterm = vterm_new(rows, columns);
    terminal->rows = rows;
    terminal->columns = columns;
    terminal->bells = 0;
    terminal->scrolled_lines = 0;
    terminal->cursor_visible = true;
    terminal->pending_utf8.clear();
    vterm_set_utf8(terminal->vterm, 1);
    terminal->screen = vterm_obtain_screen(terminal->vterm);
    vterm_screen_set_callbacks(terminal->screen, &callbacks, terminal);
    // The reset itself runs callbacks, which is why the fields they write are set before it.
    vterm_screen_reset(terminal->screen, 1);
}

void emulated_terminal_close(EmulatedTerminal* terminal) {
    // This frees the screen too, so cells can be read only between open and close.
    vterm_free(terminal->vterm);
    terminal->vterm = nullptr;
}

void emulated_terminal_resize(EmulatedTerminal* terminal, int rows, int columns) {
    // May call note_scroll while it runs, so the count is cleared after it; scrolls counted before
    // the resize go as well.
    vterm_set_size(terminal->vterm, rows, columns);
    // A shrinking terminal may push rows off the top itself; only scrolls caused by output count.
    terminal->scrolled_lines = 0;
    terminal->rows = rows;
    terminal->columns = columns;
}

// Output can be cut in the middle of a character: its first bytes wait in pending_utf8 and are put
// before the next piece, so libvterm gets them together. The callbacks run inside the write.
void emulated_terminal_feed(EmulatedTerminal* terminal, const char* bytes, size_t length) {
    std::string whole = terminal->pending_utf8 + std::string(bytes, length);
    size_t tail = incomplete_tail(whole);
    terminal->pending_utf8 = whole.substr(whole.size() - tail);
    vterm_input_write(terminal->vterm, whole.data(), whole.size() - tail);
}

EmulatedCell emulated_cell(const EmulatedTerminal* terminal, int column, int row) {
    VTermScreenCell cell{};
    // Callers count columns and rows from 1, libvterm from 0.
    VTermPos position{row - 1, column - 1};
    vterm_screen_get_cell(terminal->screen, position, &cell);
    EmulatedCell result;
    // A cell never written or erased holds 0; reading it as a space keeps later columns in place.
    uint32_t glyph = cell.chars[0] == 0 ? ' ' : cell.chars[0];
    append_utf8(&result.text, glyph);
    result.foreground = pc_colour(cell.fg, true);
    result.background = pc_colour(cell.bg, false);
    result.blink = cell.attrs.blink != 0;
    result.other_rendition = cell.attrs.bold != 0 || cell.attrs.underline != 0 || cell.attrs.italic != 0 ||
                             cell.attrs.reverse != 0 || cell.attrs.strike != 0;
    return result;
}

std::string emulated_row_text(const EmulatedTerminal* terminal, int row, int first, int last) {
    std::string text;
    // A last column past the right edge is cut to the terminal's width. The result's length is in
    // bytes, which exceeds the columns where glyphs are not ASCII.
    for (int column = first; column <= last && column <= terminal->columns; ++column) {
        text += emulated_cell(terminal, column, row).text;
    }
    return text;
}

int emulated_cursor_column(const EmulatedTerminal* terminal) {
    VTermPos position;
    vterm_state_get_cursorpos(vterm_obtain_state(terminal->vterm), &position);
    return position.col + 1;
}

int emulated_cursor_row(const EmulatedTerminal* terminal) {
    VTermPos position;
    vterm_state_get_cursorpos(vterm_obtain_state(terminal->vterm), &position);
    return position.row + 1;
}

// Looks at the pen, the rendition the next character would get, and not at any cell on the screen.
bool emulated_pen_is_default(const EmulatedTerminal* terminal) {
    const VTermState* state = vterm_obtain_state(terminal->vterm);
    VTermValue foreground;
    VTermValue background;
    VTermValue blink;
    VTermValue bold;
    VTermValue reverse;
    vterm_state_get_penattr(state, VTERM_ATTR_FOREGROUND, &foreground);
    vterm_state_get_penattr(state, VTERM_ATTR_BACKGROUND, &background);
    vterm_state_get_penattr(state, VTERM_ATTR_BLINK, &blink);
    vterm_state_get_penattr(state, VTERM_ATTR_BOLD, &bold);
    vterm_state_get_penattr(state, VTERM_ATTR_REVERSE, &reverse);
    return VTERM_COLOR_IS_DEFAULT_FG(&foreground.color) && VTERM_COLOR_IS_DEFAULT_BG(&background.color) &&
           blink.boolean == 0 && bold.boolean == 0 && reverse.boolean == 0;
}

std::string emulated_screen_text(const EmulatedTerminal* terminal) {
    std::string text;
    for (int row = 1; row <= terminal->rows; ++row) {
        std::string line = emulated_row_text(terminal, row, 1, terminal->columns);
        // On a blank row find_last_not_of gives npos, and npos + 1 wraps to 0, so the whole line
        // is erased.
        line.erase(line.find_last_not_of(' ') + 1);
        text += (row < 10 ? " " : "") + std::to_string(row) + "|" + line + "\n";
    }
    text += "the cursor at column " + std::to_string(emulated_cursor_column(terminal)) + ", row " +
            std::to_string(emulated_cursor_row(terminal)) + (terminal->cursor_visible ? "" : ", hidden");
    return text;
}
