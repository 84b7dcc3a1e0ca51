// The run of one application: menu, then the stages in order; gives the exit status.
#pragma once

#include "console/console.h"

constexpr int exit_status_done = 0;
constexpr int exit_status_file_not_created = 1;

int run_application(Console* console);
