// The keystrokes a PC keyboard gives, and the terminal sequences that stand for each key.
#pragma once

#include <cstdint>

#include "console/console_types.h"

// Keys that a terminal sends as an escape sequence.
enum class NamedKey : std::uint8_t {
    up, down, right, left, home, end, insert, delete_key, page_up, page_down,
    f1, f2, f3, f4, f5, f6, f7, f8, f9, f10, f11, f12,
    back_tab, keypad_enter,
    keypad_0, keypad_1, keypad_2, keypad_3, keypad_4, keypad_5, keypad_6, keypad_7, keypad_8,
    keypad_9, keypad_point, keypad_plus, keypad_minus, keypad_star, keypad_slash, keypad_equals,
};

// Which of a key's PC keystrokes a modifier combination selects (the BIOS tests Alt, then Ctrl, then Shift).
enum class KeyShift : std::uint8_t { normal, shift, ctrl, alt };

// The PC keystroke of a named key under a shift state.
KeyStroke named_keystroke(NamedKey key, KeyShift shift);

// The PC keystroke of a single byte 0x00-0x7F as a terminal sends it.
KeyStroke byte_keystroke(std::uint8_t byte);

// The PC keystroke of Alt with the key that sends this byte; false when the PC has none.
bool alt_keystroke(std::uint8_t byte, KeyStroke* key);

enum class SequenceIntroducer : std::uint8_t { csi, ss3, linux_function };

// One terminal sequence: introducer, the number before the final byte (0: none or 1), the final byte.
struct KeySequence {
    SequenceIntroducer introducer;
    std::uint8_t number;
    char final_byte;
    NamedKey key;
    KeyShift shift;  // the shift the form itself carries (rxvt and Linux-console forms)
};

// The table entry for a sequence; nullptr when no key sends it.
const KeySequence* find_key_sequence(SequenceIntroducer introducer, int number, char final_byte);
