// The program's one loop for writing bytes whole: the application file, standard output and the
// terminal all go through it, on either host.
#pragma once

#include <cstddef>

#include "seam/host_seam.h"

// Called when fd takes nothing for now (EAGAIN): true once it may take more, false to give up.
using WaitForRoom = bool (*)(int fd, void* context);

// Writes all length bytes to fd through write_call, again after an interruption, waiting through
// wait_for_room (nullptr: giving up) when fd is full. Gives the bytes written: length when whole,
// fewer with errno set when a write failed. Async-signal-safe where its two calls are.
size_t write_whole(WriteCall write_call, int fd, const char* bytes, size_t length, WaitForRoom wait_for_room,
                   void* context);
