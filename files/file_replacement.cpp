// A file's new content put in place whole: by a renamed temporary, or rewritten in place beside a
// kept copy of the old one.
#include "files/file_replacement.h"

#include <cerrno>
#include <cstdio>
#include <ctime>
#include <fcntl.h>
#include <unistd.h>

#include "signals/signal_handlers.h"
#include "files/write_loop.h"

namespace {

// No link followed, no FIFO waited on, no terminal taken as the controlling one.
constexpr int careful_open = O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;

struct Paths {
    const char* name;
    char temporary[512];
    char kept[512];
};

// A failure for want of room, of a free temporary name or of a working drive, which is no fault
// of the name: the content could not be written.
bool write_error(int error) {
    return error == ENOSPC || error == EDQUOT || error == EEXIST || error == EIO || error == EFBIG;
}

bool write_all(const FileCalls* calls, int fd, const char* bytes, size_t length) {
    return write_whole(calls->write, fd, bytes, length, nullptr, nullptr) == length;
}

// EINVAL: a file system that cannot flush, which is no fault of the data.
bool flushed(const FileCalls* calls, int fd) {
    return calls->flush_to_disk(fd) == 0 || errno == EINVAL;
}

// The directory's entries on disk: a new name, a rename, a removal.
bool flush_directory(const FileCalls* calls) {
    int directory = calls->open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC, 0);
    if (directory < 0) {
        return false;
    }
    bool done = flushed(calls, directory);
    return calls->close(directory) == 0 && done;
}

// Creates .NAME.NNNNNN beside the file, a name not taken, open for reading and writing; -1 with
// errno set when none could be created (EEXIST: no free name).
int create_temporary(Paths* paths, mode_t mode, const FileCalls* calls) {
    unsigned long seed = static_cast<unsigned long>(getpid()) * 2654435761UL;
    for (int attempt = 0; attempt < 100; ++attempt) {
        timespec now{};
        clock_gettime(CLOCK_REALTIME, &now);
        unsigned long suffix =
            (seed + static_cast<unsigned long>(now.tv_nsec) + static_cast<unsigned long>(attempt)) % 1000000UL;
        std::snprintf(paths->temporary, sizeof paths->temporary, ".%s.%06lu", paths->name, suffix);
        int file = calls->open(paths->temporary, O_RDWR | O_CREAT | O_EXCL | careful_open, mode);
        if (file >= 0) {
            signals_publish_disposable(paths->temporary, calls->unlink);
            return file;
        }
        if (errno != EEXIST) {
            return -1;
        }
    }
    errno = EEXIST;
    return -1;
}

void remove_temporary(const Paths* paths, const FileCalls* calls) {
    signals_clear_disposable();
    calls->unlink(paths->temporary);
}

// The temporary closed and gone.
void discard_temporary(const Paths* paths, int file, const FileCalls* calls) {
    calls->close(file);
    remove_temporary(paths, calls);
}

// The whole content into the temporary with the given mode (none: a new file's), on disk, then in
// place under the name. The mode goes on after the write, which clears the set-ID bits.
ReplaceResult write_and_rename(const FileCalls* calls, const Paths* paths, int file, const mode_t* mode,
                               const char* content, size_t length) {
    bool written = write_all(calls, file, content, length);
    if (written && mode != nullptr) {
        struct stat made {};
        written = calls->change_mode(file, *mode) == 0 && calls->status(file, &made) == 0 &&
                  (made.st_mode & 07777) == *mode;
    }
    written = written && flushed(calls, file);
    written = calls->close(file) == 0 && written;
    if (written) {
        signals_clear_disposable();  // from here it may be the file itself
        written = calls->rename(paths->temporary, paths->name) == 0;
    }
    if (!written) {
        remove_temporary(paths, calls);
        return ReplaceResult::not_written;
    }
    flush_directory(calls);  // the rename done, the old content or the new is there whatever this gives
    return ReplaceResult::written;
}

