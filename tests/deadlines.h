// Waits and reads with a deadline, for the tests' own child processes and pipes: a fault in the
// program fails a test with a message that says what was awaited, and never hangs it.
#pragma once

#include <string>
#include <sys/types.h>

// Waits for the child to end; on time, its wait status. Otherwise fails the test naming what,
// kills the child, and gives false.
bool wait_for_child(pid_t child, int* status, int timeout_ms, const char* what);

// Reads until the writer closes (or count bytes came, when count is above 0); fails the test
// naming what when the time runs out first.
bool read_with_deadline(int fd, std::string* text, int timeout_ms, const char* what, size_t count = 0);
