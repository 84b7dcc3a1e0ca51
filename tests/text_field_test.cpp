// The text field editor over the model with scripted keys: the bar on the screen and the stored answer.
#include <gtest/gtest.h>

#include <cstring>

#include "console/screen_helpers.h"
#include "fields/text_field.h"
#include "tests/scripted_console.h"

namespace {

constexpr int field_row = 5;
constexpr std::int16_t label_colour = pc_light_green;  // any colour but the bar's

struct TextFieldRun {
    KeyScript script;
    Console console;
    char buffer[80];
};

// A label that stands left of a field placed at column 10, on the field's own row.
constexpr char label[] = "Number : ";

// Draws the bar as the questionnaire does (or, for a field further right, after a label on its
// row) and edits into a buffer that holds junk first.
void run_field(TextFieldRun* run, std::int16_t width, std::vector<KeyStroke> keys, std::int16_t first_column = 1) {
    run->script.keys = std::move(keys);
    scripted_console_start(&run->console, &run->script);
    console_clear(&run->console);
    print_at(&run->console, "Prompt:", 1, field_row - 1, label_colour, pc_black);
    if (first_column == 1) {
        draw_field_bar(&run->console, width);
    } else {
        print_at(&run->console, label, 1, field_row, label_colour, pc_black);
        console_set_attribute(&run->console, field_bar_attribute);
        for (int cell = 0; cell < width; ++cell) {
            console_put_char(&run->console, ' ');
        }
    }
    std::memset(run->buffer, '#', sizeof run->buffer);
    run->buffer[3] = '\0';  // a stale terminator that must not cut an answer short
    edit_text_field(&run->console, run->buffer, width, first_column, field_row);
}

// The bar's cells from its first column, without the blanks at its end.
std::string bar_text(const Console* console, int width, int first_column = 1) {
    std::string text = screen_text(console, field_row, first_column, first_column + width - 1);
    return text.substr(0, text.find_last_not_of(' ') + 1);
}

std::vector<KeyStroke> keys(std::initializer_list<std::vector<KeyStroke>> parts) {
    std::vector<KeyStroke> all;
    for (const auto& part : parts) {
        all.insert(all.end(), part.begin(), part.end());
    }
    return all;
}

struct TextFieldCase {
    const char* name;
    std::int16_t width;
    std::vector<KeyStroke> keys;
    std::string screen;
    std::string stored;
    int cursor_column;
    std::int16_t first_column = 1;
};

void PrintTo(const TextFieldCase& test, std::ostream* out) {
    *out << test.name;
}

const std::vector<KeyStroke> L{key_left};
const std::vector<KeyStroke> R{key_right};
const std::vector<KeyStroke> B{key_backspace};
const std::vector<KeyStroke> E{key_enter};

const TextFieldCase text_field_cases[] = {
    {"blanks_become_underscores", 25, keys({keys_of("New York"), E}), "New York", "New_York", 9},
    {"speed", 5, keys({keys_of("9600"), E}), "9600", "9600", 5},
    {"typing_past_width_is_dropped", 2, keys({keys_of("NYZ"), E}), "NY", "NY", 3},
    {"enter_cuts_at_the_insertion_point", 35, keys({keys_of("abcd"), L, L, E}), "abcd", "ab", 3},
    {"overtype_after_left", 35, keys({keys_of("abc"), L, L, keys_of("X"), E}), "aXc", "aX", 3},
    {"backspace_keeps_the_stored_character", 35, keys({keys_of("abc"), B, B, R, E}), "a", "ab", 3},
    {"left_and_backspace_stop_at_column_1", 35, keys({L, B, keys_of("a"), E}), "a", "a", 2},
    {"two_blanks", 35, keys({keys_of("  "), E}), "", "__", 3},
    {"enter_at_once", 2, E, "", "", 1},
    {"right_over_unset_cells_stores_blanks", 35, keys({keys_of("a"), R, R, keys_of("b"), E}), "a  b", "a__b", 5},
    {"right_stops_at_the_last_cell", 3, keys({R, R, R, R, R, keys_of("xyz"), E}), "  x", "__x", 4},
    {"full_field", 3, keys({keys_of("abc"), R, E}), "abc", "abc", 4},
    {"tab_and_high_codes_are_stored", 35, keys({keys_of("a\tb\x82"), E}), "a\tb\x82", "a\tb\x82", 5},
    {"ctrl_h_backspaces_bare_keys_are_idle", 35,
     keys({keys_of("ab"), {{8, 0x23}}, {key_up}, {{0, 0x3B}}, E}), "a", "a", 2},
    {"other_key_giving_13_is_enter", 35, keys({keys_of("ab"), {{13, 0xE0}}}), "ab", "ab", 3},
    // Bounded by its own first and last cells, columns 10 and 14: the label on its left stays.
    {"field_at_column_10_keeps_to_its_cells", 5, keys({L, B, keys_of("abc"), R, R, keys_of("z"), B, B, B, E}),
     "ab", "ab", 12, 10},
};

class TextField : public testing::TestWithParam<TextFieldCase> {};

TEST_P(TextField, ScreenAndStoredAnswer) {
    const TextFieldCase& test = GetParam();
    TextFieldRun run;
    run_field(&run, test.width, test.keys, test.first_column);
    EXPECT_EQ(bar_text(&run.console, test.width, test.first_column), test.screen);
    EXPECT_EQ(std::string(run.buffer), test.stored);
    EXPECT_EQ(console_column(&run.console), test.cursor_column);
    EXPECT_EQ(console_row(&run.console), field_row);
    EXPECT_EQ(run.script.reads_past_end, 0);
    int last_column = test.first_column + test.width - 1;
    for (int column = 1; column <= 80; ++column) {
        bool in_label = column < test.first_column;
        TextAttribute expected = column >= test.first_column && column <= last_column ? field_bar_attribute
                                 : in_label ? text_attribute(label_colour, pc_black)
                                            : start_attribute;
        EXPECT_EQ(console_cell(&run.console, column, field_row).attribute, expected) << column;
    }
    if (test.first_column > 1) {
        EXPECT_EQ(screen_text(&run.console, field_row, 1, test.first_column - 1), label);
    }
    EXPECT_EQ(run.console.screen.attribute, field_bar_attribute);
}

INSTANTIATE_TEST_SUITE_P(Editor, TextField, testing::ValuesIn(text_field_cases),
                         [](const testing::TestParamInfo<TextFieldCase>& param) {
                             return std::string(param.param.name);
                         });

TEST(TextFieldEcho, BellAndLineFeedActOnTheScreenAndAreStored) {
    TextFieldRun run;
    run_field(&run, 5, keys({keys_of("a\ab\nc"), E}));
    EXPECT_EQ(std::string(run.buffer), "a\ab\nc");
    EXPECT_EQ(run.console.screen.bells, 1);
    EXPECT_EQ(console_cell(&run.console, 2, field_row).character, 'b');
    EXPECT_EQ(console_cell(&run.console, 3, field_row + 1).character, 'c');
}

TEST(TextFieldEcho, InsertionIndexNeverPassesTheWidthWhenTheCursorLags) {
    TextFieldRun run;
    // Three bells fill a field of 3 while the cursor stays in column 1; Right then may not go on.
    run_field(&run, 3, keys({keys_of("\a\a\a"), R, R, keys_of("x"), E}));
    EXPECT_EQ(std::string(run.buffer), "\a\a\a");
    EXPECT_EQ(console_column(&run.console), 1);
}

}  // namespace
