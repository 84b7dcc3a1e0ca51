// The text field editor: a one-line overtype field with Backspace, Left and Right.
#pragma once

#include <cstdint>

#include "console/console.h"

// Reads an answer of up to width characters into buffer (room for width + 1) at column, row.
// On Enter the answer ends at the insertion point, with every blank in it stored as "_".
void edit_text_field(Console* console, char* buffer, std::int16_t width, std::int16_t column, std::int16_t row);
