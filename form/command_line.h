// The two options the program answers without touching the terminal: --help and --version.
#pragma once

enum class CommandLineRequest { run_form, show_help, show_version };

// The first of --help and --version among the arguments; any other argument is ignored.
CommandLineRequest read_command_line(int argument_count, const char* const* arguments);

// The text for the request, ending in a line feed; empty for run_form.
const char* command_line_text(CommandLineRequest request);

// Prints the request's text on standard output; gives exit_status_done, or with a line on
// standard error exit_status_file_not_written when standard output takes nothing.
int print_command_line_text(CommandLineRequest request);
