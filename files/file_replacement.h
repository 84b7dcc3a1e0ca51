// Putting a whole new content under a file's name in the current directory, so that after any
// failure, signal or kill the old content is whole under the name or in a kept copy beside it.
#pragma once

#include <cstddef>

// Each system's record of its own calls (files/file_calls.h on POSIX).
struct FileCalls;

enum class ReplaceResult {
    written,
    not_opened,   // the name cannot take the file, or its old content could not be kept: nothing is changed
    not_written,  // the content could not be put on disk: the old file is as it was, or kept (KeptCopy::kept)
};

// What stood at the kept copy's name (NAME~) before the run; it is left as it is.
enum class StandingCopy {
    none,
    earlier_copy,  // a file of its own: a copy an earlier run kept
    same_file,     // a second name of the file itself
};

// What became of this run's copy of the old content, NAME~, which the lines after the result name.
enum class KeptCopy {
    none,        // none was made, or it was removed once the new content or the old was in place
    kept,        // it stays beside the file, holding the whole old content
    taken_away,  // it was still needed (the old content could not be put back), but another program removed it
    replaced,    // another program put a file of its own at its name meanwhile; that file is left as it is
};

// As it stands before anything is tried: nothing opened, nothing changed.
struct Replacement {
    ReplaceResult result = ReplaceResult::not_opened;
    StandingCopy standing_copy = StandingCopy::none;
    KeptCopy copy = KeptCopy::none;
    // Where NAME~ was taken away or replaced while the old content still needed it (it could not be
    // put back): the number of the name it was written to from the copy still open, NAME~NNNNNN,
    // or -1; content_lost when no such file could be written either.
    long kept_beside = -1;
    bool content_lost = false;
    int error = 0;  // the reason (errno) the call that decided a failure gave; 0 where none did
};

// The kept copy's name is the file's with this after it, as editors name their backups.
constexpr char kept_copy_suffix[] = "~";

// Writes content (length bytes) as the file name, flushed to disk, directory included. Every
// signal that would end the program waits meanwhile.
//  - No file there: a new one, 0666 less the umask, written beside under a temporary name
//    (.NAME.NNNNNN) and renamed into place.
//  - An old regular file that the user may write, which a renamed copy would leave changed in
//    nothing but its content (owner, group, every mode bit, one link, no ACL, extended attribute
//    or inode flag of its own): the same, with its mode.
//  - Any other old regular file the user may write and read: rewritten in place, so that what it
//    carries stays. Its old content first goes whole into NAME~, on disk with its name; the old
//    file is then cut to nothing and written; NAME~ goes once the new content is on disk, and its
//    content goes back if the new one cannot be put there. NAME~ is removed only while it is still
//    this run's copy.
//  - An old file that needs the in-place path but whose content cannot be read, or whose copy
//    cannot be made beside it (a directory that takes no new file, NAME~ taken): not_opened.
// Links, FIFOs, directories, devices and sockets are refused untouched. A leftover .NAME.NNNNNN
// is never the only copy of anything.
Replacement replace_file(const char* name, const char* content, size_t length, const FileCalls* calls);
