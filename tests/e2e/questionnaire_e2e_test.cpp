// The questionnaire through the built program: prompts, bars, cursor, and keys faster than the screen.
#include <gtest/gtest.h>

#include <cstring>

#include "console/screen_helpers.h"
#include "form/form_colours.h"
#include "tests/e2e/pty_session.h"

namespace {

struct QuestionOnScreen {
    const char* prompt;
    int prompt_row;
    int width;
    int start_column;  // where the cursor stands when the editor starts
    const char* answer;
    const char* shown;  // the bar's text after the answer
};

const QuestionOnScreen questions[] = {
    {"What is your full name:", 1, 35, 1, "John Smith", "John Smith"},
    {"What is the name of your BBS:", 4, 35, 1, "The Night Owl", "The Night Owl"},
    {"What software do you run:", 7, 25, 1, "Homebrew", "Homebrew"},
    {"What is the top speed of your BBS:", 10, 5, 1, "14400", "14400"},
    {"What is your BBS phone number:", 13, 14, 3, "6125550142", "1-612-555-0142"},
    {"City:", 16, 25, 1, "Saint Paul", "Saint Paul"},
    {"State:", 19, 2, 1, "MN", "MN"},
    {"Reason for joining Orvane:", 22, 75, 1, "More mail", "More mail"},
};

class QuestionnaireRun : public testing::Test {
protected:
    void SetUp() override {
        pty_session_start(&session, make_temporary_directory());
        ASSERT_TRUE(pty_session_wait_for_text(&session, 1, 8, "Choose:"));
    }
    void TearDown() override { pty_session_close(&session); }

    void expect_bar(const QuestionOnScreen& question) {
        int row = question.prompt_row + 1;
        for (int column = 1; column <= 80; ++column) {
            EmulatedCell cell = emulated_cell(&session.terminal, column, row);
            bool in_bar = column <= question.width;
            EXPECT_EQ(cell.background, in_bar ? attribute_background(field_bar_attribute) : form_background)
                << question.prompt << " column " << column;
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
    for (const QuestionOnScreen& question : questions) {
        ASSERT_TRUE(pty_session_wait_for_text(&session, 1, question.prompt_row, question.prompt)) << question.prompt;
        ASSERT_TRUE(pty_session_wait_for_cursor(&session, question.start_column, question.prompt_row + 1)) << question.prompt;
        for (int column = 1; column <= static_cast<int>(std::strlen(question.prompt)); ++column) {
            EmulatedCell cell = emulated_cell(&session.terminal, column, question.prompt_row);
            EXPECT_EQ(cell.background, form_background);
            if (cell.text != " ") {
                EXPECT_EQ(cell.foreground, prompt_colour) << question.prompt;
            }
        }
        expect_bar(question);
        pty_session_send(&session, question.answer);
        ASSERT_TRUE(pty_session_wait_for_text(&session, 1, question.prompt_row + 1, question.shown)) << question.prompt;
        expect_bar(question);
        if (&question != &questions[7]) {
            pty_session_send(&session, "\r");
        }
    }
    EXPECT_TRUE(session.terminal.cursor_visible);
    EXPECT_EQ(emulated_row_text(&session.terminal, 24), std::string(80, ' '));
    EXPECT_EQ(session.terminal.scrolled_lines, 0);
}

TEST_F(QuestionnaireRun, KeysTypedAheadAndPastedLinesAllArrive) {
    // Every answer and the editing keys in one write, faster than any screen update.
    pty_session_send(&session,
                     "1John Smith\rThe Night Owl\rHomebrew\x7f\x7f\x7f\x7f\x7f\x7f\x7f\x7fWildcat\r"
                     "14400\r6125550142\rSaint Paul\rMN\rMore\x1b[D\x1b[D\x1b[D\x1b[Dmore mail");
    ASSERT_TRUE(pty_session_wait_for_text(&session, 1, 23, "more mail"));
    for (const QuestionOnScreen& question : questions) {
        EXPECT_EQ(emulated_row_text(&session.terminal, question.prompt_row, 1,
                                    static_cast<int>(std::strlen(question.prompt))),
                  question.prompt);
    }
    EXPECT_EQ(emulated_row_text(&session.terminal, 8, 1, 8), "Wildcat ");
    EXPECT_EQ(emulated_row_text(&session.terminal, 14, 1, 14), "1-612-555-0142");
    EXPECT_EQ(emulated_cursor_column(&session.terminal), 10);
    EXPECT_EQ(emulated_cursor_row(&session.terminal), 23);
}

}  // namespace