// Whether the temporary, renamed over the old file, would differ from it in nothing but its
// content: the same owner, group and mode (tried on it), one link, no ACL or extended attribute,
// and the inode flags a new file gets here.
bool renamed_copy_changes_only_content(const FileCalls* calls, int old_file, const struct stat* old, int temporary) {
    if (old->st_nlink != 1 || calls->carries_attributes(old_file) != 0) {
        return false;
    }
    unsigned long old_flags = 0;
    unsigned long new_flags = 0;
    if (calls->inode_flags(old_file, &old_flags) != 0 || calls->inode_flags(temporary, &new_flags) != 0 ||
        old_flags != new_flags) {
        return false;
    }
    mode_t mode = old->st_mode & 07777;
    struct stat made {};
    return calls->change_mode(temporary, mode) == 0 && calls->status(temporary, &made) == 0 &&
           made.st_uid == old->st_uid && made.st_gid == old->st_gid && (made.st_mode & 07777) == mode;
}

// The file cut to nothing, on disk, so that it never holds a mix of what it had and what it gets.
bool cut_to_nothing(const FileCalls* calls, int file) {
    return calls->truncate(file, 0) == 0 && calls->seek(file, 0, SEEK_SET) == 0 && flushed(calls, file);
}

// Everything in one open file from its start into another where it stands.
bool copy_whole(const FileCalls* calls, int from, int to) {
    static char buffer[64 * 1024];
    if (calls->seek(from, 0, SEEK_SET) != 0) {
        return false;
    }
    for (;;) {
        ssize_t count = calls->read(from, buffer, sizeof buffer);
        if (count < 0 && errno == EINTR) {
            continue;
        }
        if (count <= 0) {
            return count == 0;
        }
        if (!write_all(calls, to, buffer, static_cast<size_t>(count))) {
            return false;
        }
    }
}

// The file under the name opened again, if it is still the old one; -1 when it is not.
int reopen_same(const FileCalls* calls, const char* name, const struct stat* old) {
    int file = calls->open(name, O_WRONLY | careful_open, 0);
    struct stat now {};
    if (file >= 0 && (calls->status(file, &now) != 0 || !S_ISREG(now.st_mode) || now.st_dev != old->st_dev ||
                      now.st_ino != old->st_ino)) {
        calls->close(file);
        return -1;
    }
    return file;
}

// In place, so that the file keeps its owner, group, mode, ACL, attributes, flags and links. The
// copy is whole and on disk under NAME~, its directory entry too, before the old file is touched.
Replacement rewrite_in_place(const FileCalls* calls, const Paths* paths, int file, const struct stat* old,
                             int copy, const char* content, size_t length) {
    Replacement outcome{ReplaceResult::not_written, false, false};
    if (calls->change_mode(copy, 0600) != 0 || !copy_whole(calls, file, copy) || !flushed(calls, copy)) {
        discard_temporary(paths, copy, calls);
        calls->close(file);
        return outcome;
    }
    if (calls->link(paths->temporary, paths->kept) != 0) {
        int error = errno;
        discard_temporary(paths, copy, calls);
        calls->close(file);
        outcome.result = write_error(error) && error != EEXIST ? ReplaceResult::not_written : ReplaceResult::not_opened;
        return outcome;
    }
    signals_clear_disposable();
    if (calls->unlink(paths->temporary) != 0 || !flush_directory(calls)) {
        calls->close(copy);
        calls->close(file);
        outcome.copy_kept = calls->unlink(paths->kept) != 0;
        return outcome;
    }
    bool written = cut_to_nothing(calls, file) && write_all(calls, file, content, length) && flushed(calls, file);
    bool closed = written && calls->close(file) == 0;
    if (written && closed) {
        calls->close(copy);
        outcome.result = ReplaceResult::written;
        outcome.copy_kept = calls->unlink(paths->kept) != 0;
        flush_directory(calls);
        return outcome;
    }
    // The old content back: through the descriptor still open, or the name opened again once it
    // is seen to be the same file.
    int target = written ? reopen_same(calls, paths->name, old) : file;
    bool back = target >= 0 && cut_to_nothing(calls, target) && copy_whole(calls, copy, target) && flushed(calls, target);
    if (target >= 0) {
        back = calls->close(target) == 0 && back;
    }
    calls->close(copy);
    outcome.copy_kept = !back || calls->unlink(paths->kept) != 0;
    return outcome;
}

