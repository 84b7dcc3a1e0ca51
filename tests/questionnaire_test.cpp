// The questionnaire over the model: prompts, bars and answers in the record.
#include <gtest/gtest.h>

#include <cstring>

#include "console/screen_helpers.h"
#include "form/form_colours.h"
#include "form/question_table.h"
#include "form/questionnaire.h"
#include "tests/scripted_console.h"
#include "tests/worked_example.h"

namespace {

class Questionnaire : public testing::Test {
protected:
    void run(const std::string& typed) {
        script.keys = keys_of(typed);
        scripted_console_start(&console, &script);
        console_set_attribute(&console, text_attribute(menu_colour, form_background));  // as the title menu leaves it
        std::memset(&record, '#', sizeof record);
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
    for (bool capability : record.capabilities) {
        EXPECT_FALSE(capability);
    }
    EXPECT_EQ(script.reads_past_end, 0);
    const TextAttribute prompt = text_attribute(prompt_colour, form_background);
    for (const Question& question : question_table) {
        int length = static_cast<int>(std::strlen(question.prompt));
        EXPECT_EQ(screen_text(&console, question.prompt_row, 1, length), question.prompt);
        EXPECT_EQ(console_cell(&console, 1, question.prompt_row).attribute, prompt);
        for (int column = 1; column <= screen_columns; ++column) {
            EXPECT_EQ(console_cell(&console, column, question.prompt_row + 1).attribute,
                      column <= question.width ? field_bar_attribute : prompt)
                << question.prompt << " column " << column;
        }
    }
    EXPECT_EQ(screen_text(&console, 14, 1, 14), "1-612-555-0142");
    EXPECT_EQ(screen_text(&console, 17, 1, 10), "Saint Paul");
    for (int row : {3, 6, 9, 12, 15, 18, 21, 24, 25}) {
        EXPECT_EQ(screen_text(&console, row), std::string(80, ' ')) << "row " << row;
    }
}

TEST_F(Questionnaire, EnterAtOnceEverywhereLeavesEmptyAnswers) {
    run("\r\r\r\r\r\r\r\r");
    EXPECT_STREQ(record.full_name, "");
    EXPECT_STREQ(record.file_name, ".app");
    EXPECT_STREQ(record.bbs_name, "");
    EXPECT_STREQ(record.software, "");
    EXPECT_STREQ(record.top_speed, "");
    EXPECT_STREQ(record.phone, "1-");
    EXPECT_STREQ(record.city, "");
    EXPECT_STREQ(record.state, "");
    EXPECT_STREQ(record.reason, "");
    EXPECT_EQ(script.reads_past_end, 0);
}

TEST_F(Questionnaire, LongAnswersStopAtEachFieldsCapacity) {
    std::string long_answer(100, 'x');
    run(long_answer + "\r" + long_answer + "\r" + long_answer + "\r" + long_answer + "\r" + long_answer + "\r" +
        long_answer + "\r" + long_answer + "\r" + long_answer + "\r");
    EXPECT_EQ(std::strlen(record.full_name), 35u);
    EXPECT_STREQ(record.file_name, std::string(8, 'x').append(".app").c_str());
    EXPECT_EQ(std::strlen(record.bbs_name), 35u);
    EXPECT_EQ(std::strlen(record.software), 25u);
    EXPECT_EQ(std::strlen(record.top_speed), 5u);
    EXPECT_STREQ(record.phone, "1-xxx-xxx-xxxx");
    EXPECT_EQ(std::strlen(record.city), 25u);
    EXPECT_EQ(std::strlen(record.state), 2u);
    EXPECT_EQ(std::strlen(record.reason), 75u);
    EXPECT_EQ(console_cell(&console, 76, 23).character, ' ');
    EXPECT_EQ(console_cell(&console, 75, 23).character, 'x');
}

}  // namespace
