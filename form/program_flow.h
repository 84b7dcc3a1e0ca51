// The run of one application: menu, then the stages in order; gives the exit status.
#pragma once

#include "console/console.h"
#include "form/exit_status.h"

int run_application(Console* console);
