// The program's flow over the record of answers.
#include "form/program_flow.h"

#include "form/application_record.h"
#include "form/title_menu.h"

int run_application(Console* console) {
    ApplicationRecord record{};
    if (run_title_menu(console)) {
        return exit_status_done;
    }
    static_cast<void>(record);
    return exit_status_done;
}
