// The program's flow over the record of answers.
#include "form/program_flow.h"

#include "form/application_file.h"
#include "form/application_record.h"
#include "form/capability_checklist.h"
#include "form/questionnaire.h"
#include "form/title_menu.h"

// Carries one zeroed record from menu to file: quitting at the menu returns before a question is
// asked or a file written, otherwise what write_application_file returns is the exit status.
int run_application(Console* console, const FileCalls* calls, const FileWriteHolds* holds, LineOutputs outputs) {
    ApplicationRecord record{};
    if (run_title_menu(console)) {
        return exit_status_done;
    }
    ask_questions(console, &record);
    run_capability_checklist(console, &record);
    return write_application_file(console, &record, outputs, calls, holds);
}
