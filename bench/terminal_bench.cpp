// Prints what the program costs the terminal: bytes of the menu frame, and start-up time as a ratio.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <sys/wait.h>
#include <vector>

#include "tests/e2e/pty_session.h"

namespace {

constexpr int runs = 30;

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

double seconds_since(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

bool menu_drawn(const PtySession& session) {
    return emulated_row_text(&session.terminal, 8, 1, 7) == "Choose:" &&
           emulated_cursor_column(&session.terminal) == 8 && emulated_cursor_row(&session.terminal) == 8;
}

}  // namespace

int main() {
    std::string directory = make_temporary_directory();
    std::vector<double> menu_times;
    std::vector<double> true_times;
    size_t menu_bytes = 0;
    std::string menu_output;
    for (int run = 0; run < runs; ++run) {
        PtySession baseline;
        auto start = std::chrono::steady_clock::now();
        PtyOptions options;
        options.program = "/bin/true";
        pty_session_start(&baseline, directory, options);
        waitpid(baseline.pid, &baseline.status, 0);
        true_times.push_back(seconds_since(start));
        baseline.exited = true;
        pty_session_close(&baseline);

        PtySession session;
        start = std::chrono::steady_clock::now();
        pty_session_start(&session, directory);
        if (!pty_session_wait_for(&session, [&] { return menu_drawn(session); })) {
            std::fprintf(stderr, "the menu was not drawn\n");
            return 1;
        }
        menu_times.push_back(seconds_since(start));
        pty_session_settle(&session, 30);
        menu_bytes = session.output.size();
        if (run == 0) {
            menu_output = session.output;
        }
        pty_session_send(&session, "2");
        pty_session_wait_exit(&session);
        pty_session_close(&session);
    }
    std::printf("menu frame: %zu bytes sent to the terminal (autowrap off included)\n", menu_bytes);
    if (std::getenv("BENCH_SHOW_BYTES") != nullptr) {
        for (char byte : menu_output) {
            std::printf(byte == 0x1b ? "\\e" : "%c", byte);
        }
        std::printf("\n");
    }
    std::printf("start to menu drawn: %.2f x the start of /bin/true (medians of %d runs under a pseudo-terminal)\n",
                median(menu_times) / median(true_times), runs);
    return 0;
}
