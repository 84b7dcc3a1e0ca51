// The system calls with which the application file is written, in one record: the entry passes
// the system's own, tests pass ones that fail or keep a log.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

struct FileCalls {
    int (*open)(const char* path, int flags, mode_t mode);
    ssize_t (*read)(int fd, void* bytes, size_t count);
    ssize_t (*write)(int fd, const void* bytes, size_t count);
    off_t (*seek)(int fd, off_t offset, int whence);
    int (*truncate)(int fd, off_t length);
    int (*change_mode)(int fd, mode_t mode);
    int (*flush_to_disk)(int fd);  // the data on the drive itself, not in its cache
    int (*close)(int fd);
    int (*rename)(const char* from, const char* to);
    int (*unlink)(const char* path);
    // Whether an open file carries an access control list or extended attributes: 1 it does, 0
    // it does not, -1 this system cannot tell.
    int (*carries_attributes)(int fd);
};
