// The console's basic types: text attributes, keystrokes and the screen's size.
#pragma once

#include <cstdint>

// A PC text attribute: foreground in bits 0-3, background in bits 4-6, blink in bit 7.
using TextAttribute = std::uint8_t;

// One key as a PC keyboard gives it: character code (0 when the key has none) and scan code.
struct KeyStroke {
    std::uint8_t character;
    std::uint8_t scan;
};

constexpr int screen_columns = 80;
constexpr int screen_rows = 25;

// Light grey on black: what a PC shows at power-on.
constexpr TextAttribute start_attribute = 7;
