// The title menu's texts and its one key.
#include "form/title_menu.h"

#include "console/screen_helpers.h"

bool run_title_menu(Console* console) {
    console_clear(console);
    for (const MenuLine& line : menu_lines) {
        print_at(console, line.text, line.column, line.row, line.foreground, form_background);
    }
    std::uint8_t choice = console_read_char(console);
    if (choice == 0) {
        console_read_char(console);  // a key without a character: its scan code is no later stage's key
    }
    return choice == menu_quit_key;
}
