// The scripted console of the unit tests.
#include "tests/scripted_console.h"

#include "console/pc_keys.h"

namespace {

// Feeds a console from a KeyScript instead of a keyboard. The script travels as the device's
// context pointer, so it must outlive the console's use of it; the callbacks advance its position
// and counters, which the tests read afterwards.
KeyStroke scripted_read_key(void* context, ConsoleScreen*) {
    KeyScript* script = static_cast<KeyScript*>(context);
    if (script->next < script->keys.size()) {
        return script->keys[script->next++];
    }
    // Past the end, the first extra read gives Enter, the second Q, and so on in turn.
    return script->reads_past_end++ % 2 == 0 ? key_enter : KeyStroke{'Q', 0x10};
}

void scripted_release(void* context, ConsoleScreen*) {
    ++static_cast<KeyScript*>(context)->releases;
}

}  // namespace

std::vector<KeyStroke> keys_of(const std::string& typed) {
    std::vector<KeyStroke> keys;
    for (char byte : typed) {
        // char may be signed, so the byte is made unsigned before the comparison with 0x80.
        std::uint8_t code = static_cast<std::uint8_t>(byte);
        // Codes above 127 arrive as typed characters, without a scan code.
        keys.push_back(code < 0x80 ? byte_keystroke(code) : KeyStroke{code, 0});
    }
    return keys;
}

void scripted_console_start(Console* console, KeyScript* script) {
    script->next = 0;
    script->reads_past_end = 0;
    script->releases = 0;
    console_start(console, ConsoleDevice{scripted_read_key, scripted_release, script});
}

std::string screen_text(const Console* console, int row, int first, int last) {
    std::string text;
    for (int column = first; column <= last; ++column) {
        text += static_cast<char>(console_cell(console, column, row).character);
    }
    return text;
}
