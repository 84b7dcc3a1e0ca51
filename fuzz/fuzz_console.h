// A console for the fuzz targets: keys taken two bytes at a time from the input, then Enter and Q.
#pragma once

#include <cstddef>
#include <cstdint>

#include "console/console.h"

struct FuzzKeys {
    const std::uint8_t* data;
    std::size_t size;
    std::size_t position;
    int reads_past_end;
};

void fuzz_console_start(Console* console, FuzzKeys* keys);

// The cursor stands on the screen and the field is terminated within its capacity.
void require_console_sound(const Console* console);
void require_terminated_within(const char* buffer, int capacity);
