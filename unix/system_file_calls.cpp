// The record of the system's file calls, with the pieces that differ from one Unix to another,
// each chosen by a feature test: the flush to the drive, the check for ACLs and extended
// attributes, and the inode flags.
#include "unix/system_file_calls.h"

#include <cerrno>
#include <cstdio>
#include <ctime>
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
#define ORVANE_EXTATTR 1
#if __has_include(<sys/acl.h>) && defined(_PC_ACL_NFS4) && defined(_PC_ACL_EXTENDED)
#include <sys/acl.h>
#define ORVANE_ACL_TRIVIAL 1
#endif
#endif
#if __has_include(<linux/fs.h>)
#include <linux/fs.h>
#include <sys/ioctl.h>
#endif
#if __has_include(<sys/syscall.h>)
#include <sys/syscall.h>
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

}  // namespace

int attributes_listed(long size, int error) {
    if (size < 0) {
        return has_none(error) ? 0 : -1;
    }
    return size > 0 ? 1 : 0;
}

namespace {

#if defined(ORVANE_EXTATTR)
// What one namespace of extended attributes lists: 1 something, 0 nothing, -1 with errno set
// when it cannot be listed.
int lists_attributes(int fd, int name_space) {
    ssize_t size = extattr_list_fd(fd, name_space, nullptr, 0);
    return attributes_listed(static_cast<long>(size), errno);
}

#if defined(ORVANE_ACL_TRIVIAL)
// An ACL of the kind the file system keeps (pathconf_name says whether it does) that says more
// than the mode: 1 it does, 0 it does not or the file system keeps none, -1 cannot tell.
int carries_acl(int fd, int pathconf_name, acl_type_t type) {
    errno = 0;
    long kept = fpathconf(fd, pathconf_name);
    if (kept <= 0) {
        return kept == 0 || errno == 0 || errno == EINVAL ? 0 : -1;
    }
    acl_t acl = acl_get_fd_np(fd, type);
    if (acl == nullptr) {
        return -1;
    }
    int trivial = 0;
    int carries = acl_is_trivial_np(acl, &trivial) == 0 ? (trivial != 0 ? 0 : 1) : -1;
    acl_free(acl);
    return carries;
}
#endif
#endif

// Of two looks at a file, each 1 (it carries something), 0 (nothing) or -1 (cannot tell): it
// carries something when either says so, and nothing only when both say so.
[[maybe_unused]] int either(int first, int second) {
    if (first == 1 || second == 1) {
        return 1;
    }
    return first < 0 || second < 0 ? -1 : 0;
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
    return attributes_listed(static_cast<long>(size), errno);
#elif defined(ORVANE_EXTATTR)
    // ACLs are no extended attributes here: an NFSv4 ACL (ZFS's kind) and a POSIX.1e one are read
    // as ACLs; a trivial one is only the mode.
#if defined(ORVANE_ACL_TRIVIAL)
    int acls = either(carries_acl(fd, _PC_ACL_NFS4, ACL_TYPE_NFS4), carries_acl(fd, _PC_ACL_EXTENDED, ACL_TYPE_ACCESS));
#else
    int acls = -1;
#endif
    // The user's namespace anyone may list; the system's, where UFS keeps those ACLs and MAC
    // labels, only the superuser. For anyone else its ACLs were read above, and a label it may
    // hold is there only where the file system keeps labels, which is then "cannot tell".
    int system = lists_attributes(fd, EXTATTR_NAMESPACE_SYSTEM);
#if defined(_PC_MAC_PRESENT)
    if (system < 0 && errno == EPERM) {
        errno = 0;
        long labels = fpathconf(fd, _PC_MAC_PRESENT);
        system = labels > 0 || (labels < 0 && errno != 0 && errno != EINVAL) ? -1 : 0;
    }
#endif
    return either(acls, either(lists_attributes(fd, EXTATTR_NAMESPACE_USER), system));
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

// Linux's renameat2, through its system call, which every C library there reaches where it
// declares syscall (not with only POSIX visible).
int rename_no_replace(const char* from, const char* to) {
#if defined(SYS_renameat2) && defined(RENAME_NOREPLACE) && (defined(_DEFAULT_SOURCE) || defined(_GNU_SOURCE))
    return static_cast<int>(syscall(SYS_renameat2, AT_FDCWD, from, AT_FDCWD, to, RENAME_NOREPLACE));
#else
    static_cast<void>(from);
    static_cast<void>(to);
    errno = ENOSYS;
    return -1;
#endif
}

unsigned long name_number() {
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    return static_cast<unsigned long>(getpid()) * 2654435761UL + static_cast<unsigned long>(now.tv_nsec);
}

constexpr FileCalls calls{open_file, look,   fstat, read,              write,  lseek,
                          ftruncate, fchmod, flush_to_disk, close, rename, link,
                          rename_no_replace, unlink, carries_attributes, inode_flags, name_number};

}  // namespace

const FileCalls* system_file_calls() {
    return &calls;
}
