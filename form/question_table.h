// The eight questions, one row each: prompt, prompt row, bar width and the answer it fills. The
// questionnaire, the help and the checks of the README and the manual page all follow this table.
#pragma once

#include <cstdint>
#include <iterator>

#include "console/console_types.h"
#include "form/application_record.h"

struct Question {
    const char* prompt;
    std::int16_t prompt_row;  // the bar is the row below
    std::int16_t width;
    char* (*field)(ApplicationRecord*);  // nullptr: the phone number, with its own editor
};

inline constexpr Question question_table[] = {
    {"What is your full name:", 1, full_name_capacity, [](ApplicationRecord* r) { return r->full_name; }},
    {"What is the name of your BBS:", 4, bbs_name_capacity, [](ApplicationRecord* r) { return r->bbs_name; }},
    {"What software do you run:", 7, software_capacity, [](ApplicationRecord* r) { return r->software; }},
    {"What is the top speed of your BBS:", 10, top_speed_capacity,
     [](ApplicationRecord* r) { return r->top_speed; }},
    {"What is your BBS phone number:", 13, phone_capacity, nullptr},
    {"City:", 16, city_capacity, [](ApplicationRecord* r) { return r->city; }},
    {"State:", 19, state_capacity, [](ApplicationRecord* r) { return r->state; }},
    {"Reason for joining Orvane:", 22, reason_capacity, [](ApplicationRecord* r) { return r->reason; }},
};

constexpr int question_count = static_cast<int>(std::size(question_table));

// The questions stand three rows apart from row 1, each bar on the row below its prompt, all on
// the screen.
constexpr bool question_rows_three_apart_on_the_screen() {
    for (int index = 0; index < question_count; ++index) {
        if (question_table[index].prompt_row != 1 + 3 * index || question_table[index].prompt_row + 1 > screen_rows) {
            return false;
        }
    }
    return true;
}
static_assert(question_rows_three_apart_on_the_screen(),
              "question table: the prompts must stand on rows 1, 4, 7 ... with their bars on the screen");
