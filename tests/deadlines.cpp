// The deadlines: poll for reads, WNOHANG for waits, against the steady clock.
#include "tests/deadlines.h"

#include <chrono>
#include <csignal>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;

// Turns a deadline into the time that remains, which both helpers below recompute on each pass so
// that repeated waits share one limit. wait_for_child polls the child's state and
// read_with_deadline waits for input in poll. Never negative, as poll would take that as no limit;
// less than 1 ms counts as 0.
int milliseconds_left(Clock::time_point deadline) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return left > 0 ? static_cast<int>(left) : 0;
}

}  // namespace

bool wait_for_child(pid_t child, int* status, int timeout_ms, const char* what) {
    Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(timeout_ms);
    for (;;) {
        // Gives 0 while the child still runs. Asking before looking at the clock lets a child that
        // has just ended count even when the time is up.
        pid_t ended = waitpid(child, status, WNOHANG);
        if (ended == child) {
            return true;
        }
        if (ended < 0 || milliseconds_left(deadline) == 0) {
            ADD_FAILURE() << what << ": not ended within " << timeout_ms << " ms";
            kill(child, SIGKILL);
            // Collects the killed child, which would otherwise stay behind as a zombie.
            waitpid(child, status, 0);
            return false;
        }
        usleep(2000);
    }
}

bool read_with_deadline(int fd, std::string* text, int timeout_ms, const char* what, size_t count) {
    Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(timeout_ms);
    char buffer[4096];
    while (count == 0 || text->size() < count) {
        pollfd ready{fd, POLLIN, 0};
        if (poll(&ready, 1, milliseconds_left(deadline)) <= 0) {
            ADD_FAILURE() << what << ": nothing more within " << timeout_ms << " ms (" << text->size() << " bytes so far)";
            return false;
        }
        // Never asks for more than is missing, so bytes after the first count stay in the
        // descriptor for a later read.
        size_t wanted = count == 0 ? sizeof buffer : std::min(sizeof buffer, count - text->size());
        ssize_t length = read(fd, buffer, wanted);
        if (length <= 0) {
            return count == 0;
        }
        text->append(buffer, static_cast<size_t>(length));
    }
    return true;
}
