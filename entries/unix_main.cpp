// The entry: the terminal as the console, one application, the exit status.
#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

#include "seam/exit_statuses.h"
#include "form/command_line.h"
#include "form/program_flow.h"
#include "unix/system_file_calls.h"
#include "seam/write_loop.h"
#include "unix/event_handlers.h"
#include "unix/platform.h"
#include "unix/console_host.h"
#include "unix/help_words.h"

namespace {

// Large records live here rather than on the stack; nothing is allocated.
TerminalHost host;
Console console;

// The file written with the signals that would end the program held, as their roles say.
constexpr FileWriteHolds file_write_holds{signals_fail_writes_to_output, signals_hold_while_writing,
                                          signals_release_after_writing};

// A descriptor 0, 1 or 2 left closed would be taken by the next open, the terminal's, and the
// file's name would reach the terminal through a descriptor that was meant to be closed.
void open_closed_standard_descriptors() {
    for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
        if (fcntl(fd, F_GETFD) < 0 && errno == EBADF) {
            open("/dev/null", fd == STDIN_FILENO ? O_RDONLY : O_WRONLY);  // takes the lowest free number: fd
        }
    }
}

}  // namespace

int main(int argument_count, char** arguments) {
    CommandLineRequest request = read_command_line(argument_count, arguments);
    if (request != CommandLineRequest::run_form) {
        return print_command_line_text(request, &system_help_words, system_output_calls());
    }
    open_closed_standard_descriptors();
    // Keys and screen use the terminal itself, so standard output stays free for the file's name.
    int terminal = open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (terminal >= 0) {
        terminal = descriptor_for_waiting(terminal);
    }
    if (terminal < 0 || !terminal_host_open(&host, terminal, STDERR_FILENO)) {
        terminal_host_say_why_not(STDERR_FILENO, terminal < 0 || errno == EBUSY || errno == EMFILE ? errno : ENOTTY);
        return exit_status_no_terminal;
    }
    console_start(&console, terminal_host_device(&host));
    int status = run_application(&console, system_file_calls(), &file_write_holds,
                                 LineOutputs{STDOUT_FILENO, STDERR_FILENO, system_output_calls()});
    terminal_host_close(&host, &console.screen);
    return status;
}
