// The title menu: the program's name, the two choices and one key.
#pragma once

#include <cstdint>
#include <iterator>

#include "console/console.h"
#include "form/form_colours.h"
#include "form/form_layout.h"

struct MenuLine {
    const char* text;
    std::int16_t column;
    std::int16_t row;
    std::int16_t foreground;  // on form_background
};

// The program's name, the two choices, and the prompt the cursor waits after, in the order drawn.
inline constexpr MenuLine menu_lines[] = {
    {"Orvane Application Generator v1.1", 25, 1, title_colour},
    {"1. Fill Out Application", 5, 5, menu_colour},
    {"2. Quit to DOS", 5, 6, menu_colour},
    {"Choose:", 1, 8, menu_colour},
};
inline constexpr const MenuLine& menu_title = menu_lines[0];
inline constexpr const MenuLine& menu_prompt = menu_lines[std::size(menu_lines) - 1];

constexpr bool menu_lines_within_the_form() {
    for (const MenuLine& line : menu_lines) {
        if (line.row < 1 || line.row > form_rows) {
            return false;
        }
    }
    return true;
}
static_assert(menu_lines_within_the_form(), "title menu: every line must stand within form_rows");

// The key that quits at the menu, as its second line says; any other goes on.
constexpr char menu_quit_key = '2';

// True when the user chose to quit (menu_quit_key).
bool run_title_menu(Console* console);
