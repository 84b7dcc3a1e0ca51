// The title menu's texts and its one key.
#include "form/title_menu.h"

#include "console/screen_helpers.h"
#include "form/form_colours.h"

namespace {

struct MenuText {
    const char* text;
    int column;
    int row;
    int foreground;
};

constexpr MenuText menu_texts[] = {
    {"Orvane Application Generator v1.1", 25, 1, title_colour},
    {"1. Fill Out Application", 5, 5, menu_colour},
    {"2. Quit to DOS", 5, 6, menu_colour},
    {"Choose:", 1, 8, menu_colour},
};

}  // namespace

bool run_title_menu(Console* console) {
    console_clear(console);
    for (const MenuText& line : menu_texts) {
        print_at(console, line.text, static_cast<std::int16_t>(line.column), static_cast<std::int16_t>(line.row),
                 static_cast<std::int16_t>(line.foreground), form_background);
    }
    std::uint8_t choice = console_read_char(console);
    if (choice == 0) {
        console_read_char(console);  // a key without a character: its scan code is no later stage's key
    }
    return choice == menu_quit_key;
}
