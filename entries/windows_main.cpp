// The entry on Windows: the console as the PC's, one application, the exit status.
#include <cstdio>

#include "seam/exit_statuses.h"
#include "windows/file_calls.h"
#include "seam/write_loop.h"
#include "form/command_line.h"
#include "form/program_flow.h"
#include "windows/console_host.h"
#include "windows/event_handlers.h"
#include "windows/help_words.h"

namespace {

// Large records live here rather than on the stack; nothing is allocated.
WindowsConsole host;
Console console;

// The file written with the console's lock held, so that no control event ends the program
// halfway through it.
constexpr FileWriteHolds file_write_holds{control_fail_writes_to_output, control_hold_while_writing,
                                          control_release_after_writing};

// The console itself, whatever standard input and output are, so that standard output stays
// free for the file's name.
HANDLE open_console(const wchar_t* name) {
    return CreateFileW(name, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                       OPEN_EXISTING, 0, nullptr);
}

// The line that says why there is no console, with the system's own reason for the call that
// failed (read before any other call could change it).
int say_no_console(const char* what, DWORD error) {
    char reason[256] = "";
    DWORD length = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, error, 0, reason,
                                  sizeof reason, nullptr);
    while (length > 0 && (reason[length - 1] == '\r' || reason[length - 1] == '\n' || reason[length - 1] == ' ' ||
                          reason[length - 1] == '.')) {
        reason[--length] = '\0';
    }
    std::fprintf(stderr, "orvane-appgen: needs a console, and %s: %s (error %lu)\n", what,
                 length > 0 ? reason : "no reason given", static_cast<unsigned long>(error));
    return exit_status_no_terminal;
}

}  // namespace

int main(int argument_count, char** arguments) {
    CommandLineRequest request = read_command_line(argument_count, arguments);
    if (request != CommandLineRequest::run_form) {
        return print_command_line_text(request, &system_help_words, system_output_calls());
    }
    HANDLE input = open_console(L"CONIN$");
    if (input == INVALID_HANDLE_VALUE) {
        return say_no_console("CONIN$ cannot be opened", GetLastError());
    }
    HANDLE output = open_console(L"CONOUT$");
    if (output == INVALID_HANDLE_VALUE) {
        return say_no_console("CONOUT$ cannot be opened", GetLastError());
    }
    HANDLE wake = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    if (wake == nullptr) {
        return say_no_console("no event can be made for its key wait", GetLastError());
    }
    if (!windows_console_open(&host, system_console_calls(), input, output, wake)) {
        return say_no_console("the console cannot be taken", GetLastError());
    }
    console_start(&console, windows_console_device(&host));
    int status = run_application(&console, system_file_calls(), &file_write_holds,
                                 LineOutputs{1, 2, system_output_calls()});
    windows_console_close(&host, &console.screen);
    windows_console_hold_when_alone(&host);
    return status;
}
