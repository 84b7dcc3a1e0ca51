// Key records into keystrokes through the one PC key table: the grey and function keys by their
// virtual-key code, the rest by the character the record carries.
#include "windows/key_decoder.h"

#include "console/cp437_glyphs.h"
#include "console/pc_keys.h"

namespace {

struct VirtualKey {
    WORD virtual_key;
    PcKey key;
};

// Without the enhanced-key flag (which wine never sets) the grey keys and the keypad's with
// NumLock off are one key each; the PC gives them one keystroke each too.
constexpr VirtualKey pc_virtual_keys[] = {
    {VK_UP, PcKey::up}, {VK_DOWN, PcKey::down}, {VK_RIGHT, PcKey::right}, {VK_LEFT, PcKey::left},
    {VK_HOME, PcKey::home}, {VK_END, PcKey::end}, {VK_INSERT, PcKey::insert}, {VK_DELETE, PcKey::delete_key},
    {VK_PRIOR, PcKey::page_up}, {VK_NEXT, PcKey::page_down},
    {VK_F1, PcKey::f1}, {VK_F2, PcKey::f2}, {VK_F3, PcKey::f3}, {VK_F4, PcKey::f4}, {VK_F5, PcKey::f5},
    {VK_F6, PcKey::f6}, {VK_F7, PcKey::f7}, {VK_F8, PcKey::f8}, {VK_F9, PcKey::f9}, {VK_F10, PcKey::f10},
    {VK_F11, PcKey::f11}, {VK_F12, PcKey::f12},
    {VK_NUMPAD0, PcKey::keypad_0}, {VK_NUMPAD1, PcKey::keypad_1}, {VK_NUMPAD2, PcKey::keypad_2},
    {VK_NUMPAD3, PcKey::keypad_3}, {VK_NUMPAD4, PcKey::keypad_4}, {VK_NUMPAD5, PcKey::keypad_5},
    {VK_NUMPAD6, PcKey::keypad_6}, {VK_NUMPAD7, PcKey::keypad_7}, {VK_NUMPAD8, PcKey::keypad_8},
    {VK_NUMPAD9, PcKey::keypad_9}, {VK_DECIMAL, PcKey::keypad_point}, {VK_ADD, PcKey::keypad_plus},
    {VK_SUBTRACT, PcKey::keypad_minus}, {VK_MULTIPLY, PcKey::keypad_star}, {VK_DIVIDE, PcKey::keypad_slash},
    {VK_CLEAR, PcKey::keypad_center},
};

// The keys whose keystrokes differ under Ctrl and Alt from what their character would give.
struct EditingKey {
    WORD virtual_key;
    KeyStroke strokes[4];  // normal, shift, ctrl, alt
};

constexpr EditingKey editing_keys[] = {
    {VK_ESCAPE, {{0x1B, 0x01}, {0x1B, 0x01}, {0x1B, 0x01}, {0x00, 0x01}}},
    {VK_BACK,
     {{code_backspace, scan_backspace},
      {code_backspace, scan_backspace},
      {0x7F, scan_backspace},
      {0x00, scan_backspace}}},
    {VK_RETURN, {{code_enter, scan_enter}, {code_enter, scan_enter}, {code_line_feed, scan_enter}, {0x00, scan_enter}}},
    {VK_TAB,
     {{0x09, 0x0F},
      pc_keystroke(PcKey::back_tab, KeyShift::shift),
      pc_keystroke(PcKey::back_tab, KeyShift::ctrl),
      {0x00, 0x0F}}},
};

// Ctrl with a key that types a control byte on a PC, whatever character its record carries (none,
// or the byte, which for Ctrl-[ is Escape's): the byte, with the key's own scan code (US layout).
struct ControlKey {
    WORD virtual_key;
    char key_character;  // what the key types alone
    std::uint8_t byte;
};

constexpr ControlKey control_keys[] = {
    {'2', '2', 0x00},           {'6', '6', 0x1E},           {VK_OEM_MINUS, '-', 0x1F},
    {VK_OEM_4, '[', 0x1B},      {VK_OEM_5, '\\', 0x1C},     {VK_OEM_6, ']', 0x1D},
};

constexpr WORD modifier_keys[] = {VK_SHIFT, VK_CONTROL, VK_MENU, VK_CAPITAL, VK_NUMLOCK, VK_SCROLL,
                                  VK_LWIN, VK_RWIN, VK_APPS, VK_LSHIFT, VK_RSHIFT, VK_LCONTROL,
                                  VK_RCONTROL, VK_LMENU, VK_RMENU};

constexpr DWORD alt_pressed = LEFT_ALT_PRESSED | RIGHT_ALT_PRESSED;
constexpr DWORD ctrl_pressed = LEFT_CTRL_PRESSED | RIGHT_CTRL_PRESSED;

// The BIOS looks at Alt, then Ctrl, then Shift.
KeyShift shift_of(DWORD state) {
    if ((state & alt_pressed) != 0) {
        return KeyShift::alt;
    }
    if ((state & ctrl_pressed) != 0) {
        return KeyShift::ctrl;
    }
    return (state & SHIFT_PRESSED) != 0 ? KeyShift::shift : KeyShift::normal;
}

// A character as typed: ASCII with its key's scan code, the rest by its glyph in code page 437
// with none, as the PC's keypad entry gives it; a glyph of an acting code never acts.
bool character_keystroke(wchar_t character, KeyStroke* key) {
    if (character > 0 && character < 0x80) {
        *key = byte_keystroke(static_cast<std::uint8_t>(character));
        return true;
    }
    unsigned char code;
    if (character < 0x80 || !cp437_code_for_glyph(static_cast<char32_t>(character), &code)) {
        return false;  // a surrogate half, too: a character past the first plane is past code page 437
    }
    for (std::uint8_t acting : acting_codes) {
        if (code == acting) {
            return false;
        }
    }
    *key = KeyStroke{code, 0};
    return true;
}

bool is_modifier(WORD virtual_key) {
    for (WORD modifier : modifier_keys) {
        if (modifier == virtual_key) {
            return true;
        }
    }
    return false;
}

}  // namespace

