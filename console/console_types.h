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

// The PC's sixteen colours, a text attribute's foreground; the first eight its background too.
enum PcColour : std::int16_t {
    pc_black, pc_blue, pc_green, pc_cyan, pc_red, pc_magenta, pc_brown, pc_light_grey,
    pc_dark_grey, pc_light_blue, pc_light_green, pc_light_cyan, pc_light_red, pc_light_magenta, pc_yellow, pc_white,
};

// The attribute of a foreground on a background: the foreground in the low four bits, the
// background above it. Neither is masked: the attribute is whatever the two make as 8 bits.
constexpr TextAttribute text_attribute(std::int16_t foreground, std::int16_t background) {
    return static_cast<TextAttribute>(foreground | (background << 4));
}
constexpr std::int16_t attribute_foreground(TextAttribute attribute) { return static_cast<std::int16_t>(attribute & 0x0F); }
constexpr std::int16_t attribute_background(TextAttribute attribute) {
    return static_cast<std::int16_t>((attribute >> 4) & 0x07);
}

// The character codes that the console and the editors act on rather than show: the bell,
// Backspace, a line feed and Enter. Their one home; the key decoder, too, keeps a pasted glyph of
// one of them from acting.
constexpr std::uint8_t code_bell = 7;
constexpr std::uint8_t code_backspace = 8;
constexpr std::uint8_t code_line_feed = 10;
constexpr std::uint8_t code_enter = 13;
constexpr std::uint8_t acting_codes[] = {code_bell, code_backspace, code_line_feed, code_enter};
