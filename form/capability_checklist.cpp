// The checklist screen and its keys.
#include "form/capability_checklist.h"

#include "console/screen_helpers.h"
#include "form/form_colours.h"

namespace {

// Flips one flag in the record and redraws its mark in the same step, so screen and record agree;
// index serves both capability_table and record->capabilities.
void toggle(Console* console, ApplicationRecord* record, int index) {
    std::int16_t row = static_cast<std::int16_t>(capability_table[index].row);
    if (record->capabilities[index]) {
        // Labels start at column 5 with "[", so column 6 is the blank inside the box and the
        // brackets stay.
        print_at(console, " ", mark_column, row, cleared_mark_colour, form_background);
        record->capabilities[index] = false;
    } else {
        print_at(console, "X", mark_column, row, mark_colour, form_background);
        record->capabilities[index] = true;
    }
}

}  // namespace

void run_capability_checklist(Console* console, ApplicationRecord* record) {
    console_set_attribute(console, checklist_clear_attribute);
    console_clear(console);
    print_at(console, checklist_heading, 1, 1, checklist_text_colour, form_background);
    for (const Capability& capability : capability_table) {
        print_at(console, capability.label, label_column, static_cast<std::int16_t>(capability.row),
                 checklist_text_colour, form_background);
    }
    print_at(console, checklist_quit_line, label_column, capability_quit_row, checklist_text_colour,
             form_background);
    console_hide_cursor(console);
    for (;;) {
        std::uint8_t key = console_read_char(console);
        // Unless the second byte is read here, it would pass as a letter: F10 gives 0, then 68,
        // which is 'D'.
        if (key == 0) {
            console_read_char(console);  // the scan code of a key without a character is no letter
            continue;
        }
        // Table letters are capitals: 'h' (104) becomes 72, 'H', and toggles index 7 on row 10.
        if (key >= 'a' && key <= 'z') {
            key = static_cast<std::uint8_t>(key - 'a' + 'A');
        }
        for (int index = 0; index < capability_count; ++index) {
            if (capability_table[index].letter == key) {
                toggle(console, record, index);
            }
        }
        // Tested after folding, so 'q' ends it too; the table's letters stop at I, so this key
        // toggles nothing.
        if (key == checklist_save_key) {
            return;
        }
    }
}
