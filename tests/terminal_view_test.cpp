// The renderer: what a real terminal emulator shows after each frame equals the screen model.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "console/screen_helpers.h"
#include "console/cp437_glyphs.h"
#include "unix/escape_sequences.h"
#include "unix/terminal_output.h"
#include "unix/terminal_view.h"
#include "tests/emulated_terminal.h"
#include "tests/erase_watch.h"
#include "tests/reference_glyphs.h"
#include "tests/scripted_console.h"

namespace {

// Checks the renderer by comparison: a test changes the console model, a flush renders one frame
// and feeds its bytes to an emulated terminal, and the emulator's cells, cursor and scroll count
// are then compared with the model. The view carries what earlier frames sent from one flush to
// the next, so it must be reset whenever the terminal is opened or resized. Tests that count bytes
// first flush once, so that the initial painting is not counted. The last test uses no terminal
// and measures the longest escape sequences and glyph encodings.
class Renderer : public testing::Test {
protected:
    void SetUp() override { open_terminal(25, 80); }
    void TearDown() override { emulated_terminal_close(&terminal); }

    // Starts the console afresh too, so a test fills the screen after this call. It does not close
    // an emulator that is already open; the caller does that first.
    void open_terminal(int rows, int columns) {
        scripted_console_start(&console, &script);
        emulated_terminal_open(&terminal, rows, columns);
        terminal_view_reset(&view, rows, columns);
        erase_watch_start(&watch);
    }

    // Renders one frame into the emulator; gives the bytes it took. libvterm erases in the
    // current background, as not every terminal does, so the byte stream itself is watched.
    std::string flush() {
        // The buffer is kept between frames; without this the previous frame's bytes would be fed
        // and counted again.
        out.length = 0;
        terminal_view_render(&view, &console.screen, &out);
        std::string bytes(out.bytes, static_cast<size_t>(out.length));
        emulated_terminal_feed(&terminal, bytes.data(), bytes.size());
        EXPECT_EQ(erase_watch_feed(&watch, bytes.data(), bytes.size()), "");
        return bytes;
    }

    // The ASSERTs leave only this function, not the test that called it, so a loop over frames
    // must look for a fatal failure itself.
    void expect_terminal_shows_model() {
        int rows = std::min(terminal.rows, screen_rows);
        int columns = std::min(terminal.columns, screen_columns);
        for (int row = 1; row <= rows; ++row) {
            for (int column = 1; column <= columns; ++column) {
                const ConsoleCell& cell = console_cell(&console, column, row);
                EmulatedCell shown = emulated_cell(&terminal, column, row);
                ASSERT_EQ(shown.text, reference_glyph(cell.character)) << column << "," << row;
                // Bits 4 to 6 are the background and bit 7 is blink: 0x9F is background 1,
                // foreground 15, blinking.
                ASSERT_EQ(shown.background, (cell.attribute >> 4) & 7) << column << "," << row;
                bool blank = cell.character == 0 || cell.character == ' ';
                if (!blank) {
                    ASSERT_EQ(shown.foreground, cell.attribute & 15) << column << "," << row;
                    ASSERT_EQ(shown.blink, (cell.attribute & 0x80) != 0) << column << "," << row;
                }
            }
        }
        for (int row = 1; row <= terminal.rows; ++row) {
            // Cells outside the model: on a terminal of 30 rows and 100 columns, columns 81 to 100
            // of rows 1 to 25, then the whole of rows 26 to 30.
            for (int column = row <= screen_rows ? screen_columns + 1 : 1; column <= terminal.columns; ++column) {
                EmulatedCell beyond = emulated_cell(&terminal, column, row);
                // Text and background are joined to be checked at once. A blank painted black
                // would give " 0" and fail, since -1 is none of the eight colours.
                ASSERT_EQ(beyond.text + std::to_string(beyond.background), " -1") << "beyond at " << column << "," << row;
            }
        }
        // A model cursor outside a small terminal is expected at its nearest edge: 60,20 on 40
        // columns by 10 rows becomes 40,10.
        EXPECT_EQ(emulated_cursor_column(&terminal), std::min(console_column(&console), columns));
        EXPECT_EQ(emulated_cursor_row(&terminal), std::min(console_row(&console), rows));
        EXPECT_EQ(terminal.cursor_visible, console.screen.cursor_visible);
        // Checked apart from the cells, as a scroll that was then painted over would leave the
        // right picture.
        EXPECT_EQ(terminal.scrolled_lines, 0);
    }

