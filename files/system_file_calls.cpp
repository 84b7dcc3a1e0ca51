// The record of the system's file calls, with the pieces that differ from one Unix to another,
// each chosen by a feature test: the flush to the drive, the check for ACLs and extended
// attributes, and the inode flags.
#include "files/system_file_calls.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#if __has_include(<sys/xattr.h>)
#include <sys/xattr.h>
#endif
#if defined(XATTR_NOFOLLOW) && __has_include(<sys/acl.h>)
#include <sys/acl.h>
#define ORVANE_ACL_EXTENDED 1
#endif
#if !__has_include(<sys/xattr.h>) && __has_include(<sys/extattr.h>)
#include <sys/extattr.h>
#endif
#if __has_include(<linux/fs.h>)
#include <linux/fs.h>
#include <sys/ioctl.h>
#endif

namespace {

int open_file(const char* path, int flags, mode_t mode) {
    return open(path, flags, mode);
}

int look(const char* path, struct stat* status) {
    return lstat(path, status);
}

// The data on the drive itself: F_FULLFSYNC where the system has it, as fsync alone reaches only
// the drive's cache there.
int flush_to_disk(int fd) {
#ifdef F_FULLFSYNC
    if (fcntl(fd, F_FULLFSYNC) == 0) {
        return 0;
    }
#endif
    return fsync(fd);
}

// A file system without attributes carries none.
[[maybe_unused]] bool has_none(int error) {
    return error == ENOTSUP || error == EOPNOTSUPP;
}

int carries_attributes(int fd) {
#if defined(XATTR_NOFOLLOW)
    // The form with an options argument, and the ACL apart, as it is no extended attribute there.
    ssize_t size = flistxattr(fd, nullptr, 0, 0);
    if (size < 0 && !has_none(errno)) {
        return -1;
    }
    if (size > 0) {
        return 1;
    }
#if defined(ORVANE_ACL_EXTENDED)
    acl_t acl = acl_get_fd_np(fd, ACL_TYPE_EXTENDED);
    if (acl != nullptr) {
        acl_free(acl);
        return 1;
    }
    return errno == ENOENT || has_none(errno) ? 0 : -1;
#else
    return -1;
#endif
#elif __has_include(<sys/xattr.h>)
    // On Linux an ACL is one of the extended attributes.
    ssize_t size = flistxattr(fd, nullptr, 0);
    if (size < 0) {
        return has_none(errno) ? 0 : -1;
    }
    return size > 0 ? 1 : 0;
#elif __has_include(<sys/extattr.h>)
    // The user's namespace; the system's, where ACLs live, only its owner may list.
    ssize_t size = extattr_list_fd(fd, EXTATTR_NAMESPACE_USER, nullptr, 0);
    if (size < 0 && !has_none(errno)) {
        return -1;
    }
    if (size > 0) {
        return 1;
    }
    size = extattr_list_fd(fd, EXTATTR_NAMESPACE_SYSTEM, nullptr, 0);
    if (size < 0) {
        return has_none(errno) ? 0 : -1;
    }
    return size > 0 ? 1 : 0;
#else
    static_cast<void>(fd);
    return -1;
#endif
}

int inode_flags(int fd, unsigned long* flags) {
#if defined(FS_IOC_GETFLAGS)
    int value = 0;  // the kernel takes an int, whatever the request's type says
    if (ioctl(fd, FS_IOC_GETFLAGS, &value) != 0) {
        if (errno == ENOTTY || errno == EINVAL || has_none(errno)) {
            *flags = 0;
            return 0;
        }
        return -1;
    }
    *flags = static_cast<unsigned int>(value);
    return 0;
#elif defined(UF_NODUMP)
    struct stat status {};
    if (fstat(fd, &status) != 0) {
        return -1;
    }
    *flags = status.st_flags;
    return 0;
#else
    static_cast<void>(fd);
    *flags = 0;
    return -1;
#endif
}

constexpr FileCalls calls{open_file, look,   fstat, read,   write,  lseek,              ftruncate,   fchmod,
                          flush_to_disk, close, rename, link, unlink, carries_attributes, inode_flags};

}  // namespace

const FileCalls* system_file_calls() {
    return &calls;
}
