// The record of the system's file calls.
#include "terminal/system_file_calls.h"

#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "terminal/platform.h"

namespace {

// Gathers the system's file calls in one constant table that all callers share; open is variadic,
// so a wrapper with three fixed parameters takes its place.
int open_file(const char* path, int flags, mode_t mode) {
    return open(path, flags, mode);
}

constexpr FileCalls calls{open_file, read, write, lseek, ftruncate, fchmod,
                          flush_file_to_disk, close, rename, unlink, file_carries_attributes};

}  // namespace

const FileCalls* system_file_calls() {
    return &calls;
}
