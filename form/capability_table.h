// The nine modem and mail capabilities: letter, checklist row, label and file token.
#pragma once

constexpr int capability_count = 9;

struct Capability {
    char letter;
    int row;
    const char* label;
    const char* token;
    int output_position;  // order in which the file lists the tokens, from 1
};

// In letter order; the labels' speed figures start at their 44th character.
constexpr Capability capability_table[capability_count] = {
    {'A', 3, "[ ] A. CCITT v.32                          9600", "V32", 2},
    {'B', 4, "[ ] B. CCITT v.32bis w/ v.32 fallback      14,400", "V32B", 3},
    {'C', 5, "[ ] C. CCITT v.42", "V42", 4},
    {'D', 6, "[ ] D. CCITT v.42bis", "V42B", 5},
    {'E', 7, "[ ] E. USR Courier HST Series              14,400/16,800", "HST", 6},
    {'F', 8, "[ ] F. USR Courier HST 14.4 -Dual Std-     14,400", "H14", 7},
    {'G', 9, "[ ] G. USR Courier HSR 16.8 -Dual Std-     16,800", "H16", 8},
    {'H', 10, "[ ] H. ZyXel 16.8                          16,800", "ZYX", 9},
    {'I', 11, "[ ] I. Continuous Mail (Up 24hrs)", "CM", 1},
};
