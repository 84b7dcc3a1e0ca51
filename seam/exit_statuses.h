// The program's exit statuses, each number once, with what it means: the entry, the form, the
// host layer and the help text all take them from here.
#pragma once

constexpr int exit_status_done = 0;              // quit at the menu, the file written, or a text printed
constexpr int exit_status_file_not_written = 1;  // the file could not be created or written, or a text not printed
constexpr int exit_status_no_terminal = 2;       // no terminal, or one the program can never have
constexpr int exit_status_terminal_lost = 3;     // the terminal went away

struct ExitStatusMeaning {
    int status;
    const char* meaning;  // as the help says it, after the number; {device}: the terminal or console
};

constexpr ExitStatusMeaning exit_status_meanings[] = {
    {exit_status_done, "when 2 was pressed, the file was written or this text printed"},
    {exit_status_file_not_written, "when the file could not be created or written, or this text not printed"},
    {exit_status_no_terminal, "when there is no {device}"},
    {exit_status_terminal_lost, "when the {device} went away"},
};

constexpr bool exit_status_meanings_in_order() {
    int next = 0;
    for (const ExitStatusMeaning& row : exit_status_meanings) {
        if (row.status != next++) {
            return false;
        }
    }
    return next == exit_status_terminal_lost + 1;
}
static_assert(exit_status_meanings_in_order(), "one meaning for each status, in order");
