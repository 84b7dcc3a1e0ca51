// The fuzz targets' console and the invariants they check on it.
#include "fuzz/fuzz_console.h"

#include "fuzz/fuzz_target.h"

namespace {

// The cursor is checked at each key read, so a stray position is caught in the middle of an edit
// too.
KeyStroke next_key(void* context, ConsoleScreen* screen) {
    FuzzKeys* keys = static_cast<FuzzKeys*>(context);
    fuzz_require(screen->column >= 1 && screen->column <= screen_columns, "cursor column on the screen");
    fuzz_require(screen->row >= 1 && screen->row <= screen_rows, "cursor row on the screen");
    // A key needs two bytes, so an odd last byte is never used: with 5 bytes, keys come from 0 and
    // 2.
    if (keys->position + 1 < keys->size) {
        KeyStroke key{keys->data[keys->position], keys->data[keys->position + 1]};
        keys->position += 2;
        return key;
    }
    // Past the input the keys are Enter, Q, Enter; a fourth read aborts, which turns an editor
    // that never finishes into a reported failure.
    fuzz_require(++keys->reads_past_end < 4, "the stage ends on Enter or Q");
    return keys->reads_past_end % 2 == 1 ? KeyStroke{13, 0x1C} : KeyStroke{'Q', 0x10};
}

void no_release(void*, ConsoleScreen*) {}

}  // namespace

// The caller sets data and size. The console's device keeps the pointer, so keys must outlive the
// console's use.
void fuzz_console_start(Console* console, FuzzKeys* keys) {
    keys->position = 0;
    keys->reads_past_end = 0;
    console_start(console, ConsoleDevice{next_key, no_release, keys});
}

void require_console_sound(const Console* console) {
    fuzz_require(console_column(console) >= 1 && console_column(console) <= screen_columns, "cursor column");
    fuzz_require(console_row(console) >= 1 && console_row(console) <= screen_rows, "cursor row");
}

// Reads up to index capacity, so the buffer must hold capacity + 1 bytes; a terminator at exactly
// that index passes.
void require_terminated_within(const char* buffer, int capacity) {
    int length = 0;
    while (length <= capacity && buffer[length] != '\0') {
        ++length;
    }
    fuzz_require(length <= capacity, "the field is terminated within its capacity");
}
