// The program's one loop for writing bytes whole: the application file, standard output and the
// terminal all go through it.
#pragma once

#include <cstddef>
#include <sys/types.h>

using WriteCall = ssize_t (*)(int fd, const void* bytes, size_t count);
// Called when fd takes nothing for now (EAGAIN): true once it may take more, false to give up.
using WaitForRoom = bool (*)(int fd, void* context);

// Writes all length bytes to fd through write_call, again after an interruption, waiting through
// wait_for_room (nullptr: giving up) when fd is full. Gives the bytes written: length when whole,
// fewer with errno set when a write failed. Async-signal-safe where its two calls are.
size_t write_whole(WriteCall write_call, int fd, const char* bytes, size_t length, WaitForRoom wait_for_room,
                   void* context);

// As write(2), but giving -1 with errno EAGAIN rather than waiting when fd takes nothing now, even
// where fd is blocking (a pipe whose reader is not reading yet): what it writes at once is at most
// what the descriptor said it had room for. For write_whole, to write what goes out now. Each
// system's own.
ssize_t write_without_waiting(int fd, const void* bytes, size_t count);

// The calls with which lines go to standard output and standard error, as the host has them.
struct OutputCalls {
    WriteCall write;                  // as write(2), waiting while the output is full
    WriteCall write_without_waiting;  // as write_without_waiting above
    int (*is_terminal)(int fd);       // as isatty(3)
};

// The system's own.
const OutputCalls* system_output_calls();
