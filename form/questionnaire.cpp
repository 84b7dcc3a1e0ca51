// The questions, their places on the screen, and the file-name rule.
#include "form/questionnaire.h"

#include "console/screen_helpers.h"
#include "fields/phone_field.h"
#include "fields/text_field.h"
#include "form/form_colours.h"
#include "form/question_table.h"

namespace {

// Asks each row of the question table on one cleared screen, handing the editors the record's own
// fields, and derives the file name once the first answer is in. That step reads full_name, so the
// table's first row must stay the one that fills it.
constexpr int base_length = 8;
constexpr char extension[] = ".app";

}  // namespace

void ask_questions(Console* console, ApplicationRecord* record) {
    console_clear(console);
    bool first = true;
    for (const Question& question : question_table) {
        print_at(console, question.prompt, 1, question.prompt_row, prompt_colour, form_background);
        draw_field_bar(console, question.width);
        std::int16_t field_row = static_cast<std::int16_t>(question.prompt_row + 1);
        if (question.field == nullptr) {
            edit_phone_field(console, record->phone, 1, field_row);
        } else {
            edit_text_field(console, question.field(record), question.width, 1, field_row);
        }
        if (first) {
            make_file_name(record);
            first = false;
        }
    }
}

void make_file_name(ApplicationRecord* record) {
    // Words are runs of characters between underscores; the editor stored every blank as one.
    const char* name = record->full_name;
    // With fewer than two words these stand: the whole name, leading underscores included, so an
    // empty name gives just .app.
    const char* base = name;
    int length = 0;
    while (name[length] != '\0') {
        ++length;
    }
    int words = 0;
    for (int position = 0; position < length;) {
        if (name[position] == '_') {
            ++position;
            continue;
        }
        int end = position;
        while (end < length && name[end] != '_') {
            ++end;
        }
        // The second word ends the search even when more follow: John_Smithsonian gives position 5
        // and length 11, cut below to Smithson.app.
        if (++words == 2) {
            base = name + position;
            length = end - position;
            break;
        }
        position = end;
    }
    int kept = length < base_length ? length : base_length;
    int out = 0;
    for (; out < kept; ++out) {
        record->file_name[out] = base[out];
    }
    // With the terminator, at most 8 + 5 = 13 bytes are written, which file_name must hold.
    for (char character : extension) {
        record->file_name[out++] = character;  // the terminator included
    }
}
