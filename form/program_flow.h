// The run of one application: menu, then the stages in order; gives the exit status.
#pragma once

#include "console/console.h"
#include "console/exit_statuses.h"
#include "files/file_calls.h"

// The application file goes through calls.
int run_application(Console* console, const FileCalls* calls);
