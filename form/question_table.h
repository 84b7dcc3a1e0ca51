// The questions, one row each: prompt, what it asks for, prompt row, bar width and the answer it
// fills. The questionnaire, the help, the tests and the checks of the README and the manual page
// all follow this table.
#pragma once

#include <cstdint>
#include <iterator>

#include "form/application_record.h"
#include "form/form_layout.h"

struct Question {
    const char* prompt;
    const char* topic;  // what it asks for, as the README and the manual list the questions
    std::int16_t prompt_row;  // the bar is the row below
    std::int16_t width;
    char* (*field)(ApplicationRecord*);  // nullptr: the phone number, with its own editor
};

inline constexpr Question question_table[] = {
    {"What is your full name:", "the full name", 1, full_name_capacity,
     [](ApplicationRecord* r) { return r->full_name; }},
    {"What is the name of your BBS:", "the BBS's name", 4, bbs_name_capacity,
     [](ApplicationRecord* r) { return r->bbs_name; }},
    {"What software do you run:", "its software", 7, software_capacity,
     [](ApplicationRecord* r) { return r->software; }},
    {"What is the top speed of your BBS:", "its top speed", 10, top_speed_capacity,
     [](ApplicationRecord* r) { return r->top_speed; }},
    {"What is your BBS phone number:", "its phone number", 13, phone_capacity, nullptr},
    {"City:", "the city", 16, city_capacity, [](ApplicationRecord* r) { return r->city; }},
    {"State:", "the state", 19, state_capacity, [](ApplicationRecord* r) { return r->state; }},
    {"Reason for joining Orvane:", "the reason for joining", 22, reason_capacity,
     [](ApplicationRecord* r) { return r->reason; }},
};

constexpr int question_count = static_cast<int>(std::size(question_table));

// The questions stand three rows apart from row 1, each bar on the row below its prompt.
constexpr bool question_rows_three_apart() {
    for (int index = 0; index < question_count; ++index) {
        if (question_table[index].prompt_row != 1 + 3 * index) {
            return false;
        }
    }
    return true;
}
static_assert(question_rows_three_apart(), "question table: the prompts must stand on rows 1, 4, 7 ...");
static_assert(question_table[question_count - 1].prompt_row + 1 <= form_rows,
              "question table: the last bar must stand within form_rows");
