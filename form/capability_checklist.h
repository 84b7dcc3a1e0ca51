// The capability checklist: a check box for each capability, toggled by its letter, ended by
// checklist_save_key.
#pragma once

#include "console/console.h"
#include "form/application_record.h"

// The key that ends the checklist and saves, in either case, as its last line says.
constexpr char checklist_save_key = 'Q';

void run_capability_checklist(Console* console, ApplicationRecord* record);