bool keystroke_of_record(const KEY_EVENT_RECORD& record, KeyStroke* key) {
    wchar_t character = record.uChar.UnicodeChar;
    if (!record.bKeyDown) {
        return record.wVirtualKeyCode == VK_MENU && character != 0 && character_keystroke(character, key);
    }
    if (is_modifier(record.wVirtualKeyCode)) {
        return false;
    }
    KeyShift shift = shift_of(record.dwControlKeyState);
    bool alt_graph = (record.dwControlKeyState & alt_pressed) != 0 &&
                     (record.dwControlKeyState & ctrl_pressed) != 0 && character >= 0x20;
    for (const VirtualKey& pc : pc_virtual_keys) {
        if (pc.virtual_key == record.wVirtualKeyCode) {
            KeyStroke stroke = pc_keystroke(pc.key, shift);
            if (stroke.character >= '0' && stroke.character <= '9' && shift == KeyShift::alt) {
                return false;  // Alt with keypad digits types a code, given when Alt is released
            }
            *key = stroke;
            return true;
        }
    }
    for (const EditingKey& editing : editing_keys) {
        if (editing.virtual_key == record.wVirtualKeyCode) {
            *key = editing.strokes[static_cast<int>(shift)];
            return true;
        }
    }
    if (alt_graph) {
        return character_keystroke(character, key);
    }
    if (shift == KeyShift::alt) {
        // The key's own character, which the record carries (or, for a letter or digit, its code).
        WORD virtual_key = record.wVirtualKeyCode;
        std::uint8_t typed = character > 0 && character < 0x80 ? static_cast<std::uint8_t>(character)
                             : (virtual_key >= 'A' && virtual_key <= 'Z') || (virtual_key >= '0' && virtual_key <= '9')
                                 ? static_cast<std::uint8_t>(virtual_key)
                                 : 0;
        return typed != 0 && alt_keystroke(typed, key);
    }
    if (shift == KeyShift::ctrl && record.wVirtualKeyCode >= 'A' && record.wVirtualKeyCode <= 'Z') {
        // The letter's own scan code: Ctrl-H, Ctrl-I and Ctrl-M are not Backspace, Tab and Enter,
        // as a terminal's bytes must leave them.
        std::uint8_t letter = static_cast<std::uint8_t>(record.wVirtualKeyCode);
        *key = KeyStroke{static_cast<std::uint8_t>(letter - 'A' + 1), byte_keystroke(letter).scan};
        return true;
    }
    if (shift == KeyShift::ctrl) {
        for (const ControlKey& control : control_keys) {
            if (control.virtual_key == record.wVirtualKeyCode) {
                *key = KeyStroke{control.byte, byte_keystroke(static_cast<std::uint8_t>(control.key_character)).scan};
                return true;
            }
        }
        if (character == 0) {
            return false;
        }
    }
    return character_keystroke(character, key);
}
