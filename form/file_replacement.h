// Putting a whole new content under a file's name in the current directory: a new file, or an old
// one replaced either by renaming a complete copy over it or by rewriting it in place.
#pragma once

#include <csignal>

#include "form/file_calls.h"

// The signals of a fault, which no mask can hold: sent from outside while the file is written, or
// raised by a fault, they first remove the temporary, then take their usual effect.
constexpr int file_fault_signals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGTRAP, SIGSYS, SIGABRT};

enum class ReplaceResult {
    written,
    not_opened,   // the name cannot take a file of the user's: nothing is changed
    not_written,  // the content could not be put on disk: any old file is as it was
};

// Writes all of bytes to fd through write_call, again after an interruption; false when it fails.
bool write_whole(ssize_t (*write_call)(int fd, const void* bytes, size_t count), int fd, const char* bytes, int length);

// Writes content (length bytes) as the file name, flushed to disk.
//  - No file there: a new one, 0666 less the umask, written beside under a temporary name and
//    renamed into place.
//  - An old regular file that the user may write, which a renamed copy would leave changed in
//    nothing but its content (the user's, of the group a new file gets, one link, no ACL or
//    extended attribute): the same, with its permission bits.
//  - Any other old regular file the user may write: rewritten in place, so that its owner,
//    group, ACL, attributes and hard links stay, with a copy of its old content kept beside it
//    until the new one is on disk (without the copy where the directory takes no new file).
// Links, FIFOs, directories, devices and sockets are refused untouched. A fault signal during the
// write removes the temporary before it takes effect, unless it holds the only whole old content.
ReplaceResult replace_file(const char* name, const char* content, int length, const FileCalls* calls);
