// The title menu's texts and its one key.
#include "form/title_menu.h"

#include "console/screen_helpers.h"

namespace {

struct MenuText {
    const char* text;
    int column;
    int row;
    int foreground;
};

constexpr int yellow = 14;
constexpr int light_green = 10;
constexpr int black = 0;

constexpr MenuText menu_texts[] = {
    {"Orvane Application Generator v1.1", 25, 1, yellow},
    {"1. Fill Out Application", 5, 5, light_green},
    {"2. Quit to DOS", 5, 6, light_green},
    {"Choose:", 1, 8, light_green},
};

}  // namespace

bool run_title_menu(Console* console) {
    console_clear(console);
    for (const MenuText& line : menu_texts) {
        print_at(console, line.text, static_cast<std::int16_t>(line.column), static_cast<std::int16_t>(line.row),
                 static_cast<std::int16_t>(line.foreground), black);
    }
    std::uint8_t choice = console_read_char(console);
    if (choice == 0) {
        console_read_char(console);  // a key without a character: its scan code is no later stage's key
    }
    return choice == '2';
}
