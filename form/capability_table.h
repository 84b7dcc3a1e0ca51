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

// The rules that hold the table together, each checked on its own so that a failed one names
// itself: the checklist reads letters from A and draws a row for each from 3 down, above its quit
// line; each label shows its own letter in its box; the file lists every token once; and the one
// token whose texts end their line (ZYX's) is the file's last, so that the file still ends with it.
constexpr bool capability_letters_run_from_a() {
    for (int index = 0; index < capability_count; ++index) {
        if (capability_table[index].letter != 'A' + index) {
            return false;
        }
    }
    return true;
}

constexpr bool capability_rows_run_from_3_above_the_quit_line() {
    for (int index = 0; index < capability_count; ++index) {
        if (capability_table[index].row != 3 + index || capability_table[index].row >= capability_quit_row) {
            return false;
        }
    }
    return true;
}

constexpr bool capability_labels_carry_their_letter() {
    for (const Capability& row : capability_table) {
        if (row.label[0] != '[' || row.label[2] != ']' || row.label[4] != row.letter || row.label[5] != '.') {
            return false;
        }
    }
    return true;
}

constexpr bool capability_output_positions_each_once() {
    bool taken[capability_count + 1] = {};
    for (const Capability& row : capability_table) {
        if (row.output_position < 1 || row.output_position > capability_count || taken[row.output_position]) {
            return false;
        }
        taken[row.output_position] = true;
    }
    return true;
}

constexpr bool capability_line_ending_token_once_and_last() {
    int line_endings = 0;
    for (const Capability& row : capability_table) {
        if (row.ends_line) {
            ++line_endings;
            if (row.output_position != capability_count) {
                return false;
            }
        }
    }
    return line_endings == 1;
}

static_assert(capability_letters_run_from_a(), "capability table: the letters must run A, B, C ... in row order");
static_assert(capability_rows_run_from_3_above_the_quit_line(),
              "capability table: the rows must run 3, 4, 5 ... and stay above capability_quit_row");
static_assert(capability_labels_carry_their_letter(), "capability table: each label must begin \"[ ] X.\" with its own letter");
static_assert(capability_output_positions_each_once(),
              "capability table: each output position from 1 to the count must be used exactly once");
static_assert(capability_line_ending_token_once_and_last(),
              "capability table: exactly one token may end its line, and its output position must be the last");
