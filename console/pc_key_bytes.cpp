// The PC keystroke of each byte a keyboard types, and of Alt with it, after the PC BIOS
// keystroke words (US layout): for every host, whether its keys come as bytes or as key records.
#include "console/pc_keys.h"

namespace {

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
    {0x08, {code_backspace, scan_backspace}},
    {0x09, {0x09, 0x0F}},  // Tab
    {0x0D, {code_enter, scan_enter}},
    {0x1B, {0x1B, 0x01}},  // Escape
    {0x1C, {0x1C, 0x2B}},  // Ctrl-backslash
    {0x1D, {0x1D, 0x1B}},  // Ctrl-]
    {0x1E, {0x1E, 0x07}},  // Ctrl-^
    {0x1F, {0x1F, 0x0C}},  // Ctrl-_
    {0x7F, {code_backspace, scan_backspace}},  // as most terminals send Backspace
};

// Alt keystrokes other than Alt with a letter, which gives 0 and the letter's scan code.
constexpr ControlByte alt_bytes[] = {
    {'1', {0, 0x78}}, {'2', {0, 0x79}}, {'3', {0, 0x7A}}, {'4', {0, 0x7B}}, {'5', {0, 0x7C}},
    {'6', {0, 0x7D}}, {'7', {0, 0x7E}}, {'8', {0, 0x7F}}, {'9', {0, 0x80}}, {'0', {0, 0x81}},
    {'-', {0, 0x82}}, {'=', {0, 0x83}}, {' ', {' ', 0x39}}, {0x7F, {0, scan_backspace}},
    {'[', {0, 0x1A}}, {']', {0, 0x1B}}, {';', {0, 0x27}}, {'\'', {0, 0x28}}, {'`', {0, 0x29}},
    {'\\', {0, 0x2B}}, {',', {0, 0x33}}, {'.', {0, 0x34}}, {'/', {0, 0x35}},
};

}  // namespace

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
