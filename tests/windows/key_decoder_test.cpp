// Key records as the PC's keystrokes: every key of the BIOS table under each modifier, the
// characters of the keys that type, and the records that give no key.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/pc_keys.h"
#include "windows/key_decoder.h"

namespace {

// Fields not set here stay zero, the record's own scan code among them, so the scan codes the
// tests expect have to come from the virtual key, the character and the modifier state.
KEY_EVENT_RECORD record_of(WORD virtual_key, wchar_t character, DWORD state, bool down = true) {
    KEY_EVENT_RECORD record{};
    record.bKeyDown = down ? TRUE : FALSE;
    record.wRepeatCount = 1;
    record.wVirtualKeyCode = virtual_key;
    record.uChar.UnicodeChar = character;
    record.dwControlKeyState = state;
    return record;
}

// Gives both halves as numbers, so {0x1B, 0x1A} reads 27/26. Comparing these strings makes a
// failure print the character and the scan code, even where the character is a control code.
std::string shown(KeyStroke key) {
    return std::to_string(key.character) + "/" + std::to_string(key.scan);
}

// Windows' virtual-key code of each key of the BIOS table that has one of its own.
struct WindowsKey {
    WORD virtual_key;
    PcKey key;
    wchar_t character;  // as a record carries it with NumLock on
};

// VK_NUMPAD7 is the one row whose character is a digit, so it alone meets the Alt exception in the
// test below. The other characters, such as the point and the plus, give a key under Alt as well.
constexpr WindowsKey windows_keys[] = {
    {VK_UP, PcKey::up, 0}, {VK_DOWN, PcKey::down, 0}, {VK_RIGHT, PcKey::right, 0}, {VK_LEFT, PcKey::left, 0},
    {VK_HOME, PcKey::home, 0}, {VK_END, PcKey::end, 0}, {VK_INSERT, PcKey::insert, 0},
    {VK_DELETE, PcKey::delete_key, 0}, {VK_PRIOR, PcKey::page_up, 0}, {VK_NEXT, PcKey::page_down, 0},
    {VK_F1, PcKey::f1, 0}, {VK_F2, PcKey::f2, 0}, {VK_F3, PcKey::f3, 0}, {VK_F4, PcKey::f4, 0},
    {VK_F5, PcKey::f5, 0}, {VK_F6, PcKey::f6, 0}, {VK_F7, PcKey::f7, 0}, {VK_F8, PcKey::f8, 0},
    {VK_F9, PcKey::f9, 0}, {VK_F10, PcKey::f10, 0}, {VK_F11, PcKey::f11, 0}, {VK_F12, PcKey::f12, 0},
    {VK_CLEAR, PcKey::keypad_center, 0}, {VK_NUMPAD7, PcKey::keypad_7, L'7'},
    {VK_DECIMAL, PcKey::keypad_point, L'.'}, {VK_ADD, PcKey::keypad_plus, L'+'},
    {VK_MULTIPLY, PcKey::keypad_star, L'*'}, {VK_DIVIDE, PcKey::keypad_slash, L'/'},
};

// Pairs the state bits of a record with the one shift the BIOS table is asked for, which can hold
// only one modifier at a time.
struct Modifier {
    const char* name;
    DWORD state;
    KeyShift shift;
};

// The combined rows fix which modifier wins: Ctrl over Shift, and Alt over Ctrl. NumLock must
// change nothing, so NumLock with Ctrl still counts as Ctrl.
constexpr Modifier modifiers[] = {
    {"none", 0, KeyShift::normal},
    {"Shift", SHIFT_PRESSED, KeyShift::shift},
    {"left Ctrl", LEFT_CTRL_PRESSED, KeyShift::ctrl},
    {"right Ctrl", RIGHT_CTRL_PRESSED, KeyShift::ctrl},
    {"left Alt", LEFT_ALT_PRESSED, KeyShift::alt},
    {"Ctrl and Shift", LEFT_CTRL_PRESSED | SHIFT_PRESSED, KeyShift::ctrl},
    {"Alt and Ctrl", LEFT_ALT_PRESSED | LEFT_CTRL_PRESSED, KeyShift::alt},
    {"NumLock and Ctrl", NUMLOCK_ON | LEFT_CTRL_PRESSED, KeyShift::ctrl},
};

// Runs 28 keys under 8 modifier states, 224 records. All must match pc_keystroke but two: keypad 7
// with left Alt, and with Alt and Ctrl, which must give nothing.
TEST(WindowsKeyRecords, EveryKeyOfThePcTableUnderEachModifier) {
    for (const WindowsKey& windows : windows_keys) {
        for (const Modifier& modifier : modifiers) {
            // The record's character is tested, not its virtual key, so a keypad digit added to
            // the table falls under the exception without a change here.
            bool keypad_digit_with_alt = windows.character >= L'0' && windows.character <= L'9' &&
                                         modifier.shift == KeyShift::alt;
            // Made anew for each record, so a decoder that reports a key without filling it in
            // cannot pass on the last round's value.
            KeyStroke key{};
            bool given = keystroke_of_record(record_of(windows.virtual_key, windows.character, modifier.state), &key);
            if (keypad_digit_with_alt) {
                EXPECT_FALSE(given) << "Alt with a keypad digit types a code, given when Alt is released";
                continue;
            }
            // Stops the whole test at the first key not given, as there would be nothing to
            // compare; a wrong key, checked next, lets the loop go on.
            ASSERT_TRUE(given) << windows.virtual_key << " with " << modifier.name;
            EXPECT_EQ(shown(key), shown(pc_keystroke(windows.key, modifier.shift)))
                << "key " << windows.virtual_key << " with " << modifier.name;
        }
    }
}

struct RecordCase {
    const char* name;
    // 0 in the rows that carry a character without a key; the decoder then has only the character
    // to go by.
    WORD virtual_key;
    // One UTF-16 unit, turned into its code page 437 code: U+00C7 gives 128, U+2554 gives 201 and
    // U+263A gives 1. U+266A would give 13, the code of Enter, and is refused so that a glyph
    // cannot act as a key. 0xD83D is half of a pair and has no code alone.
    wchar_t character;
    // AltGr arrives as left Ctrl with right Alt. Those rows expect the typed character, @ for Q,
    // and not the Ctrl or Alt form of the key.
    DWORD state;
    // A release gives a key in one case only: Alt let go with a character in the record, as after
    // a code typed on the keypad, where U+00E9 gives 130. The same release with character 0 gives
    // nothing, nor does letting go of the letter A.
    bool down;
    bool gives;
    // Character first, then scan code. The scan code is what tells Ctrl-M from Enter, as both have
    // character 13 but Ctrl-M carries the scan code of the M key. Characters past ASCII and glyphs
    // are expected with scan code 0. Left empty, and not compared, where no key is given.
    KeyStroke expected;
};

// Takes the expected value from alt_keystroke, so these rows check that the decoder agrees with
// that table, not the table itself. A letter without an Alt form fails the running test here
// instead of leaving an empty key to compare with.
KeyStroke alt_of(char letter) {
    KeyStroke key{};
    EXPECT_TRUE(alt_keystroke(static_cast<std::uint8_t>(letter), &key));
    return key;
}

const std::vector<RecordCase>& record_cases() {
    // Built at the first call, which happens inside the test, so that a failed check in alt_of is
    // counted against that test. Several Ctrl rows come twice, with the character and with 0,
    // because the decoder must work the code out from the key when the record has none: A, the
    // first letter, gives 1 either way.
    static const std::vector<RecordCase> cases = {
        {"a letter", 'A', L'a', 0, true, true, byte_keystroke('a')},
        {"a capital with Shift", 'A', L'A', SHIFT_PRESSED, true, true, byte_keystroke('A')},
        {"a capital with CapsLock", 'A', L'A', CAPSLOCK_ON, true, true, byte_keystroke('A')},
        {"a digit", '7', L'7', 0, true, true, byte_keystroke('7')},
        {"Ctrl-A", 'A', 1, LEFT_CTRL_PRESSED, true, true, byte_keystroke(1)},
        {"Ctrl-C, processed input off", 'C', 3, LEFT_CTRL_PRESSED, true, true, byte_keystroke(3)},
        {"Ctrl-A with no character", 'A', 0, RIGHT_CTRL_PRESSED, true, true, byte_keystroke(1)},
        {"Ctrl-H, which is no Backspace", 'H', 8, LEFT_CTRL_PRESSED, true, true, {8, byte_keystroke('h').scan}},
        {"Ctrl-I, which is no Tab", 'I', 9, LEFT_CTRL_PRESSED, true, true, {9, byte_keystroke('i').scan}},
        {"Ctrl-M, which is no Enter", 'M', 13, LEFT_CTRL_PRESSED, true, true, {13, byte_keystroke('m').scan}},
        {"Ctrl-2", '2', 0, LEFT_CTRL_PRESSED, true, true, byte_keystroke(0)},
        {"Ctrl-6", '6', 0, LEFT_CTRL_PRESSED, true, true, byte_keystroke(0x1E)},
        {"Ctrl-minus", VK_OEM_MINUS, 0, LEFT_CTRL_PRESSED, true, true, byte_keystroke(0x1F)},
        {"Ctrl with a key the PC has no Ctrl form of", VK_OEM_1, 0, LEFT_CTRL_PRESSED, true, false, {}},
        // As the PC's BIOS gives them (scan and character): Ctrl-[ 1A1B, Ctrl-\ 2B1C, Ctrl-] 1B1D,
        // with the record's character or without it; Alt-Escape 0100.
        {"Ctrl-[", VK_OEM_4, 0x1B, LEFT_CTRL_PRESSED, true, true, {0x1B, 0x1A}},
        {"Ctrl-[ with no character", VK_OEM_4, 0, LEFT_CTRL_PRESSED, true, true, {0x1B, 0x1A}},
        {"Ctrl-backslash", VK_OEM_5, 0x1C, LEFT_CTRL_PRESSED, true, true, {0x1C, 0x2B}},
        {"Ctrl-backslash with no character", VK_OEM_5, 0, RIGHT_CTRL_PRESSED, true, true, {0x1C, 0x2B}},
        {"Ctrl-]", VK_OEM_6, 0x1D, LEFT_CTRL_PRESSED, true, true, {0x1D, 0x1B}},
        {"Ctrl-] with no character", VK_OEM_6, 0, LEFT_CTRL_PRESSED, true, true, {0x1D, 0x1B}},
        {"Alt-Escape", VK_ESCAPE, 0, LEFT_ALT_PRESSED, true, true, {0x00, 0x01}},
        {"Ctrl-Escape", VK_ESCAPE, 0x1B, LEFT_CTRL_PRESSED, true, true, {0x1B, 0x01}},
        {"Alt-x", 'X', L'x', LEFT_ALT_PRESSED, true, true, alt_of('x')},
        {"Alt-x with no character", 'X', 0, LEFT_ALT_PRESSED, true, true, alt_of('x')},
        {"Alt-1", '1', L'1', LEFT_ALT_PRESSED, true, true, alt_of('1')},
        {"Alt-Shift-x", 'X', L'X', LEFT_ALT_PRESSED | SHIFT_PRESSED, true, true, alt_of('x')},
        {"AltGr-q typing @", 'Q', L'@', LEFT_CTRL_PRESSED | RIGHT_ALT_PRESSED, true, true, byte_keystroke('@')},
        {"AltGr typing a character past ASCII", '7', L'\u00E9', LEFT_CTRL_PRESSED | RIGHT_ALT_PRESSED, true, true, {130, 0}},
        {"Escape, as wine gives it", VK_ESCAPE, 0, 0, true, true, byte_keystroke(0x1B)},
        {"Escape, as Windows gives it", VK_ESCAPE, 0x1B, 0, true, true, byte_keystroke(0x1B)},
        {"Backspace", VK_BACK, 8, 0, true, true, {code_backspace, scan_backspace}},
        {"Ctrl-Backspace", VK_BACK, 0x7F, LEFT_CTRL_PRESSED, true, true, {0x7F, scan_backspace}},
        {"Alt-Backspace", VK_BACK, 8, LEFT_ALT_PRESSED, true, true, alt_of(0x7F)},
        {"Enter", VK_RETURN, L'\r', 0, true, true, {code_enter, scan_enter}},
        {"Ctrl-Enter", VK_RETURN, L'\n', LEFT_CTRL_PRESSED, true, true, {code_line_feed, scan_enter}},
        {"keypad Enter", VK_RETURN, L'\r', ENHANCED_KEY, true, true, pc_keystroke(PcKey::keypad_enter)},
        {"Tab", VK_TAB, L'\t', 0, true, true, byte_keystroke('\t')},
        {"Shift-Tab", VK_TAB, L'\t', SHIFT_PRESSED, true, true, pc_keystroke(PcKey::back_tab, KeyShift::shift)},
        {"a character of code page 437 past ASCII", 0, L'\u00C7', 0, true, true, {128, 0}},
        {"a box-drawing glyph", 0, L'\u2554', 0, true, true, {201, 0}},
        {"a glyph of a control code", 0, L'\u263A', 0, true, true, {1, 0}},
        {"the glyph of Enter's code never acts", 0, L'\u266A', 0, true, false, {}},
        {"a character code page 437 has not", 0, L'\u20AC', 0, true, false, {}},
        {"half of a character past the first plane", 0, static_cast<wchar_t>(0xD83D), 0, true, false, {}},
        {"a key released", 'A', L'a', 0, false, false, {}},
        {"Shift alone", VK_SHIFT, 0, SHIFT_PRESSED, true, false, {}},
        {"Ctrl alone", VK_CONTROL, 0, LEFT_CTRL_PRESSED, true, false, {}},
        {"Alt alone", VK_MENU, 0, LEFT_ALT_PRESSED, true, false, {}},
        {"CapsLock", VK_CAPITAL, 0, CAPSLOCK_ON, true, false, {}},
        {"Alt released after a code typed on the keypad", VK_MENU, L'\u00E9', 0, false, true, {130, 0}},
        {"Alt released with nothing typed", VK_MENU, 0, 0, false, false, {}},
    };
    return cases;
}

TEST(WindowsKeyRecords, CharactersAndTheRecordsThatGiveNoKey) {
    // The checks in this loop are EXPECT, so one wrong row does not hide those after it, and each
    // failure carries the row's name.
    for (const RecordCase& test : record_cases()) {
        KeyStroke key{};
        bool given = keystroke_of_record(record_of(test.virtual_key, test.character, test.state, test.down), &key);
        EXPECT_EQ(given, test.gives) << test.name;
        // The keys are compared only when one was both given and wanted. Any other mismatch has
        // been reported by the line above, and comparing an empty key would add a second,
        // misleading failure.
        if (given && test.gives) {
            EXPECT_EQ(shown(key), shown(test.expected)) << test.name;
        }
    }
}

}  // namespace