// Both names fit beside each other in the buffers.
bool make_paths(const char* name, Paths* paths) {
    paths->name = name;
    int temporary = std::snprintf(paths->temporary, sizeof paths->temporary, ".%s.000000", name);
    int kept = std::snprintf(paths->kept, sizeof paths->kept, "%s%s", name, kept_copy_suffix);
    return temporary > 0 && temporary < static_cast<int>(sizeof paths->temporary) && kept > 0 &&
           kept < static_cast<int>(sizeof paths->kept);
}

ReplaceResult write_new_file(const FileCalls* calls, Paths* paths, const char* content, size_t length) {
    int file = create_temporary(paths, 0666, calls);  // less the umask, as for any new file
    if (file < 0) {
        return write_error(errno) ? ReplaceResult::not_written : ReplaceResult::not_opened;
    }
    return write_and_rename(calls, paths, file, nullptr, content, length);
}

Replacement replace_old_file(const FileCalls* calls, Paths* paths, const struct stat* named, const char* content,
                             size_t length) {
    Replacement outcome{ReplaceResult::not_opened, false, false};
    // Only a regular file that the user may write. Swapped for something else since the look, it
    // is refused here.
    int file = -1;
    bool readable = true;
    if (S_ISREG(named->st_mode)) {
        file = calls->open(paths->name, O_RDWR | careful_open, 0);
        if (file < 0 && errno == EACCES) {
            readable = false;
            file = calls->open(paths->name, O_WRONLY | careful_open, 0);
        }
    }
    struct stat old {};
    if (file < 0 || calls->status(file, &old) != 0 || !S_ISREG(old.st_mode) || old.st_dev != named->st_dev ||
        old.st_ino != named->st_ino) {
        if (file >= 0) {
            calls->close(file);
        }
        return outcome;
    }
    int temporary = create_temporary(paths, 0600, calls);
    if (temporary < 0) {
        // With no file of its own beside the old one, there is no copy and no rename.
        outcome.result = write_error(errno) ? ReplaceResult::not_written : ReplaceResult::not_opened;
        calls->close(file);
        return outcome;
    }
    if (renamed_copy_changes_only_content(calls, file, &old, temporary)) {
        calls->close(file);
        mode_t mode = old.st_mode & 07777;
        outcome.result = write_and_rename(calls, paths, temporary, &mode, content, length);
        return outcome;
    }
    if (!readable) {
        // An old content that cannot be read cannot be kept: nothing is changed.
        discard_temporary(paths, temporary, calls);
        calls->close(file);
        return outcome;
    }
    return rewrite_in_place(calls, paths, file, &old, temporary, content, length);
}

}  // namespace

Replacement replace_file(const char* name, const char* content, size_t length, const FileCalls* calls) {
    Replacement outcome{ReplaceResult::not_opened, false, false};
    Paths paths{};
    if (!make_paths(name, &paths)) {
        return outcome;
    }
    HeldSignals signals{};
    signals_hold_for_file(&signals);
    struct stat standing {};
    bool earlier_copy = calls->look(paths.kept, &standing) == 0 && S_ISREG(standing.st_mode);
    if (calls->look(name, &standing) == 0) {
        outcome = replace_old_file(calls, &paths, &standing, content, length);
    } else if (errno == ENOENT) {
        outcome.result = write_new_file(calls, &paths, content, length);
    }
    outcome.earlier_copy_found = earlier_copy;
    signals_release_after_file(&signals);
    return outcome;
}
