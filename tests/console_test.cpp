// The console model: each character's effect, clearing, positioning and key reading.
#include <gtest/gtest.h>

#include <string>

#include "console/console.h"
#include "console/cp437_glyphs.h"
#include "tests/scripted_console.h"

namespace {

// Drives the console model through its calls on a scripted console, then checks the glyph and
// UTF-8 conversions. A table feeds one parameterised test of console_put_char, where each row
// gives a start position, a character and the cursor position that must follow. The fixture tests
// get a newly started console from SetUp, change its one screen state by writing, moving and
// clearing, and read the result back. Positions count from 1; console_goto and console_cell take
// the column first, while screen_text takes the row first.
struct PutCharCase {
    // Becomes the last part of the test's name, so it must be unique in the table and hold only
    // letters, digits and underscores.
    const char* name;
    int column;
    int row;
    std::uint8_t character;
    int expected_column;
    int expected_row;
    bool cell_written;  // the character's glyph lands in the cell at the start position
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// PutCharCase. Without it a failing parameter is printed as raw bytes.
void PrintTo(const PutCharCase& test, std::ostream* out) {
    *out << test.name;
}

// Codes 7, 8, 10 and 13 act on the bell or the cursor and leave the cell alone; 9, 27 and 255 are
// drawn like letters. From column 80 of row 5 a glyph still lands in that cell, and the cursor
// goes on to column 1 of row 6.
const PutCharCase put_char_cases[] = {
    {"bell_leaves_cursor", 10, 5, 7, 10, 5, false},
    {"backspace_moves_left_not_erasing", 10, 5, 8, 9, 5, false},
    {"backspace_stays_in_column_1", 1, 5, 8, 1, 5, false},
    {"line_feed_keeps_column", 10, 5, 10, 10, 6, false},
    {"carriage_return_to_column_1", 10, 5, 13, 1, 5, false},
    {"tab_is_a_glyph", 10, 5, 9, 11, 5, true},
    {"escape_is_a_glyph", 10, 5, 27, 11, 5, true},
    {"code_255_is_a_glyph", 10, 5, 255, 11, 5, true},
    {"column_80_goes_to_next_row", 80, 5, 'x', 1, 6, true},
};

class PutChar : public testing::TestWithParam<PutCharCase> {};

TEST_P(PutChar, MovesCursorAndWritesCell) {
    const PutCharCase& test = GetParam();
    KeyScript script;
    Console console;
    scripted_console_start(&console, &script);
    // Differs from start_attribute, so a cell that was written can be told from one left untouched
    // even when both look blank.
    console_set_attribute(&console, 0x1F);
    console_goto(&console, test.column, test.row);
    console_put_char(&console, test.character);
    EXPECT_EQ(console_column(&console), test.expected_column);
    EXPECT_EQ(console_row(&console), test.expected_row);
    // Read at the start position, since by now the cursor may be elsewhere.
    const ConsoleCell& cell = console_cell(&console, test.column, test.row);
    if (test.cell_written) {
        EXPECT_EQ(cell.character, test.character);
        EXPECT_EQ(cell.attribute, 0x1F);
    } else {
        EXPECT_EQ(cell.character, ' ');
        EXPECT_EQ(cell.attribute, start_attribute);
    }
    EXPECT_EQ(console.screen.bells, test.character == 7 ? 1 : 0);
}

// The generator makes names such as Console/PutChar.MovesCursorAndWritesCell/tab_is_a_glyph, so a
// case can be picked by name instead of by index.
INSTANTIATE_TEST_SUITE_P(Console, PutChar, testing::ValuesIn(put_char_cases),
                         [](const testing::TestParamInfo<PutCharCase>& param) { return std::string(param.param.name); });

class ConsoleModel : public testing::Test {
protected:
    // The key tests fill script.keys after this start, so they depend on the console reading from
    // this same script object.
    void SetUp() override { scripted_console_start(&console, &script); }
    KeyScript script;
    Console console;
};

TEST_F(ConsoleModel, StartsInLightGreyOnBlackWithCursorVisible) {
    EXPECT_EQ(console.screen.attribute, start_attribute);
    EXPECT_TRUE(console.screen.cursor_visible);
    EXPECT_EQ(console_column(&console), 1);
    EXPECT_EQ(console_row(&console), 1);
}

TEST_F(ConsoleModel, ClearFillsInCurrentAttributeAndHomesCursor) {
    // Text, a cursor away from home and a new attribute give the clear something to undo in each
    // respect.
    console_write(&console, "abc");
    console_goto(&console, 40, 20);
    console_set_attribute(&console, 0x4E);
    console_clear(&console);
    for (int row = 1; row <= screen_rows; ++row) {
        for (int column = 1; column <= screen_columns; ++column) {
            // ASSERT ends the test at the first wrong cell; EXPECT could report each of the 2000
            // cells.
            ASSERT_EQ(console_cell(&console, column, row).character, ' ');
            ASSERT_EQ(console_cell(&console, column, row).attribute, 0x4E);
        }
    }
    EXPECT_EQ(console_column(&console), 1);
    EXPECT_EQ(console_row(&console), 1);
}

TEST_F(ConsoleModel, GotoOffTheScreenLeavesCursor) {
    console_goto(&console, 7, 9);
    // One step past each edge, then both negative. The cursor must stay at 7, 9 and not be moved
    // to the nearest edge.
    const int off_screen[][2] = {{0, 1}, {81, 1}, {1, 0}, {1, 26}, {-3, -3}};
    for (const auto& position : off_screen) {
        console_goto(&console, position[0], position[1]);
        EXPECT_EQ(console_column(&console), 7);
        EXPECT_EQ(console_row(&console), 9);
    }
    console_goto(&console, 80, 25);
    EXPECT_EQ(console_column(&console), 80);
    EXPECT_EQ(console_row(&console), 25);
}

TEST_F(ConsoleModel, BackspaceBlankBackspaceInColumnOneBlanksThatCell) {
    console_write(&console, "X");
    console_goto(&console, 1, 1);
    // The first backspace has nowhere to go, the blank replaces the X and moves to column 2, and
    // the second backspace returns to column 1.
    console_write(&console, "\b \b");
    EXPECT_EQ(console_cell(&console, 1, 1).character, ' ');
    EXPECT_EQ(console_column(&console), 1);
}

TEST_F(ConsoleModel, WritingAtTheBottomRightScrollsWithABlankRowInCurrentAttribute) {
    console_goto(&console, 1, 2);
    console_write(&console, "second");
    // Set only after "second" is written, so the colour of the new bottom row shows that it came
    // from the attribute in force at the scroll.
    console_set_attribute(&console, 0x2A);
    console_goto(&console, 80, 25);
    console_write(&console, "Z");
    EXPECT_EQ(screen_text(&console, 1, 1, 6), "second");
    EXPECT_EQ(console_cell(&console, 80, 24).character, 'Z');
    EXPECT_EQ(console_cell(&console, 1, 25).attribute, 0x2A);
    EXPECT_EQ(console_cell(&console, 80, 25).character, ' ');
    EXPECT_EQ(console_column(&console), 1);
    EXPECT_EQ(console_row(&console), 25);
}

TEST_F(ConsoleModel, LineFeedOnTheLastRowScrolls) {
    console_goto(&console, 5, 25);
    // The 'a' moves the cursor to column 6 and the line feed keeps that column, so after the
    // scroll 'b' stands at column 6 of row 25 with 'a' one row above.
    console_write(&console, "a\nb");
    EXPECT_EQ(console_cell(&console, 5, 24).character, 'a');
    EXPECT_EQ(console_cell(&console, 6, 25).character, 'b');
    EXPECT_EQ(console_row(&console), 25);
}

TEST_F(ConsoleModel, ReadCharGivesZeroThenTheScanCodeWithoutAnotherKey) {
    // Two keys serve three character reads: the arrow key has no character, so it takes one read
    // for the zero and one for its scan code.
    script.keys = {key_left, {3, 0x2E}};
    EXPECT_EQ(console_read_char(&console), 0);
    EXPECT_EQ(console_read_char(&console), 0x4B);
    EXPECT_EQ(console_read_char(&console), 3);  // Ctrl-C is an ordinary key
    EXPECT_EQ(script.reads_past_end, 0);
}

TEST_F(ConsoleModel, ReadKeyGivesCharacterAndScanCode) {
    script.keys = {key_right, {3, 0x2E}};
    KeyStroke right = console_read_key(&console);
    KeyStroke ctrl_c = console_read_key(&console);
    EXPECT_EQ(right.character, 0);
    EXPECT_EQ(right.scan, 0x4D);
    EXPECT_EQ(ctrl_c.character, 3);
    EXPECT_EQ(script.reads_past_end, 0);
}

// The last row that shows anything, which the hand-back starts below: a glyph in any row, row 1
// and row 25 included, and nothing at all.
TEST_F(ConsoleModel, LastRowShowingIsTheLowestWithAGlyph) {
    for (int row : {1, 13, screen_rows}) {
        console_clear(&console);
        console_goto(&console, 1, static_cast<std::int16_t>(row));
        console_put_char(&console, 'x');
        EXPECT_EQ(console_last_row_showing(&console.screen), row) << "row " << row;
    }
    console_clear(&console);
    // Rows count from 1, which leaves 0 free to mean that no row shows anything.
    EXPECT_EQ(console_last_row_showing(&console.screen), 0);
}

// Only a cell's glyph and its background show: a blank in the colours the screen was last cleared
// in shows nothing, whatever its foreground or blink; in another background it shows.
TEST_F(ConsoleModel, BlankShowsOnlyWhereItsBackgroundDiffersFromTheClearedOne) {
    const TextAttribute cleared = text_attribute(pc_white, pc_blue);
    const struct {
        TextAttribute blank;
        int showing;
    } cases[] = {
        {cleared, 0},
        {text_attribute(pc_yellow, pc_blue), 0},
        {static_cast<TextAttribute>(cleared | 0x80), 0},  // blinking: only a glyph would blink
        {text_attribute(pc_white, pc_black), 7},
    };
    for (const auto& test : cases) {
        // The order matters: the clear must happen in the cleared colours before the blank's own
        // attribute is set, or there would be no difference to judge.
        console_set_attribute(&console, cleared);
        console_clear(&console);
        console_set_attribute(&console, test.blank);
        console_goto(&console, 1, 7);
        console_put_char(&console, ' ');
        EXPECT_EQ(console_last_row_showing(&console.screen), test.showing) << "attribute " << int(test.blank);
    }
}

// Typed glyphs back to their PC codes: every code's own glyph gives the code (ASCII itself), and
// what has no code of its own gives none: code 0's blank is the space's, DEL and the C1 controls
// are no glyphs, and a glyph the PC lacks is none.
TEST(Cp437, EveryGlyphGivesItsCodeBackAndOthersNone) {
    for (int code = 1; code < 256; ++code) {
        unsigned char found = 0;
        bool has = cp437_code_for_glyph(cp437_glyph(static_cast<unsigned char>(code)), &found);
        EXPECT_TRUE(has) << "code " << code;
        EXPECT_EQ(found, code) << "code " << code;
    }
    for (char32_t none : {U'\0', U'\u007F', U'\u0080', U'\u009F', U'\u20AC'}) {
        unsigned char found = 0;
        EXPECT_FALSE(cp437_code_for_glyph(none, &found)) << static_cast<unsigned>(none);
    }
}

// UTF-8 as RFC 3629 gives it, at each length's edges.
TEST(Utf8, EachLengthFromItsFirstCodePoint) {
    // The pairs sit where the length changes: U+007F takes one byte and U+0080 two, U+07FF two and
    // U+0800 three, U+10000 four. U+0800 splits into the bits 0000, 100000 and 000000, giving E0
    // A0 80.
    const struct {
        char32_t glyph;
        const char* bytes;
    } cases[] = {{U'\u007F', "\x7f"},          {U'\u0080', "\xc2\x80"},     {U'\u07FF', "\xdf\xbf"},
                 {U'\u0800', "\xe0\xa0\x80"}, {U'\uFFFD', "\xef\xbf\xbd"}, {U'\U00010000', "\xf0\x90\x80\x80"}};
    for (const auto& test : cases) {
        // Four bytes hold the longest UTF-8 sequence with no room for a terminator, so the string
        // is built from the returned length.
        char out[4];
        int length = utf8_encode(test.glyph, out);
        EXPECT_EQ(std::string(out, static_cast<size_t>(length)), test.bytes) << static_cast<unsigned>(test.glyph);
    }
}

}  // namespace
