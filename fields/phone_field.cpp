// The phone number editor over the console services.
#include "fields/phone_field.h"

namespace {

constexpr std::int16_t prefix_length = sizeof phone_prefix - 1;
// Where the editor puts a dash by itself: after the area code and after the exchange.
constexpr std::int16_t first_dash = 5;
constexpr std::int16_t second_dash = 9;

}  // namespace

void edit_phone_field(Console* console, char* buffer, std::int16_t column, std::int16_t row) {
    for (int at = 0; at < prefix_length; ++at) {
        buffer[at] = phone_prefix[at];
    }
    std::int16_t index = prefix_length;
    console_goto(console, column, row);
    console_write(console, phone_prefix);
    for (;;) {
        KeyStroke key = console_read_key(console);
        if (key.character == 0) {
            continue;
        }
        if (key.character == code_enter) {
            buffer[index] = '\0';
            return;
        }
        if (key.character == code_backspace) {
            if (index <= prefix_length) {
                continue;
            }
            console_write(console, "\b \b");
            // A dash goes with the character before it, unless that character is the prefix's own dash.
            if (buffer[index - 1] == '-' && index - 1 > prefix_length) {
                console_write(console, "\b \b");
                --index;
            }
            --index;
            continue;
        }
        if (index >= phone_field_capacity) {
            continue;
        }
        buffer[index] = static_cast<char>(key.character);
        console_put_char(console, key.character);
        ++index;
        if (index == first_dash || index == second_dash) {
            buffer[index] = '-';
            console_put_char(console, '-');
            ++index;
        }
    }
}
