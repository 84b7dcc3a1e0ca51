// A file's new content put in place whole: by a renamed temporary, or rewritten in place.
#include "form/file_replacement.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <ctime>
#include <fcntl.h>
#include <unistd.h>

namespace {

// The temporary's name, where a fault signal's handler can reach it, and whether removing it
// loses nothing (it does once it may hold the only whole old content).
char temporary_path[512];
volatile sig_atomic_t temporary_disposable = 0;

constexpr int fault_signal_count = sizeof file_fault_signals / sizeof file_fault_signals[0];

void remove_temporary_and_reraise(int signal_number) {
    if (temporary_disposable != 0) {
        unlink(temporary_path);
    }
    struct sigaction action {};
    action.sa_handler = SIG_DFL;
    sigaction(signal_number, &action, nullptr);
    raise(signal_number);
}

struct FaultHandlers {
    struct sigaction before[fault_signal_count];
};

void catch_faults(FaultHandlers* handlers) {
    for (int index = 0; index < fault_signal_count; ++index) {
        struct sigaction action {};
        action.sa_handler = remove_temporary_and_reraise;
        action.sa_flags = SA_ONSTACK;
        sigfillset(&action.sa_mask);
        sigaction(file_fault_signals[index], &action, &handlers->before[index]);
    }
}

void release_faults(const FaultHandlers* handlers) {
    for (int index = 0; index < fault_signal_count; ++index) {
        sigaction(file_fault_signals[index], &handlers->before[index], nullptr);
    }
}

bool write_all(const FileCalls* calls, int fd, const char* bytes, int length) {
    return write_whole(calls->write, fd, bytes, length);
}

// A failure to create a file for want of room (space, quota, a free temporary name), which is no
// fault of the name: the content could not be written.
bool lacks_room(int error) {
    return error == ENOSPC || error == EDQUOT || error == EEXIST;
}

// Creates .NAME.NNNNNN beside the file, not yet taken, open for reading and writing; -1 with errno
// set when none could be created (EEXIST: no free name).
int create_temporary(const char* name, mode_t mode, const FileCalls* calls) {
    unsigned long seed = static_cast<unsigned long>(getpid()) * 2654435761UL;
    for (int attempt = 0; attempt < 100; ++attempt) {
        timespec now{};
        clock_gettime(CLOCK_REALTIME, &now);
        unsigned long suffix =
            (seed + static_cast<unsigned long>(now.tv_nsec) + static_cast<unsigned long>(attempt)) % 1000000UL;
        temporary_disposable = 0;
        int fitted = std::snprintf(temporary_path, sizeof temporary_path, ".%s.%06lu", name, suffix);
        if (fitted < 0 || fitted >= static_cast<int>(sizeof temporary_path)) {
            errno = ENAMETOOLONG;
            return -1;
        }
        int file = calls->open(temporary_path, O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC, mode);
        if (file >= 0) {
            temporary_disposable = 1;
            return file;
        }
        if (errno != EEXIST) {
            return -1;
        }
    }
    errno = EEXIST;
    return -1;
}

void remove_temporary(const FileCalls* calls) {
    temporary_disposable = 0;
    calls->unlink(temporary_path);
}

// The rename on disk too; a directory that cannot sync changes nothing.
void flush_directory(const FileCalls* calls) {
    int directory = calls->open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC, 0);
    if (directory >= 0) {
        calls->flush_to_disk(directory);
        calls->close(directory);
    }
}

// EINVAL: a file system that cannot sync, which is no fault of the data.
bool flushed(const FileCalls* calls, int fd) {
    return calls->flush_to_disk(fd) == 0 || errno == EINVAL;
}

// The whole content into the temporary, with the given permission bits (none: a new file's), on
// disk, then in place under its name.
ReplaceResult write_and_rename(const FileCalls* calls, int file, const char* name, const mode_t* permissions,
                               const char* content, int length) {
    bool written = write_all(calls, file, content, length);
    written = written && (permissions == nullptr || calls->change_mode(file, *permissions) == 0);
    written = written && flushed(calls, file);
    written = calls->close(file) == 0 && written;
    written = written && calls->rename(temporary_path, name) == 0;
    if (!written) {
        remove_temporary(calls);
        return ReplaceResult::not_written;
    }
    temporary_disposable = 0;
    flush_directory(calls);
    return ReplaceResult::written;
}

// Everything from one open file into another, from their starts, and the second cut to it.
bool copy_whole(const FileCalls* calls, int from, int to) {
    static char buffer[64 * 1024];
    if (calls->seek(from, 0, SEEK_SET) != 0 || calls->seek(to, 0, SEEK_SET) != 0) {
        return false;
    }
    off_t copied = 0;
    for (;;) {
        ssize_t count = calls->read(from, buffer, sizeof buffer);
        if (count < 0 && errno == EINTR) {
            continue;
        }
        if (count < 0) {
            return false;
        }
        if (count == 0) {
            return calls->truncate(to, copied) == 0;
        }
        if (!write_all(calls, to, buffer, static_cast<int>(count))) {
            return false;
        }
        copied += count;
    }
}

