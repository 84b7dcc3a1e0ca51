// The text field editor over the console services.
#include "fields/text_field.h"

#include "console/pc_keys.h"

namespace {

constexpr std::uint8_t scan_left = pc_keystroke(PcKey::left).scan;
constexpr std::uint8_t scan_right = pc_keystroke(PcKey::right).scan;

// The editor's state: the caller's buffer, the insertion index, and how far the buffer holds
// something typed or passed over.
struct TextFieldState {
    char* buffer;
    std::int16_t first_column;  // the field's first cell on the screen; its last is first + width - 1
    std::int16_t width;
    std::int16_t index;
    std::int16_t defined;
};

void finish(TextFieldState* field) {
    field->buffer[field->index] = '\0';
    for (std::int16_t position = 0; position < field->index; ++position) {
        if (field->buffer[position] == ' ') {
            field->buffer[position] = '_';
        }
    }
}

void move_right(Console* console, TextFieldState* field) {
    // Bounded by the cursor column, as on the screen; the index, which a bell or line feed
    // leaves ahead of the cursor, may still not pass the field's width.
    if (console_column(console) >= field->first_column + field->width - 1 || field->index >= field->width) {
        return;
    }
    if (field->index == field->defined) {
        field->buffer[field->index] = ' ';  // passed over untyped: the blank the screen shows
        ++field->defined;
    }
    console_goto(console, console_column(console) + 1, console_row(console));
    ++field->index;
}

void move_left(Console* console, TextFieldState* field) {
    if (console_column(console) <= field->first_column) {
        return;
    }
    console_goto(console, console_column(console) - 1, console_row(console));
    if (field->index > 0) {
        --field->index;
    }
}

void rub_out(Console* console, TextFieldState* field) {
    if (console_column(console) <= field->first_column) {
        return;
    }
    console_write(console, "\b \b");
    if (field->index > 0) {
        --field->index;
    }
}

void type(Console* console, TextFieldState* field, std::uint8_t character) {
    if (field->index >= field->width) {
        return;
    }
    field->buffer[field->index] = static_cast<char>(character);
    console_put_char(console, character);
    ++field->index;
    if (field->index > field->defined) {
        field->defined = field->index;
    }
}

}  // namespace

void edit_text_field(Console* console, char* buffer, std::int16_t width, std::int16_t column, std::int16_t row) {
    TextFieldState field{buffer, column, width < 0 ? std::int16_t{0} : width, 0, 0};
    console_goto(console, column, row);
    for (;;) {
        KeyStroke key = console_read_key(console);
        if (key.character == code_enter) {
            finish(&field);
            return;
        }
        if (key.character == code_backspace) {
            rub_out(console, &field);
        } else if (key.character != 0) {
            type(console, &field, key.character);
        } else if (key.scan == scan_left) {
            move_left(console, &field);
        } else if (key.scan == scan_right) {
            move_right(console, &field);
        }
    }
}
