// The PC keyboard's keys that a terminal sends as sequences, and the keystroke each gives under
// Shift, Ctrl and Alt, after the PC BIOS keystroke words (US layout): the one table of these scan
// codes, for the key decoder, the editors and the tests alike.
#pragma once

#include <cstddef>
#include <cstdint>

#include "console/console_types.h"

enum class PcKey : std::uint8_t {
    up, down, right, left, home, end, insert, delete_key, page_up, page_down,
    f1, f2, f3, f4, f5, f6, f7, f8, f9, f10, f11, f12,
    back_tab, keypad_enter,
    keypad_0, keypad_1, keypad_2, keypad_3, keypad_4, keypad_5, keypad_6, keypad_7, keypad_8,
    keypad_9, keypad_point, keypad_plus, keypad_minus, keypad_star, keypad_slash, keypad_equals,
    keypad_center,  // keypad 5 with NumLock off
    count,
};

// Which of a key's keystrokes a modifier combination selects (the BIOS tests Alt, then Ctrl, then Shift).
enum class KeyShift : std::uint8_t { normal, shift, ctrl, alt };

struct PcKeyStrokes {
    PcKey key;
    std::uint8_t character;   // the character of a keypad key, which its every form gives; else 0
    std::uint8_t scans[4];    // normal, shift, ctrl, alt; shifted grey keys give the plain one
};

constexpr PcKeyStrokes pc_keys[] = {
    {PcKey::up, 0, {0x48, 0x48, 0x8D, 0x98}},
    {PcKey::down, 0, {0x50, 0x50, 0x91, 0xA0}},
    {PcKey::right, 0, {0x4D, 0x4D, 0x74, 0x9D}},
    {PcKey::left, 0, {0x4B, 0x4B, 0x73, 0x9B}},
    {PcKey::home, 0, {0x47, 0x47, 0x77, 0x97}},
    {PcKey::end, 0, {0x4F, 0x4F, 0x75, 0x9F}},
    {PcKey::insert, 0, {0x52, 0x52, 0x92, 0xA2}},
    {PcKey::delete_key, 0, {0x53, 0x53, 0x93, 0xA3}},
    {PcKey::page_up, 0, {0x49, 0x49, 0x84, 0x99}},
    {PcKey::page_down, 0, {0x51, 0x51, 0x76, 0xA1}},
    {PcKey::f1, 0, {0x3B, 0x54, 0x5E, 0x68}},
    {PcKey::f2, 0, {0x3C, 0x55, 0x5F, 0x69}},
    {PcKey::f3, 0, {0x3D, 0x56, 0x60, 0x6A}},
    {PcKey::f4, 0, {0x3E, 0x57, 0x61, 0x6B}},
    {PcKey::f5, 0, {0x3F, 0x58, 0x62, 0x6C}},
    {PcKey::f6, 0, {0x40, 0x59, 0x63, 0x6D}},
    {PcKey::f7, 0, {0x41, 0x5A, 0x64, 0x6E}},
    {PcKey::f8, 0, {0x42, 0x5B, 0x65, 0x6F}},
    {PcKey::f9, 0, {0x43, 0x5C, 0x66, 0x70}},
    {PcKey::f10, 0, {0x44, 0x5D, 0x67, 0x71}},
    {PcKey::f11, 0, {0x85, 0x87, 0x89, 0x8B}},
    {PcKey::f12, 0, {0x86, 0x88, 0x8A, 0x8C}},
    {PcKey::back_tab, 0, {0x0F, 0x0F, 0x94, 0x0F}},
    {PcKey::keypad_enter, 13, {0x1C, 0x1C, 0x1C, 0x1C}},
    {PcKey::keypad_0, '0', {0x52, 0x52, 0x52, 0x52}},
    {PcKey::keypad_1, '1', {0x4F, 0x4F, 0x4F, 0x4F}},
    {PcKey::keypad_2, '2', {0x50, 0x50, 0x50, 0x50}},
    {PcKey::keypad_3, '3', {0x51, 0x51, 0x51, 0x51}},
    {PcKey::keypad_4, '4', {0x4B, 0x4B, 0x4B, 0x4B}},
    {PcKey::keypad_5, '5', {0x4C, 0x4C, 0x4C, 0x4C}},
    {PcKey::keypad_6, '6', {0x4D, 0x4D, 0x4D, 0x4D}},
    {PcKey::keypad_7, '7', {0x47, 0x47, 0x47, 0x47}},
    {PcKey::keypad_8, '8', {0x48, 0x48, 0x48, 0x48}},
    {PcKey::keypad_9, '9', {0x49, 0x49, 0x49, 0x49}},
    {PcKey::keypad_point, '.', {0x53, 0x53, 0x53, 0x53}},
    {PcKey::keypad_plus, '+', {0x4E, 0x4E, 0x4E, 0x4E}},
    {PcKey::keypad_minus, '-', {0x4A, 0x4A, 0x4A, 0x4A}},
    {PcKey::keypad_star, '*', {0x37, 0x37, 0x37, 0x37}},
    {PcKey::keypad_slash, '/', {0x35, 0x35, 0x35, 0x35}},
    {PcKey::keypad_equals, '=', {0x0D, 0x0D, 0x0D, 0x0D}},
    {PcKey::keypad_center, 0, {0x4C, 0x4C, 0x8F, 0x4C}},
};

constexpr bool pc_keys_follow_their_enum() {
    if (sizeof pc_keys / sizeof pc_keys[0] != static_cast<std::size_t>(PcKey::count)) {
        return false;
    }
    for (std::size_t index = 0; index < sizeof pc_keys / sizeof pc_keys[0]; ++index) {
        if (pc_keys[index].key != static_cast<PcKey>(index)) {
            return false;
        }
    }
    return true;
}
static_assert(pc_keys_follow_their_enum(), "pc_keys must hold one row for each PcKey, in its order");

// The keystroke of a key under a shift state.
constexpr KeyStroke pc_keystroke(PcKey key, KeyShift shift = KeyShift::normal) {
    const PcKeyStrokes& strokes = pc_keys[static_cast<std::size_t>(key)];
    if (strokes.character != 0) {
        return KeyStroke{strokes.character, strokes.scans[0]};
    }
    return KeyStroke{0, strokes.scans[static_cast<std::size_t>(shift)]};
}

// The scan codes of the keys with a character that the editors and the console act on.
constexpr std::uint8_t scan_enter = 0x1C;
constexpr std::uint8_t scan_backspace = 0x0E;

// The PC keystroke of a single byte 0x00-0x7F as a keyboard types it (a terminal sends it so).
KeyStroke byte_keystroke(std::uint8_t byte);

// The PC keystroke of Alt with the key that types this byte; false when the PC has none.
bool alt_keystroke(std::uint8_t byte, KeyStroke* key);
