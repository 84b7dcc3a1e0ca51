// Key tables after the PC BIOS keystroke words (US layout) and the sequences of xterm, VTE, kitty,
// tmux, screen, rxvt, the Linux console and the VT220.
#include "terminal/key_table.h"

namespace {

struct NamedKeyStrokes {
    std::uint8_t character;
    std::uint8_t scans[4];  // normal, shift, ctrl, alt
};

// In NamedKey order. Shifted grey keys give the plain keystroke on a PC.
constexpr NamedKeyStrokes named_keys[] = {
    {0, {0x48, 0x48, 0x8D, 0x98}},  // up
    {0, {0x50, 0x50, 0x91, 0xA0}},  // down
    {0, {0x4D, 0x4D, 0x74, 0x9D}},  // right
    {0, {0x4B, 0x4B, 0x73, 0x9B}},  // left
    {0, {0x47, 0x47, 0x77, 0x97}},  // home
    {0, {0x4F, 0x4F, 0x75, 0x9F}},  // end
    {0, {0x52, 0x52, 0x92, 0xA2}},  // insert
    {0, {0x53, 0x53, 0x93, 0xA3}},  // delete
    {0, {0x49, 0x49, 0x84, 0x99}},  // page up
    {0, {0x51, 0x51, 0x76, 0xA1}},  // page down
    {0, {0x3B, 0x54, 0x5E, 0x68}},  // f1
    {0, {0x3C, 0x55, 0x5F, 0x69}},
    {0, {0x3D, 0x56, 0x60, 0x6A}},
    {0, {0x3E, 0x57, 0x61, 0x6B}},
    {0, {0x3F, 0x58, 0x62, 0x6C}},
    {0, {0x40, 0x59, 0x63, 0x6D}},
    {0, {0x41, 0x5A, 0x64, 0x6E}},
    {0, {0x42, 0x5B, 0x65, 0x6F}},
    {0, {0x43, 0x5C, 0x66, 0x70}},
    {0, {0x44, 0x5D, 0x67, 0x71}},  // f10
    {0, {0x85, 0x87, 0x89, 0x8B}},  // f11
    {0, {0x86, 0x88, 0x8A, 0x8C}},  // f12
    {0, {0x0F, 0x0F, 0x94, 0x0F}},  // shift-tab
    {13, {0x1C, 0x1C, 0x1C, 0x1C}},  // keypad enter
    {'0', {0x52, 0x52, 0x52, 0x52}},
    {'1', {0x4F, 0x4F, 0x4F, 0x4F}},
    {'2', {0x50, 0x50, 0x50, 0x50}},
    {'3', {0x51, 0x51, 0x51, 0x51}},
    {'4', {0x4B, 0x4B, 0x4B, 0x4B}},
    {'5', {0x4C, 0x4C, 0x4C, 0x4C}},
    {'6', {0x4D, 0x4D, 0x4D, 0x4D}},
    {'7', {0x47, 0x47, 0x47, 0x47}},
    {'8', {0x48, 0x48, 0x48, 0x48}},
    {'9', {0x49, 0x49, 0x49, 0x49}},
    {'.', {0x53, 0x53, 0x53, 0x53}},
    {'+', {0x4E, 0x4E, 0x4E, 0x4E}},
    {'-', {0x4A, 0x4A, 0x4A, 0x4A}},
    {'*', {0x37, 0x37, 0x37, 0x37}},
    {'/', {0x35, 0x35, 0x35, 0x35}},
    {'=', {0x0D, 0x0D, 0x0D, 0x0D}},
};

// Scan code of the key that types each byte 0x20-0x7E on a US keyboard.
constexpr std::uint8_t printable_scans[95] = {
    0x39, 0x02, 0x28, 0x04, 0x05, 0x06, 0x08, 0x28,  //   ! " # $ % & '
    0x0A, 0x0B, 0x09, 0x0D, 0x33, 0x0C, 0x34, 0x35,  // ( ) * + , - . /
    0x0B, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08,  // 0 - 7
    0x09, 0x0A, 0x27, 0x27, 0x33, 0x0D, 0x34, 0x35,  // 8 9 : ; < = > ?
    0x03, 0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22,  // @ A - G
    0x23, 0x17, 0x24, 0x25, 0x26, 0x32, 0x31, 0x18,  // H - O
    0x19, 0x10, 0x13, 0x1F, 0x14, 0x16, 0x2F, 0x11,  // P - W
    0x2D, 0x15, 0x2C, 0x1A, 0x2B, 0x1B, 0x07, 0x0C,  // X Y Z [ \ ] ^ _
    0x29, 0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22,  // ` a - g
    0x23, 0x17, 0x24, 0x25, 0x26, 0x32, 0x31, 0x18,  // h - o
    0x19, 0x10, 0x13, 0x1F, 0x14, 0x16, 0x2F, 0x11,  // p - w
    0x2D, 0x15, 0x2C, 0x1A, 0x2B, 0x1B, 0x29,        // x y z { | } ~
};

// Control bytes whose PC keystroke is not Ctrl with a letter.
struct ControlByte {
    std::uint8_t byte;
    KeyStroke key;
};

constexpr ControlByte control_bytes[] = {
    {0x00, {0x00, 0x03}},  // Ctrl-@ is Ctrl-2
    {0x08, {0x08, 0x0E}},  // Backspace
    {0x09, {0x09, 0x0F}},  // Tab
    {0x0D, {0x0D, 0x1C}},  // Enter
    {0x1B, {0x1B, 0x01}},  // Escape
    {0x1C, {0x1C, 0x2B}},  // Ctrl-backslash
    {0x1D, {0x1D, 0x1B}},  // Ctrl-]
    {0x1E, {0x1E, 0x07}},  // Ctrl-^
    {0x1F, {0x1F, 0x0C}},  // Ctrl-_
    {0x7F, {0x08, 0x0E}},  // Backspace as most terminals send it
};

// Alt keystrokes other than Alt with a letter, which gives 0 and the letter's scan code.
constexpr ControlByte alt_bytes[] = {
    {'1', {0, 0x78}}, {'2', {0, 0x79}}, {'3', {0, 0x7A}}, {'4', {0, 0x7B}}, {'5', {0, 0x7C}},
    {'6', {0, 0x7D}}, {'7', {0, 0x7E}}, {'8', {0, 0x7F}}, {'9', {0, 0x80}}, {'0', {0, 0x81}},
    {'-', {0, 0x82}}, {'=', {0, 0x83}}, {' ', {' ', 0x39}}, {0x7F, {0, 0x0E}},
    {'[', {0, 0x1A}}, {']', {0, 0x1B}}, {';', {0, 0x27}}, {'\'', {0, 0x28}}, {'`', {0, 0x29}},
    {'\\', {0, 0x2B}}, {',', {0, 0x33}}, {'.', {0, 0x34}}, {'/', {0, 0x35}},
};

constexpr KeySequence key_sequences[] = {
    // ECMA-48 cursor keys (CUU, CUD, CUF, CUB) and their SS3 form in DECCKM application mode.
    {SequenceIntroducer::csi, 0, 'A', NamedKey::up, KeyShift::normal},
    {SequenceIntroducer::csi, 0, 'B', NamedKey::down, KeyShift::normal},
    {SequenceIntroducer::csi, 0, 'C', NamedKey::right, KeyShift::normal},
    {SequenceIntroducer::csi, 0, 'D', NamedKey::left, KeyShift::normal},
    {SequenceIntroducer::csi, 0, 'H', NamedKey::home, KeyShift::normal},
    {SequenceIntroducer::csi, 0, 'F', NamedKey::end, KeyShift::normal},
    {SequenceIntroducer::csi, 0, 'Z', NamedKey::back_tab, KeyShift::shift},
    {SequenceIntroducer::csi, 0, 'P', NamedKey::f1, KeyShift::normal},
    {SequenceIntroducer::csi, 0, 'Q', NamedKey::f2, KeyShift::normal},
    {SequenceIntroducer::csi, 0, 'R', NamedKey::f3, KeyShift::normal},
    {SequenceIntroducer::csi, 0, 'S', NamedKey::f4, KeyShift::normal},
    {SequenceIntroducer::ss3, 0, 'A', NamedKey::up, KeyShift::normal},
    {SequenceIntroducer::ss3, 0, 'B', NamedKey::down, KeyShift::normal},
    {SequenceIntroducer::ss3, 0, 'C', NamedKey::right, KeyShift::normal},
    {SequenceIntroducer::ss3, 0, 'D', NamedKey::left, KeyShift::normal},
    {SequenceIntroducer::ss3, 0, 'H', NamedKey::home, KeyShift::normal},
    {SequenceIntroducer::ss3, 0, 'F', NamedKey::end, KeyShift::normal},
    {SequenceIntroducer::ss3, 0, 'P', NamedKey::f1, KeyShift::normal},
    {SequenceIntroducer::ss3, 0, 'Q', NamedKey::f2, KeyShift::normal},
    {SequenceIntroducer::ss3, 0, 'R', NamedKey::f3, KeyShift::normal},
    {SequenceIntroducer::ss3, 0, 'S', NamedKey::f4, KeyShift::normal},
    // VT220 editing and function keys; 1 and 4 are Find and Select, 7 and 8 rxvt's Home and End.
    {SequenceIntroducer::csi, 1, '~', NamedKey::home, KeyShift::normal},
    {SequenceIntroducer::csi, 2, '~', NamedKey::insert, KeyShift::normal},
    {SequenceIntroducer::csi, 3, '~', NamedKey::delete_key, KeyShift::normal},
    {SequenceIntroducer::csi, 4, '~', NamedKey::end, KeyShift::normal},
    {SequenceIntroducer::csi, 5, '~', NamedKey::page_up, KeyShift::normal},
    {SequenceIntroducer::csi, 6, '~', NamedKey::page_down, KeyShift::normal},
    {SequenceIntroducer::csi, 7, '~', NamedKey::home, KeyShift::normal},
    {SequenceIntroducer::csi, 8, '~', NamedKey::end, KeyShift::normal},
    {SequenceIntroducer::csi, 11, '~', NamedKey::f1, KeyShift::normal},
    {SequenceIntroducer::csi, 12, '~', NamedKey::f2, KeyShift::normal},
    {SequenceIntroducer::csi, 13, '~', NamedKey::f3, KeyShift::normal},
    {SequenceIntroducer::csi, 14, '~', NamedKey::f4, KeyShift::normal},
    {SequenceIntroducer::csi, 15, '~', NamedKey::f5, KeyShift::normal},
    {SequenceIntroducer::csi, 17, '~', NamedKey::f6, KeyShift::normal},
    {SequenceIntroducer::csi, 18, '~', NamedKey::f7, KeyShift::normal},
    {SequenceIntroducer::csi, 19, '~', NamedKey::f8, KeyShift::normal},
    {SequenceIntroducer::csi, 20, '~', NamedKey::f9, KeyShift::normal},
    {SequenceIntroducer::csi, 21, '~', NamedKey::f10, KeyShift::normal},
    {SequenceIntroducer::csi, 23, '~', NamedKey::f11, KeyShift::normal},
    {SequenceIntroducer::csi, 24, '~', NamedKey::f12, KeyShift::normal},
    // F13-F20, which the Linux console sends for Shift-F1 to Shift-F8.
    {SequenceIntroducer::csi, 25, '~', NamedKey::f1, KeyShift::shift},
    {SequenceIntroducer::csi, 26, '~', NamedKey::f2, KeyShift::shift},
    {SequenceIntroducer::csi, 28, '~', NamedKey::f3, KeyShift::shift},
    {SequenceIntroducer::csi, 29, '~', NamedKey::f4, KeyShift::shift},
    {SequenceIntroducer::csi, 31, '~', NamedKey::f5, KeyShift::shift},
    {SequenceIntroducer::csi, 32, '~', NamedKey::f6, KeyShift::shift},
    {SequenceIntroducer::csi, 33, '~', NamedKey::f7, KeyShift::shift},
    {SequenceIntroducer::csi, 34, '~', NamedKey::f8, KeyShift::shift},
    // The Linux console's F1-F5: CSI [ A to CSI [ E.
    {SequenceIntroducer::linux_function, 0, 'A', NamedKey::f1, KeyShift::normal},
    {SequenceIntroducer::linux_function, 0, 'B', NamedKey::f2, KeyShift::normal},
    {SequenceIntroducer::linux_function, 0, 'C', NamedKey::f3, KeyShift::normal},
    {SequenceIntroducer::linux_function, 0, 'D', NamedKey::f4, KeyShift::normal},
    {SequenceIntroducer::linux_function, 0, 'E', NamedKey::f5, KeyShift::normal},
    // rxvt: Shift-arrows as CSI a-d, Ctrl-arrows as SS3 a-d.
    {SequenceIntroducer::csi, 0, 'a', NamedKey::up, KeyShift::shift},
    {SequenceIntroducer::csi, 0, 'b', NamedKey::down, KeyShift::shift},
    {SequenceIntroducer::csi, 0, 'c', NamedKey::right, KeyShift::shift},
    {SequenceIntroducer::csi, 0, 'd', NamedKey::left, KeyShift::shift},
    {SequenceIntroducer::ss3, 0, 'a', NamedKey::up, KeyShift::ctrl},
    {SequenceIntroducer::ss3, 0, 'b', NamedKey::down, KeyShift::ctrl},
    {SequenceIntroducer::ss3, 0, 'c', NamedKey::right, KeyShift::ctrl},
    {SequenceIntroducer::ss3, 0, 'd', NamedKey::left, KeyShift::ctrl},
    // The keypad in DECKPAM application mode.
    {SequenceIntroducer::ss3, 0, 'M', NamedKey::keypad_enter, KeyShift::normal},
    {SequenceIntroducer::ss3, 0, 'p', NamedKey::keypad_0, KeyShift::normal},
    {SequenceIntroducer::ss3, 0, 'q', NamedKey::keypad_1, KeyShift::normal},
    {SequenceIntroducer::ss3, 0, 'r', NamedKey::keypad_2, KeyShift::normal},
    {SequenceIntroducer::ss3, 0, 's', NamedKey::keypad_3, KeyShift::normal},
    {SequenceIntroducer::ss3, 0, 't', NamedKey::keypad_4, KeyShift::normal},
    {SequenceIntroducer::ss3, 0, 'u', NamedKey::keypad_5, KeyShift::normal},
    {SequenceIntroducer::ss3, 0, 'v', NamedKey::keypad_6, KeyShift::normal},
    {SequenceIntroducer::ss3, 0, 'w', NamedKey::keypad_7, KeyShift::normal},
    {SequenceIntroducer::ss3, 0, 'x', NamedKey::keypad_8, KeyShift::normal},
    {SequenceIntroducer::ss3, 0, 'y', NamedKey::keypad_9, KeyShift::normal},
    {SequenceIntroducer::ss3, 0, 'n', NamedKey::keypad_point, KeyShift::normal},
    {SequenceIntroducer::ss3, 0, 'k', NamedKey::keypad_plus, KeyShift::normal},
    {SequenceIntroducer::ss3, 0, 'm', NamedKey::keypad_minus, KeyShift::normal},
    {SequenceIntroducer::ss3, 0, 'j', NamedKey::keypad_star, KeyShift::normal},
    {SequenceIntroducer::ss3, 0, 'o', NamedKey::keypad_slash, KeyShift::normal},
    {SequenceIntroducer::ss3, 0, 'X', NamedKey::keypad_equals, KeyShift::normal},
};

}  // namespace

