// The exit statuses of a run of the form.
#pragma once

constexpr int exit_status_done = 0;             // quit at the menu, or the file was written
constexpr int exit_status_file_not_written = 1;  // the file could not be created or written
