// A console whose keys come from a script, for driving stages and editors without a terminal.
#pragma once

#include <string>
#include <vector>

#include "console/console.h"

struct KeyScript {
    std::vector<KeyStroke> keys;
    size_t next;
    int reads_past_end;  // a stage that reads more keys than scripted gets Enter and Q and counts here
    int releases;        // times the stage handed the terminal to standard output
};

constexpr KeyStroke key_left{0, 0x4B};
constexpr KeyStroke key_right{0, 0x4D};
constexpr KeyStroke key_up{0, 0x48};
constexpr KeyStroke key_enter{13, 0x1C};
constexpr KeyStroke key_backspace{8, 0x0E};

// Each byte as the keyboard gives it.
std::vector<KeyStroke> keys_of(const std::string& typed);

// A started console reading from script.
void scripted_console_start(Console* console, KeyScript* script);

// The row's characters from first to last column, as stored in the model.
std::string screen_text(const Console* console, int row, int first = 1, int last = 80);
