// The phone number editor over the model with scripted keys.
#include <gtest/gtest.h>

#include <cstring>

#include "console/screen_helpers.h"
#include "fields/phone_field.h"
#include "tests/case_names.h"
#include "tests/scripted_console.h"

namespace {

// Runs the phone editor against a console fed from a key script, one table row per run. Each run
// draws the prompt and its bar, lets the editor read the typed keys, then compares the screen row,
// the cursor, the buffer and the cell attributes with the row. The screen and buffer are judged
// after the editor returns, so each script has to end in Enter.
struct PhoneCase {
    std::string typed;  // '\b' is Backspace, '\r' Enter
    std::string screen;
    int insertion_index;  // the cursor stands in column index + 1
    const char* stored;   // nullptr: no Enter yet
};

// GoogleTest finds this by argument lookup when a row fails; without it the struct would be dumped
// as raw bytes.
void PrintTo(const PhoneCase& test, std::ostream* out) {
    *out << testing::PrintToString(test.typed);
}

// A dash follows the third and sixth digit at once, so "555" shows "1-555-" with index 6.
// Backspace there takes the dash and the digit before it, giving "1-55". An eleventh digit is
// dropped, and letters and spaces count like digits.
const PhoneCase phone_cases[] = {
    {"\r", "1-", 2, "1-"},
    {"555", "1-555-", 6, nullptr},
    {"5551234567\r", "1-555-123-4567", 14, "1-555-123-4567"},
    {"55512345678\r", "1-555-123-4567", 14, "1-555-123-4567"},
    {"555\b", "1-55", 4, nullptr},
    {"555\b9\r", "1-559-", 6, "1-559-"},
    {"55\b\b\b", "1-", 2, nullptr},
    {"8005551212\b\r", "1-800-555-121", 13, "1-800-555-121"},
    {"abc\r", "1-abc-", 6, "1-abc-"},
    {"555123\b", "1-555-12", 8, nullptr},
    {"  1\r", "1-  1-", 6, "1-  1-"},
    // A dash typed first: Backspace takes that one character and the prefix stays.
    {"-\b", "1-", 2, nullptr},
    {"-\b\b7\r", "1-7", 3, "1-7"},
};

class PhoneField : public testing::TestWithParam<PhoneCase> {};

TEST_P(PhoneField, ScreenIndexAndStoredNumber) {
    const PhoneCase& test = GetParam();
    KeyScript script;
    script.keys = keys_of(test.typed);
    // Rows without a stored number still get an Enter, because running out of keys would raise
    // reads_past_end and fail the last check.
    bool ends = test.stored != nullptr;
    if (!ends) {
        script.keys.push_back(key_enter);  // to end the editor after the state under test
    }
    Console console;
    scripted_console_start(&console, &script);
    console_clear(&console);
    print_at(&console, "What is your BBS phone number:", 1, 13, pc_light_green, pc_black);
    draw_field_bar(&console, phone_field_capacity);
    char buffer[phone_field_capacity + 1];
    // The filling holds no zero byte, so the length and text checks rely on the terminator the
    // editor writes.
    std::memset(buffer, '#', sizeof buffer);
    edit_phone_field(&console, buffer, 1, 14);
    std::string screen = screen_text(&console, 14, 1, 14);
    EXPECT_EQ(screen.substr(0, screen.find_last_not_of(' ') + 1), test.screen);
    EXPECT_EQ(console_column(&console), test.insertion_index + 1);
    EXPECT_EQ(static_cast<int>(std::strlen(buffer)), test.insertion_index);
    if (ends) {
        EXPECT_STREQ(buffer, test.stored);
    }
    for (int column = 1; column <= phone_field_capacity; ++column) {
        EXPECT_EQ(console_cell(&console, column, 14).attribute, field_bar_attribute);
    }
    EXPECT_EQ(console_cell(&console, phone_field_capacity + 1, 14).attribute, start_attribute);
    EXPECT_EQ(script.reads_past_end, 0);
}

INSTANTIATE_TEST_SUITE_P(Editor, PhoneField, testing::ValuesIn(phone_cases),
                         [](const testing::TestParamInfo<PhoneCase>& row) {
                             // Test names may hold only letters, digits and underscores, which
                             // typed text with '\r', '\b' or dashes breaks.
                             return typed_case_name(row.index, row.param.typed);
                         });

TEST(PhoneFieldKeys, KeysWithoutCharacterDoNothing) {
    KeyScript script;
    // Of these keys only the 5 adds a character: the text is "1-5", and insertion index 3 puts the
    // cursor in column 4.
    script.keys = {key_left, {'5', 0x06}, key_right, key_up, key_enter};
    Console console;
    scripted_console_start(&console, &script);
    char buffer[phone_field_capacity + 1];
    edit_phone_field(&console, buffer, 1, 14);
    EXPECT_STREQ(buffer, "1-5");
    EXPECT_EQ(console_column(&console), 4);
}

}  // namespace