    KeyScript script;
    Console console;
    EmulatedTerminal terminal;
    TerminalView view;
    OutputBuffer out;
    EraseWatch watch;
};

TEST_F(Renderer, EveryCodeShowsAsItsGlyphAndNoneAsAControl) {
    console_set_attribute(&console, 0x1F);
    console_clear(&console);
    for (int code = 0; code < 256; ++code) {
        // Stored directly because console_put_char acts on some codes, such as 7 for the bell,
        // instead of storing them.
        console.screen.cells[code / 80][code % 80] = ConsoleCell{static_cast<std::uint8_t>(code), 0x1F};
    }
    std::string bytes = flush();
    expect_terminal_shows_model();
    // Code c stands at column c % 80 + 1, row c / 80 + 1, so these are codes 1, 9, 27, 130 and
    // 219. The literals check the glyphs independently of the reference table.
    EXPECT_EQ(emulated_cell(&terminal, 2, 1).text, "\u263A");
    EXPECT_EQ(emulated_cell(&terminal, 10, 1).text, "\u25CB");
    EXPECT_EQ(emulated_cell(&terminal, 28, 1).text, "\u2190");
    EXPECT_EQ(emulated_cell(&terminal, 51, 2).text, "\u00E9");
    EXPECT_EQ(emulated_cell(&terminal, 60, 3).text, "\u2588");
    EXPECT_EQ(terminal.bells, 0);
}

TEST_F(Renderer, ColoursMapToTheAnsiOrderAndBrightForegroundsAreNotBold) {
    console_clear(&console);
    for (int attribute = 0; attribute < 256; ++attribute) {
        // A visible character, so that foreground and blink are compared for all 256 attributes.
        console.screen.cells[attribute / 80][attribute % 80] =
            ConsoleCell{'#', static_cast<TextAttribute>(attribute)};
    }
    std::string bytes = flush();
    expect_terminal_shows_model();
    EXPECT_EQ(bytes.find("\x1b[1m"), std::string::npos);
    EXPECT_EQ(bytes.find(";1;"), std::string::npos);
}

TEST_F(Renderer, RandomFramesKeepTheTerminalEqualToTheModelAndNeverEraseInColour) {
    // The terminal that the program starts on may hold anything, in any colours.
    emulated_terminal_feed(&terminal, "\x1b[44mleft over\x1b[2J\x1b[41m", 22);
    // Rows, then columns: the model's size, larger, smaller, and one column or one row more, where
    // the model's edge is just short of the terminal's.
    const int sizes[][2] = {{25, 80}, {30, 100}, {10, 40}, {25, 81}, {26, 80}};
    std::mt19937 random(12345);
    for (int frame = 0; frame < 300; ++frame) {
        if (random() % 25 == 0) {
            const int* size = sizes[random() % 5];
            emulated_terminal_resize(&terminal, size[0], size[1]);
            // Fed to the emulator only, so the erase watch still judges nothing but the renderer's
            // own bytes.
            emulated_terminal_feed(&terminal, "\x1b[45mX\x1b[46m", 11);  // what a resize may leave
            terminal_view_reset(&view, size[0], size[1]);
        }
        int changes = static_cast<int>(random() % 40);
        if (random() % 10 == 0) {
            console_set_attribute(&console, static_cast<TextAttribute>(random() % 256));
            console_clear(&console);
        }
        for (int change = 0; change < changes; ++change) {
            console_set_attribute(&console, static_cast<TextAttribute>(random() % 4 == 0 ? random() % 256 : 0x1F));
            console_goto(&console, static_cast<int>(random() % 80 + 1), static_cast<int>(random() % 25 + 1));
            // Up to 11 characters, control codes among them; a run that starts near column 80
            // passes the row's end, and on row 25 can scroll the model. Zero only moves the
            // cursor.
            int length = static_cast<int>(random() % 12);
            for (int index = 0; index < length; ++index) {
                std::uint8_t code = random() % 3 == 0 ? ' ' : static_cast<std::uint8_t>(random() % 256);
                console_put_char(&console, code);
            }
        }
        if (random() % 20 == 0) {
            console_hide_cursor(&console);
        }
        flush();
        expect_terminal_shows_model();
        if (HasFatalFailure()) {
            FAIL() << "frame " << frame;
        }
    }
}

TEST_F(Renderer, TypingWhereTheCursorStandsCostsOneByte) {
    console_clear(&console);
    flush();
    print_at(&console, "City:", 1, 16, 10, 0);
    draw_field_bar(&console, 25);
    console_goto(&console, 1, 17);
    // Leaves the terminal's cursor and colours where the typing starts, so each character below
    // needs no sequence before it.
    flush();
    console_put_char(&console, 'S');
    EXPECT_EQ(flush(), "S");
    console_put_char(&console, 't');
    EXPECT_EQ(flush(), "t");
    console_put_char(&console, ' ');
    EXPECT_EQ(flush(), " ") << "a blank over a blank, which changes no cell";
    console_put_char(&console, 'P');
    EXPECT_EQ(flush(), "P");
    console_write(&console, "\b \b");
    EXPECT_EQ(flush(), "\b \b");
    console_write(&console, "\b \b");
    // The first rub-out removed the P. This one meets the blank typed before it, so no cell
    // changes and only the cursor moves left.
    EXPECT_EQ(flush(), "\b");
    EXPECT_EQ(flush(), "");
    expect_terminal_shows_model();
}

TEST_F(Renderer, BellIsSentOncePerBellAndNothingElseChanges) {
    flush();
    console_put_char(&console, 7);
    console_put_char(&console, 7);
    EXPECT_EQ(flush(), "\a\a");
    EXPECT_EQ(terminal.bells, 2);
    // Rendering takes the pending bells, so the next frame does not ring them again.
    EXPECT_EQ(console.screen.bells, 0);
}

TEST_F(Renderer, BottomRightCellNeverScrollsTheTerminal) {
    console_set_attribute(&console, 0x4E);
    console_goto(&console, 79, 25);
    console_write(&console, "YZ");  // the model scrolls; the terminal must show that, not scroll itself
    flush();
    expect_terminal_shows_model();
    // Written directly, so the model does not scroll and the renderer has to fill the terminal's
    // last cell itself.
    console.screen.cells[24][79] = ConsoleCell{'!', 0x1F};
    // Bit 24 stands for cells[24], the bottom row; a direct store does not mark its row as
    // changed.
    console.screen.changed_rows |= 1u << 24;
    flush();
    expect_terminal_shows_model();
}

TEST_F(Renderer, SmallerTerminalShowsTheTopLeftAndNothingWraps) {
    emulated_terminal_close(&terminal);
    open_terminal(10, 40);
    console_set_attribute(&console, 0x1F);
    for (int row = 1; row <= 25; ++row) {
        console_goto(&console, 1, row);
        for (int column = 1; column <= 80; ++column) {
            // The letter changes with each step right or down (C then D from the corner), so a
            // picture shifted by one cell cannot match.
            console_put_char(&console, static_cast<std::uint8_t>('A' + (row + column) % 26));
        }
    }
    console_goto(&console, 60, 20);
    flush();
    expect_terminal_shows_model();
}

TEST_F(Renderer, ResetRepaintsEverythingAfterTheTerminalWasResized) {
    // The text covers columns 25 to 57, so the 40-column terminal cuts it and the part from column
    // 41 must be painted again later.
    print_at(&console, "Orvane Application Generator v1.1", 25, 1, 14, 0);
    flush();
    emulated_terminal_resize(&terminal, 10, 40);
    terminal_view_reset(&view, 10, 40);
    flush();
    emulated_terminal_resize(&terminal, 25, 80);
    terminal_view_reset(&view, 25, 80);
    flush();
    expect_terminal_shows_model();
}

// Only the background of a blank shows, so blanks whose foregrounds differ cost no colour change:
// a screen of them, the foreground changing at every cell, takes one SGR, and so does the checklist.
TEST_F(Renderer, BlanksAreSentWithoutTheirForeground) {
    for (int row = 1; row <= screen_rows; ++row) {
        for (int column = 1; column <= screen_columns; ++column) {
            // Both attributes have background 0; only the foreground alternates.
            console.screen.cells[row - 1][column - 1] = ConsoleCell{' ', static_cast<TextAttribute>(column % 2 == 0 ? 0x0E : 0x07)};
        }
    }
    console.screen.changed_rows = all_rows_changed;
    std::string bytes = flush();
    // The frame's text is all blanks, so an m can only be the end of an SGR.
    EXPECT_EQ(std::count(bytes.begin(), bytes.end(), 'm'), 1) << "SGRs in " << bytes.size() << " bytes";
    expect_terminal_shows_model();
}

// The console's empty glyphs (NUL, the blank, the no-break space) are blanks to the renderer too:
// sent again in another foreground they cost nothing, and the no-break space is still its glyph.
TEST_F(Renderer, EmptyGlyphsAreBlanks) {
    for (int empty : {0x00, 0x20, 0xFF}) {
        ASSERT_TRUE(console_cell_is_blank(ConsoleCell{static_cast<std::uint8_t>(empty), 0x07}));
    }
    console.screen.cells[0][0] = ConsoleCell{0xFF, 0x17};
    console.screen.cells[0][1] = ConsoleCell{' ', 0x17};
    console.screen.changed_rows = all_rows_changed;
    flush();
    expect_terminal_shows_model();
    // Both cells keep background 1 while their foregrounds change, and the second goes from space
    // to NUL. The rows are marked changed, yet nothing visible differs.
    console.screen.cells[0][0] = ConsoleCell{0xFF, 0x1E};
    console.screen.cells[0][1] = ConsoleCell{0x00, 0x12};
    console.screen.changed_rows = all_rows_changed;
    EXPECT_EQ(flush(), "");
}

// The longest forms that the limits checked at build time count on.
TEST(EscapeSequences, LongestFormsAreAsLongAsTheLimitsCountOn) {
    OutputBuffer out{};
    // Five digits in both numbers: ESC [ 65535 ; 65535 H is 14 bytes.
    append_cursor_position(&out, 65535, 65535);
    EXPECT_EQ(out.length, cursor_position_longest);
    EXPECT_EQ(cursor_position_length(65535, 65535), cursor_position_longest);
    out.length = 0;
    const int rendition[] = {0, 97, 107, 25};
    append_select_graphic_rendition(&out, rendition, 4);
    EXPECT_EQ(out.length, rendition_longest);
    for (int code = 0; code < 256; ++code) {
        char utf8[4];
        // Three bytes reach U+FFFF, enough for glyphs such as U+2588.
        EXPECT_LE(utf8_encode(cp437_glyph(static_cast<unsigned char>(code)), utf8), 3) << code;
    }
}

// A whole screen of many colours takes more than one piece of the terminal's writes; at every
// cut the terminal stands between sequences and characters, so that what another program writes
// there (the shell, after a stop) shows as its own text rather than ending a sequence.
TEST_F(Renderer, FramePiecesEndBetweenSequencesAndCharacters) {
    std::mt19937 random(7);
    for (int row = 1; row <= screen_rows; ++row) {
        for (int column = 1; column <= screen_columns; ++column) {
            console.screen.cells[row - 1][column - 1] =
                ConsoleCell{static_cast<std::uint8_t>(random() % 256), static_cast<TextAttribute>(random() % 128)};
        }
    }
    out.length = 0;
    terminal_view_render(&view, &console.screen, &out);
    const std::string bytes(out.bytes, static_cast<size_t>(out.length));
    ASSERT_GT(bytes.size(), 2u * terminal_write_piece) << "a frame of a few pieces";
    int pieces = 0;
    for (size_t done = 0; done < bytes.size(); ++pieces) {
        int piece = frame_piece_length(bytes.data() + done, static_cast<int>(bytes.size() - done));
        ASSERT_GT(piece, 0);
        ASSERT_LE(piece, terminal_write_piece);
        done += static_cast<size_t>(piece);
        if (done == bytes.size()) {
            break;
        }
        EmulatedTerminal cut{};
        emulated_terminal_open(&cut, screen_rows, screen_columns);
        emulated_terminal_feed(&cut, bytes.data(), done);
        int column = emulated_cursor_column(&cut);
        int row = emulated_cursor_row(&cut);
        emulated_terminal_feed(&cut, "Z", 1);
        EXPECT_EQ(emulated_cell(&cut, column, row).text, "Z") << "cut after byte " << done << " of " << bytes.size();
        emulated_terminal_close(&cut);
    }
    EXPECT_GE(pieces, 2);
}

// A whole screen goes top to bottom, whatever row the cursor is on, so that each row after the
// first is reached by the cheapest move, a new line; only a frame of a few rows sends the
// cursor's row last.
TEST_F(Renderer, WholeScreenGoesTopToBottomWithTheCursorOnAnyRow) {
    // A glyph of its own on each row, past ASCII, so that no sequence's byte passes for it.
    auto glyph_of_row = [](int row) {
        char utf8[4];
        int length = utf8_encode(cp437_glyph(static_cast<std::uint8_t>(0x80 + row)), utf8);
        return std::string(utf8, static_cast<size_t>(length));
    };
    for (int row = 1; row <= screen_rows; ++row) {
        console_goto(&console, 1, row);
        console_put_char(&console, static_cast<std::uint8_t>(0x80 + row));
    }
    console_goto(&console, 5, 10);
    const std::string bytes = flush();
    size_t last = 0;
    for (int row = 1; row <= screen_rows; ++row) {
        size_t at = bytes.find(glyph_of_row(row));
        ASSERT_NE(at, std::string::npos) << "row " << row;
        EXPECT_GT(at, last) << "row " << row << " sent before the one above it";
        last = at;
    }
}

// Where a piece would end inside a character or a sequence, it ends before it: a character of two
// or three bytes, or a colour change, that would straddle the cut goes into the next piece whole.
TEST(FramePieces, EndBeforeACharacterOrSequenceThatWouldStraddleTheCut) {
    const struct {
        const char* what;
        int ascii;         // plain bytes before it
        const char* next;  // what straddles the cut
        int piece;         // the first piece's length
    } cases[] = {
        {"a two-byte character", terminal_write_piece - 1, "\xc3\xa9", terminal_write_piece - 1},
        {"a three-byte character", terminal_write_piece - 2, "\xe2\x96\x88", terminal_write_piece - 2},
        {"a colour change", terminal_write_piece - 3, "\x1b[31m", terminal_write_piece - 3},
        {"nothing: the cut falls between two characters", terminal_write_piece, "\xc3\xa9", terminal_write_piece},
    };
    for (const auto& test : cases) {
        std::string bytes = std::string(static_cast<size_t>(test.ascii), 'a') + test.next + "tail";
        EXPECT_EQ(frame_piece_length(bytes.data(), static_cast<int>(bytes.size())), test.piece) << test.what;
    }
}

// A move of the cursor alone is sent in its fewest bytes: one step right as CUF with its
// parameter left out (ECMA-48 8.3.20: the default is 1), one step left as a backspace.
// Between the cursor and the next cell that changed, unchanged one-byte cells are sent again
// only where that costs no more than stepping over them.
TEST_F(Renderer, GapIsSentAgainOnlyWhereThatIsNoLongerThanAStep) {
    console_goto(&console, 1, 5);
    for (int column = 1; column <= screen_columns; ++column) {
        console_put_char(&console, 'a');
    }
    flush();
    for (int gap = 1; gap <= 8; ++gap) {
        console_goto(&console, 10, 5);
        flush();
        console_goto(&console, static_cast<std::int16_t>(10 + gap), 5);
        console_put_char(&console, static_cast<std::uint8_t>('b' + gap));
        std::string sent = flush();
        EXPECT_EQ(sent.size(), static_cast<size_t>(std::min(gap, cursor_step_length(gap)) + 1)) << "a gap of " << gap;
        expect_terminal_shows_model();
    }
}

TEST_F(Renderer, OneStepOfTheCursorIsSentInItsFewestBytes) {
    // A row of glyphs of three bytes each in colours other than the last drawn, so that drawing a
    // cell again costs more than stepping over it.
    console_set_attribute(&console, field_bar_attribute);
    console_goto(&console, 1, 5);
    for (int column = 1; column <= screen_columns; ++column) {
        console_put_char(&console, 0xDB);
    }
    console_set_attribute(&console, start_attribute);
    console_goto(&console, 1, 7);
    console_put_char(&console, 'x');
    console_goto(&console, 10, 5);
    flush();
    const struct {
        int column;
        const char* sent;
    } moves[] = {{11, "\x1b[C"}, {10, "\b"}, {13, "\x1b[3C"}, {10, "\b\b\b"}};
    for (const auto& move : moves) {
        console_goto(&console, static_cast<std::int16_t>(move.column), 5);
        EXPECT_EQ(flush(), move.sent) << "to column " << move.column;
        EXPECT_EQ(emulated_cursor_column(&terminal), move.column);
    }
    // Over a plain letter in another foreground on the same background: a letter of one byte,
    // but its colour more.
    console_set_attribute(&console, text_attribute(pc_yellow, attribute_background(start_attribute)));
    console_goto(&console, 1, 9);
    for (int column = 1; column <= screen_columns; ++column) {
        console_put_char(&console, 'x');
    }
    flush();
    console_set_attribute(&console, start_attribute);
    console_goto(&console, 1, 11);  // a frame of its own, so that its colours are the last drawn
    console_put_char(&console, 'y');
    flush();
    console_goto(&console, 10, 9);
    flush();
    console_goto(&console, 11, 9);
    EXPECT_EQ(flush(), "\x1b[C") << "over a letter in other colours";
}

}  // namespace