KeyStroke named_keystroke(NamedKey key, KeyShift shift) {
    const NamedKeyStrokes& strokes = named_keys[static_cast<int>(key)];
    if (strokes.character != 0) {
        return KeyStroke{strokes.character, strokes.scans[0]};
    }
    return KeyStroke{0, strokes.scans[static_cast<int>(shift)]};
}

KeyStroke byte_keystroke(std::uint8_t byte) {
    for (const ControlByte& control : control_bytes) {
        if (control.byte == byte) {
            return control.key;
        }
    }
    if (byte < 0x20) {
        // Ctrl with a letter: the letter's scan code.
        return KeyStroke{byte, printable_scans['A' + byte - 1 - 0x20]};
    }
    return KeyStroke{byte, printable_scans[byte - 0x20]};
}

bool alt_keystroke(std::uint8_t byte, KeyStroke* key) {
    if ((byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z')) {
        *key = KeyStroke{0, printable_scans[byte - 0x20]};
        return true;
    }
    for (const ControlByte& alt : alt_bytes) {
        if (alt.byte == byte) {
            *key = alt.key;
            return true;
        }
    }
    return false;
}

const KeySequence* find_key_sequence(SequenceIntroducer introducer, int number, char final_byte) {
    if (number == 1 && final_byte != '~') {
        number = 0;  // CSI 1;5A carries its modifier after a first parameter of 1
    }
    for (const KeySequence& sequence : key_sequences) {
        if (sequence.introducer == introducer && sequence.number == number &&
            sequence.final_byte == final_byte) {
            return &sequence;
        }
    }
    return nullptr;
}
