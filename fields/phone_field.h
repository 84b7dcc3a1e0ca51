// The phone number editor: "1-" first, then NNN-NNN-NNNN with the dashes put in while typing.
#pragma once

#include <cstdint>

#include "console/console.h"

constexpr int phone_field_capacity = 14;
// What the editor writes and stores first, by itself.
constexpr char phone_prefix[] = "1-";

// Reads a number into buffer (room for 15 characters), written from column, row.
void edit_phone_field(Console* console, char* buffer, std::int16_t column, std::int16_t row);
