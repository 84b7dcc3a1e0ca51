// Every system call with which a file is put under a name, in one record: the entry passes the
// system's own, tests pass ones that fail, keep a log or end the process at a chosen call.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

struct FileCalls {
    int (*open)(const char* path, int flags, mode_t mode);
    int (*look)(const char* path, struct stat* status);  // lstat: a link is not followed
    int (*status)(int fd, struct stat* status);
    ssize_t (*read)(int fd, void* bytes, size_t count);
    ssize_t (*write)(int fd, const void* bytes, size_t count);
    off_t (*seek)(int fd, off_t offset, int whence);
    int (*truncate)(int fd, off_t length);
    int (*change_mode)(int fd, mode_t mode);
    int (*flush_to_disk)(int fd);  // the data on the drive itself, not in its cache
    int (*close)(int fd);
    int (*rename)(const char* from, const char* to);
    int (*link)(const char* from, const char* to);  // a second name, never over one that is taken
    // A rename that never replaces a name that is taken (EEXIST); -1 with ENOSYS or EINVAL where the
    // system or the file system cannot make one.
    int (*rename_no_replace)(const char* from, const char* to);
    int (*unlink)(const char* path);
    // Whether an open file carries an access control list or extended attributes: 1 it does, 0
    // it does not, -1 this system cannot tell.
    int (*carries_attributes)(int fd);
    // The file's inode flags (append-only, no-dump, compressed and the like) into flags: 0, or -1
    // when this system cannot tell. A file system without them gives 0 and no flags.
    int (*inode_flags)(int fd, unsigned long* flags);
    // A number for a temporary's name, another at each call as far as the system can tell (the
    // process and the clock), so that two runs beside one file seldom try the same name.
    unsigned long (*name_number)();
};