// The new content over the old file from its start, the rest cut off, on disk.
bool rewrite(const FileCalls* calls, int file, const char* content, int length) {
    return calls->seek(file, 0, SEEK_SET) == 0 && write_all(calls, file, content, length) &&
           calls->truncate(file, length) == 0 && flushed(calls, file);
}

// In place, so that the file keeps its owner, group, ACL, attributes and links. The old content
// waits in the temporary (backup >= 0) until the new one is on disk, and goes back if the new one
// cannot be put there; a copy that cannot be put back stays beside the file.
ReplaceResult rewrite_in_place(const FileCalls* calls, const char* name, int file, int backup, const char* content,
                               int length) {
    if (backup >= 0) {
        if (!copy_whole(calls, file, backup) || !flushed(calls, backup)) {
            calls->close(backup);
            remove_temporary(calls);
            calls->close(file);
            return ReplaceResult::not_written;
        }
        temporary_disposable = 0;  // the old file is about to change
    }
    bool written = rewrite(calls, file, content, length);
    bool closed = calls->close(file) == 0;
    if (written && closed) {
        if (backup >= 0) {
            calls->close(backup);
            remove_temporary(calls);
            flush_directory(calls);
        }
        return ReplaceResult::written;
    }
    if (backup >= 0) {
        // Closed above: the old content goes back through the name, no link followed.
        int again = calls->open(name, O_WRONLY | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC, 0);
        bool back = again >= 0 && copy_whole(calls, backup, again) && flushed(calls, again);
        if (again >= 0) {
            back = calls->close(again) == 0 && back;
        }
        calls->close(backup);
        if (back) {
            remove_temporary(calls);
        }
    }
    return ReplaceResult::not_written;
}

}  // namespace

bool write_whole(ssize_t (*write_call)(int fd, const void* bytes, size_t count), int fd, const char* bytes, int length) {
    while (length > 0) {
        ssize_t written = write_call(fd, bytes, static_cast<size_t>(length));
        if (written < 0 && errno == EINTR) {
            continue;
        }
        if (written <= 0) {
            return false;
        }
        bytes += written;
        length -= static_cast<int>(written);
    }
    return true;
}

ReplaceResult replace_file(const char* name, const char* content, int length, const FileCalls* calls) {
    FaultHandlers handlers{};
    catch_faults(&handlers);
    ReplaceResult result = ReplaceResult::not_opened;
    struct stat named {};
    if (lstat(name, &named) != 0) {
        if (errno == ENOENT) {
            int file = create_temporary(name, 0666, calls);  // less the umask, as for any new file
            if (file >= 0) {
                result = write_and_rename(calls, file, name, nullptr, content, length);
            } else {
                result = lacks_room(errno) ? ReplaceResult::not_written : ReplaceResult::not_opened;
            }
        }
        release_faults(&handlers);
        return result;
    }
    // Only a regular file that the user may write. Swapped for something else since the look, it
    // is refused here: no link is followed and no FIFO waits for a reader.
    int file = -1;
    bool readable = true;
    if (S_ISREG(named.st_mode)) {
        file = calls->open(name, O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0);
        if (file < 0 && errno == EACCES) {
            readable = false;
            file = calls->open(name, O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0);
        }
    }
    struct stat old {};
    if (file < 0 || fstat(file, &old) != 0 || !S_ISREG(old.st_mode) || old.st_dev != named.st_dev ||
        old.st_ino != named.st_ino) {
        if (file >= 0) {
            calls->close(file);
        }
        release_faults(&handlers);
        return ReplaceResult::not_opened;
    }
    int temporary = create_temporary(name, 0600, calls);
    if (temporary < 0) {
        int error = errno;
        if (error == EACCES || error == EPERM || error == EROFS) {
            // A directory that takes no new file: in place, without a copy, as a create-or-truncate would.
            result = rewrite_in_place(calls, name, file, -1, content, length);
        } else {
            calls->close(file);
            result = lacks_room(error) ? ReplaceResult::not_written : ReplaceResult::not_opened;
        }
        release_faults(&handlers);
        return result;
    }
    // A file made here now is what a renamed copy would be: the same owner and group mean that
    // renaming changes nothing but the content, when the old file has no other link and nothing
    // attached that a copy would lose.
    struct stat made {};
    bool same_owner = fstat(temporary, &made) == 0 && made.st_uid == old.st_uid && made.st_gid == old.st_gid;
    if (same_owner && old.st_nlink == 1 && calls->carries_attributes(file) == 0) {
        calls->close(file);
        mode_t permissions = old.st_mode & 0777;
        result = write_and_rename(calls, temporary, name, &permissions, content, length);
    } else if (readable) {
        result = rewrite_in_place(calls, name, file, temporary, content, length);
    } else {
        // An old content the user may not read cannot be kept: in place without a copy.
        calls->close(temporary);
        remove_temporary(calls);
        result = rewrite_in_place(calls, name, file, -1, content, length);
    }
    release_faults(&handlers);
    return result;
}
