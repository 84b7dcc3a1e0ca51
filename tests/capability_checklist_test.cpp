// The capability checklist over the model: its screen, toggling by letter, and the keys it ignores.
#include <gtest/gtest.h>

#include <cstring>

#include "form/capability_checklist.h"
#include "console/screen_helpers.h"
#include "form/form_colours.h"
#include "tests/scripted_console.h"

namespace {

// Runs the capability checklist against a scripted console, then compares the record, the screen
// cells and the number of keys read with the capability table. run() loads the keys, starts the
// console, empties the record and lets the checklist finish; flags() then spells the record as a
// string that flags_of() can build from letters alone. Script, console and record are members
// shared by these steps, so a test looks at them only after run() has returned. One test may call
// run() several times.
class Checklist : public testing::Test {
protected:
    void run(std::vector<KeyStroke> keys) {
        script.keys = std::move(keys);
        scripted_console_start(&console, &script);
        console_set_attribute(&console, field_bar_attribute);  // as the questionnaire leaves it
        // The table of cases calls run() repeatedly on one fixture, so ticks left in the record
        // would carry over into the next case.
        record = ApplicationRecord{};
        run_capability_checklist(&console, &record);
        // Together these two checks fix the key use: no read beyond the script, and no key left
        // over. A script must therefore end with the Q that closes the checklist, since a key
        // after it would stay unread.
        EXPECT_EQ(script.reads_past_end, 0);
        EXPECT_EQ(script.next, script.keys.size());
    }
    std::string flags() const {
        std::string on;
        for (int index = 0; index < capability_count; ++index) {
            on += record.capabilities[index] ? capability_table[index].letter : '.';
        }
        return on;
    }
    // The flags with the capabilities of these letters on, as flags() shows them.
    static std::string flags_of(const std::string& letters) {
        // The table is walked rather than the letters, so their order does not matter. Matching is
        // by exact case, so lower-case letters here would give only dots.
        std::string on;
        for (const Capability& capability : capability_table) {
            on += letters.find(capability.letter) != std::string::npos ? capability.letter : '.';
        }
        return on;
    }
    KeyScript script;
    Console console;
    ApplicationRecord record;
};

TEST_F(Checklist, ScreenListsEveryCapabilityInItsColourAndHidesTheCursor) {
    run(keys_of("Q"));
    // The letters stand in one column, the save key's under them.
    const int letter_column = label_column + 4;
    EXPECT_EQ(screen_text(&console, 1, 1, static_cast<int>(std::strlen(checklist_heading))), checklist_heading);
    for (const Capability& capability : capability_table) {
        int length = static_cast<int>(std::strlen(capability.label));
        // Both column bounds are inclusive: a label of 10 characters ends at label_column + 9.
        EXPECT_EQ(screen_text(&console, capability.row, label_column, label_column + length - 1), capability.label);
        EXPECT_EQ(console_cell(&console, letter_column, capability.row).character,
                  static_cast<std::uint8_t>(capability.letter));
        EXPECT_EQ(console_cell(&console, label_column, capability.row).attribute,
                  text_attribute(checklist_text_colour, form_background));
    }
    int quit_length = static_cast<int>(std::strlen(checklist_quit_line));
    EXPECT_EQ(screen_text(&console, capability_quit_row, label_column, label_column + quit_length - 1), checklist_quit_line);
    EXPECT_EQ(console_cell(&console, letter_column, capability_quit_row).character, checklist_save_key);
    EXPECT_EQ(console_cell(&console, 1, 2).attribute, checklist_clear_attribute);
    EXPECT_EQ(screen_text(&console, 2), std::string(screen_columns, ' '));
    // The rows between the last capability and the quit line must be blank. The bounds take the
    // table's last entry to be the lowest on the screen.
    for (int row = capability_table[capability_count - 1].row + 1; row < capability_quit_row; ++row) {
        EXPECT_EQ(screen_text(&console, row), std::string(screen_columns, ' ')) << "row " << row;
    }
    EXPECT_FALSE(console.screen.cursor_visible);
    EXPECT_EQ(flags(), flags_of(""));
}

TEST_F(Checklist, LettersToggleInEitherCaseUntilTheFirstQ) {
    // Every letter of the table, in either case by turns; and the letters past the table's last.
    std::string every;
    std::string letters;
    std::string others;
    for (const Capability& capability : capability_table) {
        // The string grows by one each pass, so the first letter is typed as a capital, the second
        // small, and so on.
        every += every.size() % 2 == 0 ? capability.letter : static_cast<char>(capability.letter - 'A' + 'a');
        letters += capability.letter;
    }
    // Q is left out because it would end the run with the remaining letters unread.
    for (char letter = static_cast<char>(capability_table[capability_count - 1].letter + 1); letter <= 'Z'; ++letter) {
        others += letter == 'Q' ? "" : std::string(1, letter);
    }
    const struct {
        std::string typed;
        std::string flags;
    } cases[] = {
        {"q", flags_of("")},
        {"abcdQ", flags_of("ABCD")},
        {"ehiq", flags_of("EHI")},
        {"aAq", flags_of("")},
        {every + "q", flags_of(letters)},
        {others + "19\r\x1b\b q", flags_of("")},
    };
    for (const auto& test : cases) {
        run(keys_of(test.typed.c_str()));
        EXPECT_EQ(flags(), test.flags) << test.typed;
    }
}

TEST_F(Checklist, TakesNoKeyAfterItsQ) {
    // run() would fail here, as it expects the whole script to be read, while this test needs the
    // 'a' to stay behind.
    script.keys = keys_of("Qa");
    scripted_console_start(&console, &script);
    record = ApplicationRecord{};
    run_capability_checklist(&console, &record);
    EXPECT_EQ(script.next, 1u);
    EXPECT_EQ(flags(), flags_of(""));
}

TEST_F(Checklist, MarksAreAnXAndABlankInTheirColours) {
    // The second capability is toggled twice, so its blank is a mark that was set and then
    // cleared.
    run(keys_of("abbq"));
    const int first = capability_table[0].row;
    const int second = capability_table[1].row;
    EXPECT_EQ(console_cell(&console, mark_column, first).character, 'X');
    EXPECT_EQ(console_cell(&console, mark_column, first).attribute, text_attribute(mark_colour, form_background));
    EXPECT_EQ(console_cell(&console, mark_column, second).character, ' ');
    EXPECT_EQ(console_cell(&console, mark_column, second).attribute, text_attribute(cleared_mark_colour, form_background));
    EXPECT_EQ(console.screen.attribute, text_attribute(cleared_mark_colour, form_background));  // the last mark's colours stay in force
}

TEST_F(Checklist, KeysWithoutACharacterNeverActAsLetters) {
    // As characters these scan codes would be H, Q, P, G, I and D.
    run({{0, 0x48}, {0, 0x51}, {0, 0x50}, {0, 0x47}, {0, 0x49}, {0, 0x44}, {'q', 0x10}});
    EXPECT_EQ(flags(), flags_of(""));
}

}  // namespace
