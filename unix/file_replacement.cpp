// A file's new content put in place whole: by a renamed temporary, or rewritten in place beside a
// kept copy of the old one.
#include "seam/host_seam.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

#include "unix/file_calls.h"
#include "unix/event_handlers.h"
#include "seam/write_loop.h"

namespace {

// No link followed, no FIFO waited on, no terminal taken as the controlling one.
constexpr int careful_open = O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;

struct Paths {
    const char* name;
    char temporary[512];
    char kept[512];
    char aside[512];  // where NAME~ is taken before it is removed: .NAME~.NNNNNN
    char beside[512];  // where the old content is written out beside the file first: .NAME~.NNNNNN
};

// A descriptor of the file layer's, closed on every way out of the scope that holds it unless
// close_now closed it first, where the close's own result counts.
struct ScopedDescriptor {
    const FileCalls* calls;
    int fd;
    ScopedDescriptor(const FileCalls* calls_made, int fd_opened) : calls(calls_made), fd(fd_opened) {}
    ScopedDescriptor(const ScopedDescriptor&) = delete;
    ScopedDescriptor& operator=(const ScopedDescriptor&) = delete;
    ~ScopedDescriptor() {
        if (fd >= 0) {
            calls->close(fd);
        }
    }
};

// Whether the descriptor closed well; it is closed either way.
bool close_now(ScopedDescriptor* descriptor) {
    int fd = descriptor->fd;
    descriptor->fd = -1;
    return fd < 0 || descriptor->calls->close(fd) == 0;
}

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

// The six digits of a name of the file layer's own (NNNNNN), for the attempt'th try at one.
unsigned long name_suffix(const FileCalls* calls, int attempt) {
    return (calls->name_number() + static_cast<unsigned long>(attempt)) % 1000000UL;
}

// Creates .NAME.NNNNNN beside the file, a name not taken, open for reading and writing; -1 with
// errno set when none could be created (EEXIST: no free name). A fault signal waits from before
// the file is there until it is published for the fault handler to remove.
int create_temporary(Paths* paths, mode_t mode, const FileCalls* calls) {
    for (int attempt = 0; attempt < 100; ++attempt) {
        unsigned long suffix = name_suffix(calls, attempt);
        std::snprintf(paths->temporary, sizeof paths->temporary, ".%s.%06lu", paths->name, suffix);
        sigset_t faults_before;
        signals_hold_faults(&faults_before);
        int file = calls->open(paths->temporary, O_RDWR | O_CREAT | O_EXCL | careful_open, mode);
        int error = errno;
        if (file >= 0) {
            signals_publish_disposable(paths->temporary, calls->unlink);
        }
        signals_release_faults(&faults_before);
        if (file >= 0) {
            return file;
        }
        if (error != EEXIST) {
            errno = error;
            return -1;
        }
    }
    errno = EEXIST;
    return -1;
}

// The published temporary, its name removed on every way out of the scope that holds it, unless
// a rename took the name or it was let go (let_go). Unpublished only once its name is gone, so
// that a fault in between removes what is not there. Declared before the guard of its descriptor,
// so that the descriptor is closed first.
struct ScopedTemporary {
    const FileCalls* calls;
    const Paths* paths;
    bool there;
    ScopedTemporary(const FileCalls* calls_made, const Paths* paths_made, bool created)
        : calls(calls_made), paths(paths_made), there(created) {}
    ScopedTemporary(const ScopedTemporary&) = delete;
    ScopedTemporary& operator=(const ScopedTemporary&) = delete;
    ~ScopedTemporary() {
        if (there) {
            calls->unlink(paths->temporary);
            signals_clear_disposable();
        }
    }
};

// The temporary's name is no longer the file layer's to remove: renamed into place, or removed.
void let_go(ScopedTemporary* temporary) {
    temporary->there = false;
    signals_clear_disposable();
}

// The open file given the mode, as far as its file system keeps modes: one that keeps none (FAT)
// fails the change, which is no failure where the file has that mode already.
bool given_mode(const FileCalls* calls, int fd, mode_t mode, struct stat* made) {
    calls->change_mode(fd, mode);
    if (calls->status(fd, made) != 0) {
        return false;
    }
    if ((made->st_mode & 07777) != mode) {
        errno = EPERM;  // the reason to give: the file system would not take the mode
        return false;
    }
    return true;
}

// The copy of the old content given 0600, or at least no mode that lets anyone do more with it than
// the old file does: a file system that reports the change done but keeps the mount's mode for
// every file (NTFS through ntfs-3g) loses nothing by it.
bool private_copy(const FileCalls* calls, int copy, const struct stat* old, struct stat* made) {
    calls->change_mode(copy, 0600);
    if (calls->status(copy, made) != 0) {
        return false;
    }
    mode_t mode = made->st_mode & 07777;
    if ((mode & ~mode_t{0600}) != 0 && (mode & ~(old->st_mode & 0777)) != 0) {
        errno = EPERM;
        return false;
    }
    return true;
}

// The whole content into the temporary with the given mode (none: a new file's), on disk, then in
// place under the name. The mode goes on after the write, which clears the set-ID bits.
ReplaceResult write_and_rename(const FileCalls* calls, const Paths* paths, ScopedTemporary* temporary,
                               ScopedDescriptor* file, const mode_t* mode, const char* content, size_t length,
                               int* error) {
    bool written = write_all(calls, file->fd, content, length);
    struct stat made {};
    written = written && (mode == nullptr || given_mode(calls, file->fd, *mode, &made));
    written = written && flushed(calls, file->fd);
    *error = written ? 0 : errno;
    bool closed = close_now(file);
    *error = written && !closed ? errno : *error;
    written = written && closed && calls->rename(paths->temporary, paths->name) == 0;
    if (!written) {
        *error = *error != 0 ? *error : errno;
        return ReplaceResult::not_written;
    }
    let_go(temporary);  // the rename took its name: a fault meanwhile removed nothing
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
    struct stat made {};
    return given_mode(calls, temporary, old->st_mode & 07777, &made) && made.st_uid == old->st_uid &&
           made.st_gid == old->st_gid;
}

// The file cut to nothing, on disk, so that it never holds a mix of what it had and what it gets.
bool cut_to_nothing(const FileCalls* calls, int file) {
    return calls->truncate(file, 0) == 0 && calls->seek(file, 0, SEEK_SET) == 0 && flushed(calls, file);
}

// The bytes from..end of one open file into another at the same offsets; a read that finds the
// end first ends the copy.
bool copy_range(const FileCalls* calls, int from, int to, off_t start, off_t end) {
    static char buffer[64 * 1024];
    if (calls->seek(from, start, SEEK_SET) != start || calls->seek(to, start, SEEK_SET) != start) {
        return false;
    }
    for (off_t at = start; at < end;) {
        off_t left = end - at;
        size_t wanted = left < static_cast<off_t>(sizeof buffer) ? static_cast<size_t>(left) : sizeof buffer;
        ssize_t count = calls->read(from, buffer, wanted);
        if (count < 0 && errno == EINTR) {
            continue;
        }
        if (count <= 0) {
            return count == 0;
        }
        if (!write_all(calls, to, buffer, static_cast<size_t>(count))) {
            return false;
        }
        at += count;
    }
    return true;
}

// Where the data from offset on begins and ends (the next hole), as the file system keeps them;
// false with errno set when it cannot tell. A system without SEEK_DATA, or a file system that
// keeps no holes, has all of it as data.
bool next_data(const FileCalls* calls, int fd, off_t offset, off_t end, off_t* data, off_t* hole) {
    *data = offset;
    *hole = end;
#if defined(SEEK_DATA) && defined(SEEK_HOLE)
    off_t found = calls->seek(fd, offset, SEEK_DATA);
    if (found < 0) {
        if (errno == ENXIO) {  // only a hole from here to the end
            *data = end;
            return true;
        }
        return errno == EINVAL;
    }
    *data = found;
    *hole = calls->seek(fd, found, SEEK_HOLE);
    return *hole >= 0;
#else
    static_cast<void>(calls);
    static_cast<void>(fd);
    return true;
#endif
}

// Everything in one open file into another, which holds nothing: the holes of a sparse file kept
// as holes, so that its copy takes no more room than it does.
bool copy_whole(const FileCalls* calls, int from, int to) {
    off_t end = calls->seek(from, 0, SEEK_END);
    if (end < 0) {
        return false;
    }
    off_t data = 0;
    for (off_t hole = 0; hole < end;) {
        if (!next_data(calls, from, hole, end, &data, &hole)) {
            return false;
        }
        if (data < end && !copy_range(calls, from, to, data, hole < end ? hole : end)) {
            return false;
        }
    }
    return calls->truncate(to, end) == 0;  // a hole at the end, too
}

// What stands at path (NAME~, or the name it was taken away to) now, for this run's copy open as
// copy: still the copy, nothing, another program's file, or what cannot be told (a look that
// failed), which is never taken for the copy: nothing is removed on a guess.
enum class CopyLook { copy, gone, other, unknown };

CopyLook look_for_the_copy(const FileCalls* calls, const char* path, int copy) {
    struct stat held {};
    struct stat named {};
    if (calls->status(copy, &held) != 0) {
        return CopyLook::unknown;
    }
    if (calls->look(path, &named) != 0) {
        return errno == ENOENT ? CopyLook::gone : CopyLook::unknown;
    }
    return named.st_dev == held.st_dev && named.st_ino == held.st_ino ? CopyLook::copy : CopyLook::other;
}

// What a look says of this run's copy, as the lines after the result say it.
KeptCopy said_of(CopyLook look) {
    switch (look) {
    case CopyLook::copy:
        return KeptCopy::kept;
    case CopyLook::gone:
        return KeptCopy::taken_away;
    case CopyLook::other:
        return KeptCopy::replaced;
    case CopyLook::unknown:
        break;
    }
    return KeptCopy::unknown;
}

// NAME~ no longer needed: removed where it is surely still the copy. Gone already, nothing is lost
// by it. Where the system can, the name is first taken away whole, to a name of the program's own
// (.NAME~.NNNNNN), and looked at there, so that a file another program puts at NAME~ meanwhile is
// never the one removed: whatever is not surely the copy goes back, and where it cannot, it stays
// where it was taken (left_aside). Elsewhere a look, then the removal.
KeptCopy remove_copy(const FileCalls* calls, Paths* paths, int copy, long* left_aside) {
    unsigned long number = name_suffix(calls, 0);
    int made = std::snprintf(paths->aside, sizeof paths->aside, ".%s.%06lu", paths->kept, number);
    bool fits = made > 0 && made < static_cast<int>(sizeof paths->aside);  // as make_paths saw to
    // A fault signal waits from before the copy is taken away until it is published for the fault
    // handler to remove, once seen to be the copy, so that none leaves it under the other name.
    sigset_t faults_before;
    signals_hold_faults(&faults_before);
    bool taken = fits && calls->rename_no_replace(paths->kept, paths->aside) == 0;
    int error = errno;
    CopyLook moved = taken ? look_for_the_copy(calls, paths->aside, copy) : CopyLook::gone;
    if (moved == CopyLook::copy) {
        signals_publish_disposable(paths->aside, calls->unlink);
    }
    signals_release_faults(&faults_before);
    if (taken) {
        if (moved == CopyLook::copy && calls->unlink(paths->aside) == 0) {
            signals_clear_disposable();
            return KeptCopy::none;
        }
        signals_clear_disposable();
        if (calls->rename_no_replace(paths->aside, paths->kept) != 0) {
            *left_aside = static_cast<long>(number);
        }
        return said_of(moved);
    }
    if (fits && error == ENOENT) {
        return KeptCopy::none;
    }
    CopyLook standing = look_for_the_copy(calls, paths->kept, copy);
    if (standing == CopyLook::copy) {
        return calls->unlink(paths->kept) == 0 ? KeptCopy::none : KeptCopy::kept;
    }
    return standing == CopyLook::gone ? KeptCopy::none : said_of(standing);
}

// A name for the file at from that replaces nothing: a second link, the first then removed, or
// where the file system keeps no links, a rename that never replaces. 0, or -1 with errno set
// (EEXIST: the name is taken).
int name_without_replacing(const FileCalls* calls, const char* from, const char* to) {
    if (calls->link(from, to) == 0) {
        calls->unlink(from);
        return 0;
    }
    if (errno == EEXIST) {
        return -1;
    }
    return calls->rename_no_replace(from, to);
}

// The old content, now only in the copy still open, written whole to a file of its own beside the
// name: under a name of the program's own (.NAME~.NNNNNN) first, flushed and closed, then given its
// own, NAME~NNNNNN (the same number where that is free), by a name that replaces nothing, the
// directory flushed after. A start of it never passes for all of it: where it cannot be written
// whole (a full disk), nothing of it stays and the content is lost. Whole, it is never removed:
// where its flush or close failed, or it can have no name of its own, it stays under the first
// (kept_aside), said to be there.
void keep_beside(const FileCalls* calls, Paths* paths, int copy, Replacement* outcome) {
    char name[sizeof paths->kept + 8];
    for (int attempt = 0; attempt < 100; ++attempt) {
        unsigned long number = name_suffix(calls, attempt);
        int made = std::snprintf(paths->beside, sizeof paths->beside, ".%s.%06lu", paths->kept, number);
        if (made <= 0 || made >= static_cast<int>(sizeof paths->beside)) {
            break;
        }
        ScopedDescriptor written(calls, calls->open(paths->beside, O_RDWR | O_CREAT | O_EXCL | careful_open, 0600));
        if (written.fd < 0 && errno == EEXIST) {
            continue;
        }
        if (written.fd < 0) {
            break;
        }
        if (!copy_whole(calls, copy, written.fd)) {
            close_now(&written);
            calls->unlink(paths->beside);
            break;
        }
        bool on_disk = flushed(calls, written.fd);
        on_disk = close_now(&written) && on_disk;
        outcome->kept_aside = static_cast<long>(number);
        outcome->kept_aside_on_disk = on_disk;
        if (!on_disk) {
            return;
        }
        for (int named = 0; named < 100; ++named) {
            unsigned long own = named == 0 ? number : name_suffix(calls, attempt + named);
            std::snprintf(name, sizeof name, "%s%06lu", paths->kept, own);
            if (name_without_replacing(calls, paths->beside, name) == 0) {
                outcome->kept_aside = -1;
                outcome->kept_beside = static_cast<long>(own);
                flush_directory(calls);
                return;
            }
            if (errno != EEXIST) {
                return;
            }
        }
        return;
    }
    outcome->content_lost = true;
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

// A failure before the old file is touched, nothing changed by it: for want of room, a working drive
// or a free name for a file of the program's own, the content could not be written; for want of a
// descriptor, of leave, or of the copy's own name (taken), the name cannot take the file now.
ReplaceResult unchanged_because(int error) {
    return write_error(error) && error != EEXIST ? ReplaceResult::not_written : ReplaceResult::not_opened;
}

// What stands at path, the copy's name, which the copy could not take: left as it is, and named.
InTheWay what_is_in_the_way(const FileCalls* calls, const char* path) {
    struct stat found {};
    if (calls->look(path, &found) != 0) {
        return InTheWay::none;
    }
    if (S_ISREG(found.st_mode)) {
        return InTheWay::file;
    }
    if (S_ISDIR(found.st_mode)) {
        return InTheWay::directory;
    }
    return S_ISLNK(found.st_mode) ? InTheWay::symbolic_link : InTheWay::other_kind;
}

// In place, so that the file keeps its owner, group, mode, ACL, attributes, flags and links. The
// copy is whole and on disk under NAME~, its directory entry too, before the old file is touched.
// Every descriptor is closed, and the copy's temporary name removed, by the guards on every way out.
Replacement rewrite_in_place(const FileCalls* calls, Paths* paths, ScopedDescriptor* file,
                             const struct stat* old, ScopedTemporary* temporary, ScopedDescriptor* copy,
                             const char* content, size_t length) {
    Replacement outcome{};
    outcome.result = ReplaceResult::not_written;
    struct stat made {};
    if (!private_copy(calls, copy->fd, old, &made) || !copy_whole(calls, file->fd, copy->fd) ||
        !flushed(calls, copy->fd)) {
        outcome.error = errno;
        outcome.result = unchanged_because(outcome.error);
        return outcome;
    }
    if (calls->link(paths->temporary, paths->kept) != 0) {
        outcome.error = errno;
        outcome.result = unchanged_because(outcome.error);
        if (outcome.error == EEXIST) {
            outcome.in_the_way = what_is_in_the_way(calls, paths->kept);
            outcome.error_at_copy = true;
        }
        return outcome;
    }
    // The copy's temporary name goes before it is unpublished, so that a fault in between leaves no
    // second name of it; should it stay, the old file is still untouched.
    bool unlinked = calls->unlink(paths->temporary) == 0;
    if (!unlinked || !flush_directory(calls)) {
        outcome.error = errno;
        outcome.result = unchanged_because(outcome.error);
        close_now(file);
        outcome.copy = remove_copy(calls, paths, copy->fd, &outcome.left_aside);
        close_now(copy);
        let_go(temporary);
        return outcome;
    }
    let_go(temporary);
    bool written = cut_to_nothing(calls, file->fd) && write_all(calls, file->fd, content, length) &&
                   flushed(calls, file->fd);
    bool closed = written && close_now(file);
    outcome.error = written && closed ? 0 : errno;
    if (written && closed) {
        outcome.result = ReplaceResult::written;
        outcome.copy = remove_copy(calls, paths, copy->fd, &outcome.left_aside);
        close_now(copy);
        flush_directory(calls);
        return outcome;
    }
    // The old content back: through the descriptor still open, or the name opened again once it
    // is seen to be the same file.
    ScopedDescriptor reopened(calls, written ? reopen_same(calls, paths->name, old) : -1);
    ScopedDescriptor* target = written ? &reopened : file;
    bool back = target->fd >= 0 && cut_to_nothing(calls, target->fd) && copy_whole(calls, copy->fd, target->fd) &&
                flushed(calls, target->fd);
    back = target->fd >= 0 && close_now(target) && back;
    if (back) {
        outcome.copy = remove_copy(calls, paths, copy->fd, &outcome.left_aside);
        return outcome;
    }
    // Not back, the old content is wanted: in NAME~ where that is surely still the copy, else
    // written out from the copy still open to a file of its own beside the name.
    CopyLook standing = look_for_the_copy(calls, paths->kept, copy->fd);
    outcome.copy = said_of(standing);
    if (standing != CopyLook::copy) {
        keep_beside(calls, paths, copy->fd, &outcome);
    }
    return outcome;
}

// Both names fit beside each other in the buffers.
bool make_paths(const char* name, Paths* paths) {
    paths->name = name;
    int temporary = std::snprintf(paths->temporary, sizeof paths->temporary, ".%s.000000", name);
    int kept = std::snprintf(paths->kept, sizeof paths->kept, "%s%s", name, kept_copy_suffix);
    int aside = std::snprintf(paths->aside, sizeof paths->aside, ".%s.000000", paths->kept);
    // The copy beside, NAME~NNNNNN, is no longer than its first name, .NAME~.NNNNNN, which fits.
    return temporary > 0 && temporary < static_cast<int>(sizeof paths->temporary) && kept > 0 &&
           kept < static_cast<int>(sizeof paths->kept) && aside > 0 && aside < static_cast<int>(sizeof paths->aside);
}

ReplaceResult write_new_file(const FileCalls* calls, Paths* paths, const char* content, size_t length, int* error) {
    int created = create_temporary(paths, 0666, calls);  // less the umask, as for any new file
    if (created < 0) {
        *error = errno;
        return write_error(errno) ? ReplaceResult::not_written : ReplaceResult::not_opened;
    }
    ScopedTemporary temporary(calls, paths, true);
    ScopedDescriptor file(calls, created);
    return write_and_rename(calls, paths, &temporary, &file, nullptr, content, length, error);
}

Replacement replace_old_file(const FileCalls* calls, Paths* paths, const struct stat* named, const char* content,
                             size_t length) {
    Replacement outcome{};
    // Only a regular file that the user may write. Swapped for something else since the look, it
    // is refused here.
    ScopedDescriptor file(calls, -1);
    bool readable = true;
    if (S_ISREG(named->st_mode)) {
        file.fd = calls->open(paths->name, O_RDWR | careful_open, 0);
        if (file.fd < 0 && errno == EACCES) {
            readable = false;
            file.fd = calls->open(paths->name, O_WRONLY | careful_open, 0);
        }
    }
    struct stat old {};
    if (file.fd < 0 || calls->status(file.fd, &old) != 0) {
        outcome.error = S_ISREG(named->st_mode) ? errno : 0;
        return outcome;
    }
    if (!S_ISREG(old.st_mode) || old.st_dev != named->st_dev || old.st_ino != named->st_ino) {
        return outcome;
    }
    int created = create_temporary(paths, 0600, calls);
    if (created < 0) {
        // With no file of its own beside the old one, there is no copy and no rename.
        outcome.error = errno;
        outcome.result = write_error(errno) ? ReplaceResult::not_written : ReplaceResult::not_opened;
        return outcome;
    }
    ScopedTemporary temporary(calls, paths, true);
    ScopedDescriptor made(calls, created);
    if (renamed_copy_changes_only_content(calls, file.fd, &old, made.fd)) {
        close_now(&file);
        mode_t mode = old.st_mode & 07777;
        outcome.result = write_and_rename(calls, paths, &temporary, &made, &mode, content, length, &outcome.error);
        return outcome;
    }
    if (!readable) {
        outcome.error = EACCES;
        return outcome;  // an old content that cannot be read cannot be kept: nothing is changed
    }
    return rewrite_in_place(calls, paths, &file, &old, &temporary, &made, content, length);
}

// What stands at NAME~ beside the file standing at the name (if any).
StandingCopy standing_copy(const FileCalls* calls, const Paths* paths, const struct stat* named) {
    struct stat kept {};
    if (calls->look(paths->kept, &kept) != 0 || !S_ISREG(kept.st_mode)) {
        return StandingCopy::none;
    }
    bool same = named != nullptr && kept.st_dev == named->st_dev && kept.st_ino == named->st_ino;
    return same ? StandingCopy::same_file : StandingCopy::earlier_copy;
}

}  // namespace

Replacement replace_file(const char* name, const char* content, size_t length, const FileCalls* calls) {
    Replacement outcome{};
    Paths paths{};
    if (!make_paths(name, &paths)) {
        outcome.error = ENAMETOOLONG;
        return outcome;
    }
    HeldSignals signals{};
    signals_hold_for_file(&signals);
    struct stat named {};
    bool old_there = calls->look(name, &named) == 0;
    int error = errno;
    StandingCopy standing = standing_copy(calls, &paths, old_there ? &named : nullptr);
    if (old_there) {
        outcome = replace_old_file(calls, &paths, &named, content, length);
    } else if (error == ENOENT) {
        outcome.result = write_new_file(calls, &paths, content, length, &outcome.error);
    } else {
        outcome.error = error;
    }
    outcome.standing_copy = standing;
    signals_release_after_file(&signals);
    return outcome;
}
