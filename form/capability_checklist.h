// The capability checklist: nine check boxes toggled by letter, ended by Q.
#pragma once

#include "console/console.h"
#include "form/application_record.h"

void run_capability_checklist(Console* console, ApplicationRecord* record);
