// The screen helpers: text placed in its colours, and the input bar below a prompt.
#include <gtest/gtest.h>

#include "console/screen_helpers.h"
#include "tests/scripted_console.h"

namespace {

// Checks the helpers by reading back the console model: cell characters, attributes, the cursor
// and the current attribute. Every test starts from a cleared screen, so a cell that a helper left
// alone still has start_attribute, and that is how the tests find where a bar ends.
class ScreenHelpers : public testing::Test {
protected:
    void SetUp() override {
        scripted_console_start(&console, &script);
        console_clear(&console);
    }
    KeyScript script;
    Console console;
};

TEST_F(ScreenHelpers, PromptThenBarUnderIt) {
    print_at(&console, "What is your full name:", 1, 1, pc_light_green, pc_black);
    draw_field_bar(&console, 35);
    EXPECT_EQ(screen_text(&console, 1, 1, 23), "What is your full name:");
    for (int column = 1; column <= 23; ++column) {
        EXPECT_EQ(console_cell(&console, column, 1).attribute, text_attribute(pc_light_green, pc_black));
    }
    for (int column = 1; column <= 80; ++column) {
        EXPECT_EQ(console_cell(&console, column, 2).character, ' ');
        // The bar covers columns 1 to 35 of the row below the prompt; column 36 onwards keeps the
        // attribute of the cleared screen.
        EXPECT_EQ(console_cell(&console, column, 2).attribute, column <= 35 ? field_bar_attribute : start_attribute) << column;
    }
    // The cursor rests just after the bar, in column 36, and the bar's attribute stays current.
    EXPECT_EQ(console_column(&console), 36);
    EXPECT_EQ(console_row(&console), 2);
    EXPECT_EQ(console.screen.attribute, field_bar_attribute);
}

TEST_F(ScreenHelpers, BarOfWidthZeroOnlyMovesDown) {
    print_at(&console, "State:", 1, 19, pc_light_green, pc_black);
    // With no width the cursor still goes to column 1 of the next row and the current attribute
    // still changes, but no cell is painted.
    draw_field_bar(&console, 0);
    EXPECT_EQ(console_column(&console), 1);
    EXPECT_EQ(console_row(&console), 20);
    EXPECT_EQ(console.screen.attribute, field_bar_attribute);
    EXPECT_EQ(console_cell(&console, 1, 20).attribute, start_attribute);
}

TEST_F(ScreenHelpers, WidestBarStaysOnItsRow) {
    print_at(&console, "Reason for joining Orvane:", 1, 22, pc_light_green, pc_black);
    draw_field_bar(&console, 75);
    EXPECT_EQ(console_cell(&console, 75, 23).attribute, field_bar_attribute);
    EXPECT_EQ(console_cell(&console, 76, 23).attribute, start_attribute);
    // The first cell of the next row is unchanged, so the bar did not wrap.
    EXPECT_EQ(console_cell(&console, 1, 24).attribute, start_attribute);
    EXPECT_EQ(console_column(&console), 76);
    EXPECT_EQ(console_row(&console), 23);
}

TEST_F(ScreenHelpers, PositionOffTheScreenWritesAtTheOldCursor) {
    console_goto(&console, 4, 3);
    // Column 0 and row 30 lie off the screen, so the cursor stays at column 4, row 3 and the text
    // lands there, in the new colours.
    print_at(&console, "ab", 0, 30, pc_yellow, pc_black);
    EXPECT_EQ(screen_text(&console, 3, 4, 5), "ab");
    EXPECT_EQ(console_cell(&console, 4, 3).attribute, text_attribute(pc_yellow, pc_black));
}

TEST_F(ScreenHelpers, AttributeIsForegroundOrBackgroundShiftedUnmasked) {
    struct {
        std::int16_t foreground;
        std::int16_t background;
        TextAttribute attribute;
    } const cases[] = {{10, 0, 10}, {15, 1, 31}, {0, 0, 0}, {16, 0, 16}, {14, 8, 0x8E}, {1, 16, 1}};
    for (const auto& test : cases) {
        print_at(&console, "x", 1, 1, test.foreground, test.background);
        EXPECT_EQ(console.screen.attribute, test.attribute) << test.foreground << " on " << test.background;
        EXPECT_EQ(console_cell(&console, 1, 1).attribute, test.attribute);
    }
}

TEST_F(ScreenHelpers, TextIsWrittenAsItStandsWithoutFormatting) {
    // Were the text used as a format string, "%s" and "%d" would be replaced or read arguments
    // that don't exist.
    print_at(&console, "100%s %d", 1, 1, pc_light_cyan, pc_black);
    EXPECT_EQ(screen_text(&console, 1, 1, 8), "100%s %d");
}

}  // namespace
