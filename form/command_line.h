// The two options the program answers without touching the terminal: --help and --version.
#pragma once

#include "seam/host_seam.h"

enum class CommandLineRequest { run_form, show_help, show_version };

// The first of --help and --version among the arguments; any other argument is ignored.
CommandLineRequest read_command_line(int argument_count, const char* const* arguments);

// The text for the request, ending in a line feed, in the system's words; empty for run_form.
const char* command_line_text(CommandLineRequest request, const HelpWords* words);

// Prints the request's text on standard output through calls; gives exit_status_done, or with a
// line on standard error exit_status_file_not_written when standard output takes nothing.
int print_command_line_text(CommandLineRequest request, const HelpWords* words, const OutputCalls* calls);
