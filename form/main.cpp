// The entry: the terminal as the console, one application, the exit status.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

#include "terminal/terminal_host.h"
#include "form/program_flow.h"

namespace {

// Large records live here rather than on the stack; nothing is allocated.
TerminalHost host;
Console console;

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

int main() {
    open_closed_standard_descriptors();
    // Keys and screen use the terminal itself, so standard output stays free for the file's name.
    int terminal = open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (terminal < 0 || !terminal_host_open(&host, terminal, terminal)) {
        std::fprintf(stderr, "orvane-appgen: needs a terminal, and /dev/tty cannot be used: %s\n",
                     std::strerror(terminal < 0 ? errno : ENOTTY));
        return exit_status_no_terminal;
    }
    console_start(&console, terminal_host_device(&host));
    int status = run_application(&console);
    terminal_host_close(&host, &console.screen);
    return status;
}
