// What differs from one Unix to another in the host layer, chosen by feature tests: the clock and
// the waits on the terminal.
#pragma once

#include <csignal>
#include <cstdint>
#include <ctime>

// Milliseconds of the monotonic clock, 64-bit on every system.
std::int64_t monotonic_milliseconds();
// A timespec's milliseconds, and the wait from now until a deadline, never negative.
std::int64_t milliseconds_of(const timespec& time);
timespec wait_until(std::int64_t deadline_ms, std::int64_t now_ms);

// Waits until fd can be read, up to timeout (none: for ever), with mask in force meanwhile.
// Gives 1 when it can, 0 when the time ran out, -1 with errno set (EINTR: a signal came).
// select, since poll does not work on a terminal everywhere; past select's limit, ppoll.
int wait_readable(int fd, const timespec* timeout, const sigset_t* mask);
// Waits until fd takes more output, up to timeout_ms (negative: for ever); as wait_readable.
int wait_writable(int fd, int timeout_ms);

// A descriptor on the same file that the waits above take: fd itself, or a copy below select's
// limit (FD_SETSIZE) with fd closed; -1 with errno EMFILE where neither that nor poll can serve.
int descriptor_for_waiting(int fd);
