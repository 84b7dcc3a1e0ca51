// The questionnaire: the questions of the question table on one screen, and the file name taken from the full name.
#pragma once

#include "console/console.h"
#include "form/application_record.h"

// Asks the questions in the table's order and fills the record's answers and its file name.
void ask_questions(Console* console, ApplicationRecord* record);

// Sets file_name from full_name: its second word (or, with fewer words, the whole name),
// cut to 8 characters, then ".app".
void make_file_name(ApplicationRecord* record);
