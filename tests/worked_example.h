// The first worked example: what the applicant types at each question, the keys that answer them
// all, and the file it gives with v.32, v.32bis, v.42 and v.42bis ticked (checklist keys "abcd").
// The keys follow the question table: a question this example does not answer gets Enter alone.
#pragma once

#include <cstring>
#include <string>

#include "form/question_table.h"

struct WorkedAnswer {
    const char* prompt;  // the question's, as the question table has it
    const char* typed;
    const char* shown = nullptr;  // what its bar then shows, where that is not what was typed
};

inline constexpr WorkedAnswer worked_example_typed[] = {
    {"What is your full name:", "John Smith"},
    {"What is the name of your BBS:", "The Night Owl"},
    {"What software do you run:", "Homebrew"},
    {"What is the top speed of your BBS:", "14400"},
    {"What is your BBS phone number:", "6125550142", "1-612-555-0142"},
    {"City:", "Saint Paul"},
    {"State:", "MN"},
    {"Reason for joining Orvane:", "More mail"},
};

// What is typed at the question of that index, without its Enter.
inline std::string worked_example_typed_at(int question) {
    for (const WorkedAnswer& answer : worked_example_typed) {
        if (std::strcmp(answer.prompt, question_table[question].prompt) == 0) {
            return answer.typed;
        }
    }
    return "";
}

// What the bar of the question of that index shows once its answer is typed.
inline std::string worked_example_shown_at(int question) {
    for (const WorkedAnswer& answer : worked_example_typed) {
        if (std::strcmp(answer.prompt, question_table[question].prompt) == 0) {
            return answer.shown != nullptr ? answer.shown : answer.typed;
        }
    }
    return "";
}

// The keys that answer the questions from the one of index first up to (not including) the one of
// index end, each answer with its Enter.
inline std::string worked_example_keys(int first, int end) {
    std::string keys;
    for (int index = first; index < end; ++index) {
        keys += worked_example_typed_at(index) + "\r";
    }
    return keys;
}

inline std::string worked_example_keys_before(int question) {
    return worked_example_keys(0, question);
}

// The keys that answer the questions after the one of that index.
inline std::string worked_example_keys_after(int question) {
    return worked_example_keys(question + 1, question_count);
}

// The keys that answer every question, and the last question's own.
inline const std::string worked_example_answers = worked_example_keys_before(question_count);
inline const std::string worked_example_last_answer = worked_example_typed_at(question_count - 1) + "\r";

// The question that fills that text field of the record: question_filling(&ApplicationRecord::reason).
template <std::size_t capacity>
int question_filling(char (ApplicationRecord::*field)[capacity]) {
    static ApplicationRecord record;
    for (int index = 0; index < question_count; ++index) {
        if (question_table[index].field != nullptr && question_table[index].field(&record) == record.*field) {
            return index;
        }
    }
    return -1;
}

// The question the phone number's editor reads, the one without a text field.
inline int phone_question() {
    for (int index = 0; index < question_count; ++index) {
        if (question_table[index].field == nullptr) {
            return index;
        }
    }
    return -1;
}

// The row of a question's bar, below its prompt.
inline int field_row(int question) {
    return question_table[question].prompt_row + 1;
}

constexpr char worked_example_file[] =
    "Name      : John_Smith\n"
    "BBS       : The_Night_Owl\n"
    "Software  : Homebrew\n"
    "BBS Number: 1-612-555-0142\n"
    "Location  : Saint_Paul, MN\n"
    "Reason    : More_mail\n"
    "Flags     : V32, V32B, V42, V42B,\n"
    ",999,The_Night_Owl,Saint_Paul_MN,John_Smith,1-612-555-0142,9600,V32,V32B,V42,V42B,";
