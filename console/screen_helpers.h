// The two screen helpers: coloured text at a position, and the input bar in its own colours.
#pragma once

#include <cstdint>

#include "console/console.h"

// Writes text from column, row in foreground on background; the attribute stays set.
void print_at(Console* console, const char* text, std::int16_t column, std::int16_t row,
              std::int16_t foreground, std::int16_t background);

// Draws width blanks in field_bar_attribute from column 1 of the row below the cursor.
void draw_field_bar(Console* console, std::int16_t width);

// The input bars' colours, which the editors echo in too: the one line to change them.
constexpr TextAttribute field_bar_attribute = text_attribute(pc_white, pc_blue);
