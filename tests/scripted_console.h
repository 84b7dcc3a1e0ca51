// A console whose keys come from a script, for driving stages and editors without a terminal.
#pragma once

#include <string>
#include <vector>

#include "console/console.h"
#include "console/pc_keys.h"

struct KeyScript {
    std::vector<KeyStroke> keys;
    size_t next;
    int reads_past_end;  // a stage that reads more keys than scripted gets Enter and Q and counts here
    int releases;        // times the stage handed the terminal to standard output
};

constexpr KeyStroke key_left = pc_keystroke(PcKey::left);
constexpr KeyStroke key_right = pc_keystroke(PcKey::right);
constexpr KeyStroke key_up = pc_keystroke(PcKey::up);
constexpr KeyStroke key_enter{13, scan_enter};
constexpr KeyStroke key_backspace{8, scan_backspace};

// Each byte as the keyboard gives it.
std::vector<KeyStroke> keys_of(const std::string& typed);

// A started console reading from script.
void scripted_console_start(Console* console, KeyScript* script);

// The row's characters from first to last column, as stored in the model.
std::string screen_text(const Console* console, int row, int first = 1, int last = 80);
