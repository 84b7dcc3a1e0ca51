// The screen helpers, built only on the console services.
#include "console/screen_helpers.h"

// Both helpers set the attribute before writing, because console_put_char gives each cell the
// current one. If console_goto refuses the position, print_at writes where the cursor already
// stands.
void print_at(Console* console, const char* text, std::int16_t column, std::int16_t row,
              std::int16_t foreground, std::int16_t background) {
    console_set_attribute(console, text_attribute(foreground, background));
    console_goto(console, column, row);
    console_write(console, text);
}

void draw_field_bar(Console* console, std::int16_t width) {
    console_set_attribute(console, field_bar_attribute);
    // On row 25 this scrolls, and the new row is filled in the bar's colours across its full
    // width.
    console_write(console, "\r\n");
    for (std::int16_t blank = 0; blank < width; ++blank) {
        console_put_char(console, ' ');
    }
}
