// The program's flow over the record of answers.
#include "form/program_flow.h"

#include "form/application_record.h"
#include "form/questionnaire.h"
#include "form/title_menu.h"

int run_application(Console* console) {
    ApplicationRecord record{};
    if (run_title_menu(console)) {
        return exit_status_done;
    }
    ask_questions(console, &record);
    return exit_status_done;
}
