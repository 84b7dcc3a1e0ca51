// The modem and mail capabilities, one row each: letter, checklist row, label, file token, the
// place of the token in the file, and whether its texts end their line. The help, the checklist,
// the file and the checks of the README and the manual page all follow this table.
#pragma once

#include <iterator>

struct Capability {
    char letter;
    int row;
    const char* label;
    const char* token;
    int output_position;  // order in which the file lists the tokens, from 1
    bool ends_line;       // its texts in the file end in a line feed rather than a comma
};

// In letter order; the labels' speed figures start at their 44th character.
constexpr Capability capability_table[] = {
    {'A', 3, "[ ] A. CCITT v.32                          9600", "V32", 2, false},
    {'B', 4, "[ ] B. CCITT v.32bis w/ v.32 fallback      14,400", "V32B", 3, false},
    {'C', 5, "[ ] C. CCITT v.42", "V42", 4, false},
    {'D', 6, "[ ] D. CCITT v.42bis", "V42B", 5, false},
    {'E', 7, "[ ] E. USR Courier HST Series              14,400/16,800", "HST", 6, false},
    {'F', 8, "[ ] F. USR Courier HST 14.4 -Dual Std-     14,400", "H14", 7, false},
    {'G', 9, "[ ] G. USR Courier HSR 16.8 -Dual Std-     16,800", "H16", 8, false},
    {'H', 10, "[ ] H. ZyXel 16.8                          16,800", "ZYX", 9, true},
    {'I', 11, "[ ] I. Continuous Mail (Up 24hrs)", "CM", 1, false},
};

constexpr int capability_count = static_cast<int>(std::size(capability_table));

// The checklist's row below the last capability's, where its quit line stands.
constexpr int capability_quit_row = 13;

// Letters from A on, one row each from 3 down to above the quit line, each label beginning with
// its box and letter; every output position once; one token ending its line (ZYX's), the last in
// the file, so that the file still ends with it.
constexpr bool capability_table_holds_together() {
    bool positions[capability_count + 1] = {};
    int line_endings = 0;
    for (int index = 0; index < capability_count; ++index) {
        const Capability& row = capability_table[index];
        if (row.letter != 'A' + index || row.row != 3 + index || row.row >= capability_quit_row ||
            row.label[4] != row.letter || row.output_position < 1 || row.output_position > capability_count ||
            positions[row.output_position]) {
            return false;
        }
        positions[row.output_position] = true;
        if (row.ends_line && row.output_position != capability_count) {
            return false;
        }
        line_endings += row.ends_line ? 1 : 0;
    }
    return line_endings == 1;
}
static_assert(capability_table_holds_together(),
              "letters A on, rows 3 on above the quit line, labels with their letter, each output position once, "
              "one token ending its line, listed last in the file");
