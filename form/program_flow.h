// The run of one application: menu, then the stages in order; gives the exit status.
#pragma once

#include "console/console.h"
#include "seam/exit_statuses.h"
#include "form/application_file.h"

// The application file goes through calls, under the host's holds; its lines to outputs.
int run_application(Console* console, const FileCalls* calls, const FileWriteHolds* holds, LineOutputs outputs);
