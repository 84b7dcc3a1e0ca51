// The capability checklist: a check box for each capability, toggled by its letter, ended by Q.
#pragma once

#include "console/console.h"
#include "form/application_record.h"

void run_capability_checklist(Console* console, ApplicationRecord* record);
