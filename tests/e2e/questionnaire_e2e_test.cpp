// The questionnaire through the built program: prompts, bars, cursor, and keys faster than the screen.
#include <gtest/gtest.h>

#include <cstring>

#include "console/screen_helpers.h"
#include "fields/phone_field.h"
#include "form/form_colours.h"
#include "tests/e2e/form_waits.h"
#include "tests/e2e/pty_session.h"

namespace {

// Where the cursor stands when a question's editor starts: after the phone number's prefix, or
// in the bar's first cell.
int start_column(const Question& question) {
    // A question without a field is taken for the phone question. Its editor starts one cell past
    // the prefix, so a prefix of 5 characters would give column 6. Columns count from 1.
    return question.field == nullptr ? static_cast<int>(std::strlen(phone_prefix)) + 1 : 1;
}

// A failed wait in SetUp skips the test body but not TearDown, so the program is ended either way.
class QuestionnaireRun : public testing::Test {
protected:
    void SetUp() override {
        pty_session_start(&session, make_temporary_directory());
        ASSERT_TRUE(wait_for_menu(&session));
    }
    void TearDown() override { pty_session_close(&session); }

    // Walks the row to the screen's edge, so a bar that is too long fails as well as one too
    // short. With a width of 35, columns 1 to 35 must have the bar's background and column 36
    // onwards the form's.
    void expect_bar(const Question& question) {
        int row = question.prompt_row + 1;
        for (int column = 1; column <= screen_columns; ++column) {
            EmulatedCell cell = emulated_cell(&session.terminal, column, row);
            bool in_bar = column <= question.width;
            EXPECT_EQ(cell.background, in_bar ? attribute_background(field_bar_attribute) : form_background)
                << question.prompt << " column " << column;
            // A blank shows no foreground, so the text colour is checked just where something is
            // written, and text past the bar's end is a failure.
            if (cell.text != " ") {
                EXPECT_TRUE(in_bar) << question.prompt << " column " << column;
                EXPECT_EQ(cell.foreground, attribute_foreground(field_bar_attribute)) << question.prompt << " column " << column;
            }
        }
    }

    PtySession session;
};

TEST_F(QuestionnaireRun, EachPromptAndBarInPlaceWithTheCursorWhereItsEditorStarts) {
    pty_session_send(&session, "1");
    for (int index = 0; index < question_count; ++index) {
        const Question& question = question_table[index];
        ASSERT_TRUE(wait_for_question(&session, index));
        // The cells are read after the cursor has arrived, because output comes in pieces and a
        // row could still be half drawn.
        ASSERT_TRUE(pty_session_wait_for_cursor(&session, start_column(question), field_row(index))) << question.prompt;
        for (int column = 1; column <= static_cast<int>(std::strlen(question.prompt)); ++column) {
            EmulatedCell cell = emulated_cell(&session.terminal, column, question.prompt_row);
            EXPECT_EQ(cell.background, form_background);
            if (cell.text != " ") {
                EXPECT_EQ(cell.foreground, prompt_colour) << question.prompt;
            }
        }
        expect_bar(question);
        // The bar is checked empty before this and again with the answer in it, since typing may
        // repaint its cells.
        pty_session_send(&session, worked_example_typed_at(index));
        ASSERT_TRUE(wait_for_answer(&session, index, worked_example_shown_at(index)));
        expect_bar(question);
        // The last answer is left without Enter, so the checks after the loop see the form with
        // that question still open.
        if (index < question_count - 1) {
            pty_session_send(&session, "\r");
        }
    }
    EXPECT_TRUE(session.terminal.cursor_visible);
    for (int row = field_row(question_count - 1) + 1; row <= screen_rows; ++row) {
        EXPECT_EQ(emulated_row_text(&session.terminal, row), std::string(screen_columns, ' ')) << "row " << row;
    }
    // A scrolled line would shift the rows that the checks above look up by number.
    EXPECT_EQ(session.terminal.scrolled_lines, 0);
}

TEST_F(QuestionnaireRun, KeysTypedAheadAndPastedLinesAllArrive) {
    // The answers up to the reason and the editing keys in one write, faster than any screen
    // update: the software typed, rubbed out with DEL and typed anew; the reason typed, stepped
    // back over with Left and overtyped.
    int software = question_filling(&ApplicationRecord::software);
    int reason = question_filling(&ApplicationRecord::reason);
    // The keys below answer the software before the reason, so the test stops here if the table
    // has them the other way round.
    ASSERT_LT(software, reason);
    // Eight DELs match the eight letters of "Homebrew"; with seven, an "H" would stay before
    // "Wildcat". "More" leaves the cursor in column 5, four Lefts bring it to column 1, and "more
    // mail" then replaces those four letters and goes on past them.
    pty_session_send(&session, "1" + worked_example_keys_before(software) + "Homebrew" + std::string(8, '\x7f') +
                                   "Wildcat\r" + worked_example_keys(software + 1, reason) +
                                   "More\x1b[D\x1b[D\x1b[D\x1b[Dmore mail");
    ASSERT_TRUE(wait_for_answer(&session, reason, "more mail"));
    for (int index = 0; index <= reason; ++index) {
        const char* prompt = question_table[index].prompt;
        EXPECT_EQ(emulated_row_text(&session.terminal, question_table[index].prompt_row, 1,
                                    static_cast<int>(std::strlen(prompt))),
                  prompt);
    }
    // Eight cells are read for a seven-letter word, so the blank at the end shows that nothing of
    // "Homebrew" is left behind.
    EXPECT_EQ(emulated_row_text(&session.terminal, field_row(software), 1, 8), "Wildcat ");
    // The phone number has been typed just when its question comes before the reason.
    if (phone_question() < reason) {
        EXPECT_EQ(emulated_row_text(&session.terminal, field_row(phone_question()), 1, phone_capacity),
                  worked_example_shown_at(phone_question()));
    }
    EXPECT_EQ(emulated_cursor_column(&session.terminal), static_cast<int>(std::strlen("more mail")) + 1);
    EXPECT_EQ(emulated_cursor_row(&session.terminal), field_row(reason));
}

}  // namespace
