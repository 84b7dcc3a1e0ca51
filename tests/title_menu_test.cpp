// The title menu over the model: its texts and colours, and which keys quit.
#include <gtest/gtest.h>

#include <cstring>

#include "form/title_menu.h"
#include "form/form_colours.h"
#include "tests/scripted_console.h"

namespace {

// The single scripted key '1' makes the menu return without quitting, so the screen and cursor can
// be checked as it left them.
TEST(TitleMenu, ShowsFourTextsInTheirColoursAndLeavesTheMenusColour) {
    KeyScript script;
    script.keys = {{'1', 0x02}};
    Console console;
    scripted_console_start(&console, &script);
    console_set_attribute(&console, 0x4F);  // whatever the start left, the clear uses it
    EXPECT_FALSE(run_title_menu(&console));
    for (const MenuLine& line : menu_lines) {
        // Last column is inclusive, hence the minus one: a four-character text at column 10 ends
        // at column 13.
        int last = line.column + static_cast<int>(std::strlen(line.text)) - 1;
        EXPECT_EQ(screen_text(&console, line.row, line.column, last), line.text);
        for (int column = line.column; column <= last; ++column) {
            EXPECT_EQ(console_cell(&console, column, line.row).attribute, text_attribute(line.foreground, form_background))
                << line.text;
        }
    }
    // Column 1 of the title's row must still have the 0x4F set before the call, so the clear used
    // the current attribute and the title coloured only its own cells.
    EXPECT_EQ(console_cell(&console, 1, menu_title.row).attribute, 0x4F);
    // The cursor rests right after the prompt, which also shows that the key read was not echoed.
    EXPECT_EQ(console_column(&console), menu_prompt.column + static_cast<int>(std::strlen(menu_prompt.text)));
    EXPECT_EQ(console_row(&console), menu_prompt.row);
    EXPECT_EQ(console.screen.attribute, text_attribute(menu_prompt.foreground, form_background));
    EXPECT_EQ(script.reads_past_end, 0);
}

TEST(TitleMenu, OnlyTwoQuitsAndAKeyWithoutCharacterLeavesNothingPending) {
    // The last row pairs character 0 with 0x03, the scan code of '2' in the first row, so quitting
    // must depend on the character and not on the scan code.
    struct {
        KeyStroke key;
        bool quits;
    } const cases[] = {
        {{'2', 0x03}, true},  {{'1', 0x02}, false}, {{'q', 0x10}, false}, {{'9', 0x0A}, false},
        {{13, 0x1C}, false},  {{27, 0x01}, false},  {{' ', 0x39}, false}, {{3, 0x2E}, false},
        {{0, 0x48}, false},   {{0, 0x3B}, false},   {{0, 0x03}, false},
    };
    // Script and console are new for each key, so a scan left pending by one case cannot reach the
    // next.
    for (const auto& test : cases) {
        KeyScript script;
        script.keys = {test.key};
        Console console;
        scripted_console_start(&console, &script);
        EXPECT_EQ(run_title_menu(&console), test.quits) << int{test.key.character} << "/" << int{test.key.scan};
        EXPECT_FALSE(console.scan_pending);
        EXPECT_EQ(script.reads_past_end, 0);
    }
}

}  // namespace
