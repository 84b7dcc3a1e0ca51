// The questionnaire over the model: prompts, bars and answers in the record.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>

#include "console/screen_helpers.h"
#include "fields/phone_field.h"
#include "form/form_colours.h"
#include "form/question_table.h"
#include "form/questionnaire.h"
#include "form/title_menu.h"
#include "tests/scripted_console.h"
#include "tests/worked_example.h"

namespace {

// The attribute the title menu leaves, which the questionnaire clears its screen in.
constexpr TextAttribute menu_leaves = text_attribute(menu_prompt.foreground, form_background);

// A screen as rows of text, each followed by its attributes as runs ("1-35:1f 36-80:0a"), for one
// comparison of a whole screen that says once where it differs.
struct ScreenPicture {
    std::string text[screen_rows];
    // A new picture leaves these uninitialised, so each cell has to be filled before described
    // reads it.
    TextAttribute attributes[screen_rows][screen_columns];
};

// Turns a picture into one line per row, so that a single string comparison covers text and
// colours and a failure shows the differing rows.
std::string described(const ScreenPicture& picture) {
    std::string out;
    for (int row = 0; row < screen_rows; ++row) {
        std::string runs;
        for (int column = 0; column < screen_columns;) {
            int end = column;
            // The run grows while the attribute stays the same; it takes in at least its own first
            // cell, so the outer loop moves on each time.
            while (end < screen_columns && picture.attributes[row][end] == picture.attributes[row][column]) {
                ++end;
            }
            char run[48];
            // The exclusive end counted from 0 equals the last column counted from 1: cells 0 to
            // 34 leave end at 35 and print as "1-35".
            std::snprintf(run, sizeof run, " %d-%d:%02x", column + 1, end, picture.attributes[row][column]);
            runs += run;
            column = end;
        }
        std::string text = picture.text[row];
        // On a blank row the search gives npos, and adding 1 wraps it to 0, so the whole text is
        // erased.
        text.erase(text.find_last_not_of(' ') + 1);
        out += "row " + std::to_string(row + 1) + " \"" + text + "\"" + runs + "\n";
    }
    return out;
}

// The console counts rows and columns from 1 and the picture from 0, hence the added ones.
ScreenPicture picture_of(const Console* console) {
    ScreenPicture picture;
    for (int row = 0; row < screen_rows; ++row) {
        picture.text[row] = screen_text(console, row + 1);
        for (int column = 0; column < screen_columns; ++column) {
            picture.attributes[row][column] = console_cell(console, column + 1, row + 1).attribute;
        }
    }
    return picture;
}

// A cleared screen, then text from column 1 of row in an attribute.
void put(ScreenPicture* picture, int row, const std::string& text, TextAttribute attribute, int cells) {
    // The number of coloured cells is separate from the text length, so a bar can be wider than
    // the answer in it.
    for (int column = 0; column < cells; ++column) {
        picture->attributes[row - 1][column] = attribute;
    }
    // Overwrites as many characters as text has and keeps the rest of the row. In a new picture
    // the row is empty and the text is simply inserted, which is why full blank rows are put
    // first.
    picture->text[row - 1].replace(0, text.size(), text);
}

class Questionnaire : public testing::Test {
protected:
    // Starting the console resets the script's counters but not its keys. The record is filled
    // with '#' before the questions run, so an answer that is never written can't pass for an
    // empty one.
    void run(const std::string& typed) {
        script.keys = keys_of(typed);
        scripted_console_start(&console, &script);
        console_set_attribute(&console, menu_leaves);
        std::memset(&record, '#', sizeof record);
        // A byte of '#' is not a valid bool, and reading it would be undefined, so these are set
        // properly after the memset.
        for (bool& capability : record.capabilities) {
            capability = false;
        }
        ask_questions(&console, &record);
    }
    KeyScript script;
    Console console;
    ApplicationRecord record;
};

TEST_F(Questionnaire, AsksEveryQuestionInPlaceAndFillsTheRecord) {
    run(worked_example_answers);
    EXPECT_STREQ(record.full_name, "John_Smith");
    EXPECT_STREQ(record.file_name, "Smith.app");
    EXPECT_STREQ(record.bbs_name, "The_Night_Owl");
    EXPECT_STREQ(record.software, "Homebrew");
    EXPECT_STREQ(record.top_speed, "14400");
    EXPECT_STREQ(record.phone, "1-612-555-0142");
    EXPECT_STREQ(record.city, "Saint_Paul");
    EXPECT_STREQ(record.state, "MN");
    EXPECT_STREQ(record.reason, "More_mail");
    // run set these to false, so this shows that the questions turn none of them on.
    for (bool capability : record.capabilities) {
        EXPECT_FALSE(capability);
    }
    EXPECT_EQ(script.reads_past_end, 0);
    // Every prompt in its colour with its bar below, each bar showing its answer; every other
    // row blank, in what the menu left.
    ScreenPicture expected;
    // Blank rows go in first because the prompts and bars are laid over them.
    for (int row = 1; row <= screen_rows; ++row) {
        put(&expected, row, std::string(screen_columns, ' '), menu_leaves, screen_columns);
    }
    for (int index = 0; index < question_count; ++index) {
        const Question& question = question_table[index];
        int length = static_cast<int>(std::strlen(question.prompt));
        put(&expected, question.prompt_row, question.prompt, text_attribute(prompt_colour, form_background), length);
        // The bar's attribute covers the question's full width, however short the answer shown in
        // it.
        put(&expected, field_row(index), worked_example_shown_at(index), field_bar_attribute, question.width);
    }
    EXPECT_EQ(described(picture_of(&console)), described(expected));
}

TEST_F(Questionnaire, EnterAtOnceEverywhereLeavesEmptyAnswers) {
    // One Enter for each question; a question that read more would show in reads_past_end.
    run(std::string(static_cast<size_t>(question_count), '\r'));
    for (const Question& question : question_table) {
        // Rows without a field accessor are skipped. The file name and phone number are checked by
        // name below, since even with nothing typed they hold ".app" and the prefix.
        if (question.field != nullptr) {
            EXPECT_STREQ(question.field(&record), "") << question.prompt;
        }
    }
    EXPECT_STREQ(record.file_name, ".app");
    EXPECT_STREQ(record.phone, phone_prefix);
    EXPECT_EQ(script.reads_past_end, 0);
}

TEST_F(Questionnaire, LongAnswersStopAtEachFieldsCapacity) {
    std::string long_answer(100, 'x');
    std::string typed;
    for (int index = 0; index < question_count; ++index) {
        // Each answer overruns its field, and the surplus has to be dropped until the Enter;
        // otherwise it would spill into the next question.
        typed += long_answer + "\r";
    }
    run(typed);
    for (const Question& question : question_table) {
        if (question.field != nullptr) {
            EXPECT_EQ(std::strlen(question.field(&record)), static_cast<size_t>(question.width)) << question.prompt;
        }
    }
    // Eight typed characters are kept and the extension is added after them, 12 in all.
    EXPECT_STREQ(record.file_name, std::string(8, 'x').append(".app").c_str());
    // Ten of the hundred characters fit, grouped 3-3-4 after the prefix.
    EXPECT_STREQ(record.phone, "1-xxx-xxx-xxxx");
    int reason = question_filling(&ApplicationRecord::reason);
    int width = question_table[reason].width;
    // The last cell of the bar holds the final character, and the cell just after it must still be
    // blank.
    EXPECT_EQ(console_cell(&console, width + 1, field_row(reason)).character, ' ');
    EXPECT_EQ(console_cell(&console, width, field_row(reason)).character, 'x');
}

}  // namespace
