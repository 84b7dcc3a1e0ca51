// The entry on Windows: the console as the PC's, one application, the exit status.
#include <cstdio>

#include "seam/exit_statuses.h"
#include "windows/file_calls.h"
#include "seam/write_loop.h"
#include "form/command_line.h"
#include "form/program_flow.h"
#include "windows/console_host.h"
#include "windows/event_handlers.h"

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

int say_no_console() {
    std::fprintf(stderr, "orvane-appgen: needs a console, and CONIN$ and CONOUT$ cannot be used (error %lu)\n",
                 static_cast<unsigned long>(GetLastError()));
    return exit_status_no_terminal;
}

}  // namespace

int main(int argument_count, char** arguments) {
    CommandLineRequest request = read_command_line(argument_count, arguments);
    if (request != CommandLineRequest::run_form) {
        return print_command_line_text(request);
    }
    HANDLE input = open_console(L"CONIN$");
    HANDLE output = open_console(L"CONOUT$");
    HANDLE wake = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    if (input == INVALID_HANDLE_VALUE || output == INVALID_HANDLE_VALUE || wake == nullptr ||
        !windows_console_open(&host, system_console_calls(), input, output, wake)) {
        return say_no_console();
    }
    console_start(&console, windows_console_device(&host));
    int status = run_application(&console, system_file_calls(), &file_write_holds,
                                 LineOutputs{1, 2, system_output_calls()});
    windows_console_close(&host, &console.screen);
    return status;
}
