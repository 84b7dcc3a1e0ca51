// A file's new content put in place whole on Windows: a flushed temporary that ReplaceFileW puts
// under the name (keeping the old file's attributes, ACL and streams) or MoveFileExW gives a new
// name; a file with more than one link rewritten in place beside a kept copy of the old content.
#include "seam/host_seam.h"

#include <cerrno>
#include <cwchar>

#include "windows/event_handlers.h"
#include "windows/file_calls.h"
#include "windows/file_names.h"

namespace {

constexpr int name_room = MAX_PATH;
constexpr int name_attempts = 100;
constexpr DWORD copy_piece = 64 * 1024;

// Windows' reasons as the C library's, for the line that says why.
struct ErrorMeaning {
    DWORD windows_error;
    int error;
};

constexpr ErrorMeaning error_meanings[] = {
    {ERROR_FILE_NOT_FOUND, ENOENT},     {ERROR_PATH_NOT_FOUND, ENOENT},       {ERROR_ACCESS_DENIED, EACCES},
    {ERROR_SHARING_VIOLATION, EBUSY},   {ERROR_LOCK_VIOLATION, EBUSY},        {ERROR_WRITE_PROTECT, EROFS},
    {ERROR_DISK_FULL, ENOSPC},          {ERROR_HANDLE_DISK_FULL, ENOSPC},     {ERROR_FILE_EXISTS, EEXIST},
    {ERROR_ALREADY_EXISTS, EEXIST},     {ERROR_INVALID_NAME, EINVAL},         {ERROR_FILENAME_EXCED_RANGE, ENAMETOOLONG},
    {ERROR_TOO_MANY_OPEN_FILES, EMFILE}, {ERROR_NOT_ENOUGH_MEMORY, ENOMEM},   {ERROR_OUTOFMEMORY, ENOMEM},
    {ERROR_INVALID_PARAMETER, EINVAL},  {ERROR_NOT_SUPPORTED, ENOTSUP},       {ERROR_DIRECTORY, ENOTDIR},
    {ERROR_DIR_NOT_EMPTY, ENOTEMPTY},   {ERROR_NOT_SAME_DEVICE, EXDEV},       {ERROR_CANT_RESOLVE_FILENAME, ELOOP},
    {ERROR_DELETE_PENDING, EBUSY},      {ERROR_NETNAME_DELETED, EIO},         {ERROR_CRC, EIO},
};

int error_of(DWORD windows_error) {
    for (const ErrorMeaning& meaning : error_meanings) {
        if (meaning.windows_error == windows_error) {
            return meaning.error;
        }
    }
    return EIO;
}

// The names Windows keeps for its devices, in any directory, with any extension.
constexpr const wchar_t* device_names[] = {
    L"CON",  L"PRN",  L"AUX",  L"NUL",  L"COM1", L"COM2", L"COM3", L"COM4", L"COM5", L"COM6", L"COM7",
    L"COM8", L"COM9", L"LPT1", L"LPT2", L"LPT3", L"LPT4", L"LPT5", L"LPT6", L"LPT7", L"LPT8", L"LPT9",
};

bool is_device_name(const wchar_t* name) {
    size_t stem = 0;
    while (name[stem] != L'\0' && name[stem] != L'.') {
        ++stem;
    }
    while (stem > 0 && name[stem - 1] == L' ') {
        --stem;
    }
    for (const wchar_t* device : device_names) {
        if (std::wcslen(device) == stem && _wcsnicmp(device, name, stem) == 0) {
            return true;
        }
    }
    return false;
}

// The names beside the file: a temporary of the new content or of the copy (.NAME.NNNNNN); the
// copy's name (NAME~); the old content written out beside, or the old file moved aside while the
// new one takes its place, under a name of the program's own first (.NAME~.NNNNNN); its own name
// where it is whole and on the drive (NAME~NNNNNN).
struct Paths {
    wchar_t name[name_room];
    wchar_t temporary[name_room];
    wchar_t kept[name_room];
    wchar_t aside[name_room];
    wchar_t beside[name_room];
};

constexpr const wchar_t temporary_form[] = L".%ls.%06lu";
constexpr const wchar_t aside_form[] = L".%ls.%06lu";  // of NAME~
constexpr const wchar_t beside_form[] = L"%ls%06lu";   // of NAME~

// A handle of the file layer's, closed on every way out of the scope that holds it unless
// close_now closed it first, where the close's own result counts.
struct ScopedHandle {
    const FileCalls* calls;
    HANDLE handle;
    ScopedHandle(const FileCalls* calls_made, HANDLE opened) : calls(calls_made), handle(opened) {}
    ScopedHandle(const ScopedHandle&) = delete;
    ScopedHandle& operator=(const ScopedHandle&) = delete;
    ~ScopedHandle() {
        if (handle != INVALID_HANDLE_VALUE) {
            calls->close(handle);
        }
    }
};

// The temporary a crash removes (it holds part of a new content, or a copy of the old while the
// old file is untouched), from its creation until the scope that holds it ends or it takes a name
// that keeps it.
struct ScopedDisposable {
    explicit ScopedDisposable(const wchar_t* path) { publish_disposable(path); }
    ScopedDisposable(const ScopedDisposable&) = delete;
    ScopedDisposable& operator=(const ScopedDisposable&) = delete;
    ~ScopedDisposable() { clear_disposable(); }
};

bool close_now(ScopedHandle* file) {
    HANDLE handle = file->handle;
    file->handle = INVALID_HANDLE_VALUE;
    return handle == INVALID_HANDLE_VALUE || file->calls->close(handle) != FALSE;
}

// The open file removed as it closes, and closed: false where it stays. A handle is closed
// whatever its close gives, and the removal takes effect with it.
bool remove_and_close(ScopedHandle* file) {
    bool removed = file->handle != INVALID_HANDLE_VALUE && file->calls->remove_open(file->handle) != FALSE;
    close_now(file);
    return removed;
}

// A write that takes nothing ends the loop as a failure, rather than being tried for ever.
bool write_all(const FileCalls* calls, HANDLE file, const char* bytes, size_t length) {
    while (length > 0) {
        DWORD part = length < 0x100000 ? static_cast<DWORD>(length) : 0x100000;
        DWORD done = 0;
        if (!calls->write(file, bytes, part, &done)) {
            return false;
        }
        if (done == 0) {
            SetLastError(ERROR_WRITE_FAULT);
            return false;
        }
        bytes += done;
        length -= done;
    }
    return true;
}

// The whole content of from, from its first byte, into to, which is cut where it ends.
bool copy_content(const FileCalls* calls, HANDLE from, HANDLE to) {
    static char piece[copy_piece];
    if (!calls->rewind(from) || !calls->rewind(to)) {
        return false;
    }
    for (;;) {
        DWORD done = 0;
        if (!calls->read(from, piece, sizeof piece, &done)) {
            return false;
        }
        if (done == 0) {
            return calls->cut_here(to) != FALSE;
        }
        if (!write_all(calls, to, piece, done)) {
            return false;
        }
    }
}

// The file's new content from its first byte, nothing of the old after it, on the drive.
bool rewrite(const FileCalls* calls, HANDLE file, const char* content, size_t length) {
    return calls->rewind(file) && calls->cut_here(file) && write_all(calls, file, content, length) &&
           calls->cut_here(file) && calls->flush(file);
}

Replacement failed(Replacement replacement, ReplaceResult result, int error) {
    replacement.result = result;
    replacement.error = error;
    return replacement;
}

// A failure before the old file is touched, nothing changed by it: for want of room or of a free
// name for a file of the program's own, the content could not be written; for anything else the
// name cannot take the file now.
ReplaceResult unchanged_because(DWORD error) {
    int reason = error_of(error);
    return reason == ENOSPC || reason == EIO || reason == EEXIST ? ReplaceResult::not_written : ReplaceResult::not_opened;
}

// What stands at a name, its link not followed.
struct Look {
    enum { gone, found, unknown } state;
    BY_HANDLE_FILE_INFORMATION information;
    DWORD error;
};

Look look_at(const FileCalls* calls, const wchar_t* name) {
    Look look{Look::unknown, {}, 0};
    ScopedHandle seen(calls, calls->create(name, 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                           OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS));
    if (seen.handle == INVALID_HANDLE_VALUE) {
        look.error = calls->last_error();
        look.state = look.error == ERROR_FILE_NOT_FOUND || look.error == ERROR_PATH_NOT_FOUND ? Look::gone : Look::unknown;
        return look;
    }
    if (!calls->information(seen.handle, &look.information)) {
        look.error = calls->last_error();
        return look;
    }
    look.state = Look::found;
    return look;
}

constexpr DWORD not_a_file = FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DEVICE;

bool same_file(const BY_HANDLE_FILE_INFORMATION& a, const BY_HANDLE_FILE_INFORMATION& b) {
    return a.dwVolumeSerialNumber == b.dwVolumeSerialNumber && a.nFileIndexHigh == b.nFileIndexHigh &&
           a.nFileIndexLow == b.nFileIndexLow;
}

InTheWay in_the_way_of(const Look& look) {
    if (look.state != Look::found) {
        return InTheWay::none;
    }
    DWORD attributes = look.information.dwFileAttributes;
    if ((attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
        return InTheWay::symbolic_link;
    }
    if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
        return InTheWay::directory;
    }
    return (attributes & FILE_ATTRIBUTE_DEVICE) != 0 ? InTheWay::other_kind : InTheWay::file;
}

// Creates a file beside the name under form (a name, then a number), one not taken, open for
// access with share; its number in number. INVALID_HANDLE_VALUE with the last error set
// (ERROR_FILE_EXISTS: every number tried is taken).
HANDLE create_beside(const FileCalls* calls, const wchar_t* form, const wchar_t* name, wchar_t* path, DWORD access,
                     DWORD share, unsigned long* number) {
    for (int attempt = 0; attempt < name_attempts; ++attempt) {
        *number = (calls->name_number() + static_cast<unsigned long>(attempt)) % 1000000UL;
        if (std::swprintf(path, name_room, form, name, *number) < 0) {
            SetLastError(ERROR_FILENAME_EXCED_RANGE);
            return INVALID_HANDLE_VALUE;
        }
        HANDLE file = calls->create(path, access, share, CREATE_NEW, FILE_ATTRIBUTE_NORMAL);
        if (file != INVALID_HANDLE_VALUE) {
            return file;
        }
        DWORD error = calls->last_error();
        if (error != ERROR_FILE_EXISTS && error != ERROR_ALREADY_EXISTS) {
            SetLastError(error);
            return INVALID_HANDLE_VALUE;
        }
    }
    SetLastError(ERROR_FILE_EXISTS);
    return INVALID_HANDLE_VALUE;
}

// The old content, now only in the copy still open, written whole to a file of its own beside the
// name: under .NAME~.NNNNNN first, flushed and closed, then moved (replacing nothing, written
// through) to NAME~NNNNNN, the same number where that is free. A start of it never passes for all
// of it: where it cannot be written whole, nothing of it stays. Whole, it is never removed: where
// its flush or close failed, or it can have no name of its own, it stays under the first.
void keep_beside(const FileCalls* calls, Paths* paths, HANDLE copy, Replacement* outcome) {
    unsigned long number = 0;
    ScopedHandle written(calls, create_beside(calls, aside_form, paths->kept, paths->aside, GENERIC_READ | GENERIC_WRITE | DELETE,
                                              FILE_SHARE_DELETE, &number));
    if (written.handle == INVALID_HANDLE_VALUE) {
        outcome->content_lost = true;
        return;
    }
    if (!copy_content(calls, copy, written.handle)) {
        remove_and_close(&written);
        outcome->content_lost = true;
        return;
    }
    bool on_disk = calls->flush(written.handle) != FALSE;
    on_disk = close_now(&written) && on_disk;
    outcome->kept_aside = static_cast<long>(number);
    outcome->kept_aside_on_disk = on_disk;
    if (!on_disk) {
        return;
    }
    for (int attempt = 0; attempt < name_attempts; ++attempt) {
        unsigned long own = attempt == 0 ? number : (calls->name_number() + static_cast<unsigned long>(attempt)) % 1000000UL;
        std::swprintf(paths->beside, name_room, beside_form, paths->kept, own);
        if (calls->move(paths->aside, paths->beside, MOVEFILE_WRITE_THROUGH)) {
            outcome->kept_aside = -1;
            outcome->kept_beside = static_cast<long>(own);
            return;
        }
        DWORD error = calls->last_error();
        if (error != ERROR_FILE_EXISTS && error != ERROR_ALREADY_EXISTS) {
            return;
        }
    }
}

// NAME~ no longer needed: removed through a handle of its own once that is seen to be this run's
// copy (copied), so that a file another program put there meanwhile is never the one removed;
// what cannot be looked at is left, removed on no guess.
KeptCopy remove_the_copy(const FileCalls* calls, const wchar_t* kept, const BY_HANDLE_FILE_INFORMATION& copied) {
    ScopedHandle named(calls, calls->create(kept, DELETE | FILE_READ_ATTRIBUTES,
                                            FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, OPEN_EXISTING,
                                            FILE_FLAG_OPEN_REPARSE_POINT));
    if (named.handle == INVALID_HANDLE_VALUE) {
        DWORD error = calls->last_error();
        return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND ? KeptCopy::none : KeptCopy::unknown;
    }
    BY_HANDLE_FILE_INFORMATION information{};
    if (!calls->information(named.handle, &information)) {
        return KeptCopy::unknown;
    }
    if (!same_file(information, copied)) {
        return KeptCopy::replaced;
    }
    return remove_and_close(&named) ? KeptCopy::none : KeptCopy::kept;
}

// The file under the name opened again, if it is still the old one.
HANDLE reopen_same(const FileCalls* calls, const wchar_t* name, const BY_HANDLE_FILE_INFORMATION& old) {
    HANDLE file = calls->create(name, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, OPEN_EXISTING,
                                FILE_FLAG_OPEN_REPARSE_POINT);
    BY_HANDLE_FILE_INFORMATION now{};
    if (file != INVALID_HANDLE_VALUE && (!calls->information(file, &now) || !same_file(now, old))) {
        calls->close(file);
        return INVALID_HANDLE_VALUE;
    }
    return file;
}

// With more than one link, the file itself is written, so that every name keeps the new content.
// Its old content first goes whole into a copy of the program's own, on the drive, which only
// then takes the name NAME~ (a move that replaces nothing, written through); the copy goes once
// the new content is there, and its content goes back if the new one cannot be put there. The
// copy is removed through its own handle, so that a file another program put at NAME~ meanwhile
// is never the one removed.
Replacement rewrite_in_place(Paths* paths, const char* content, size_t length, const FileCalls* calls,
                             Replacement outcome) {
    ScopedHandle file(calls, calls->create(paths->name, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, OPEN_EXISTING,
                                           FILE_FLAG_OPEN_REPARSE_POINT));
    BY_HANDLE_FILE_INFORMATION old{};
    if (file.handle == INVALID_HANDLE_VALUE || !calls->information(file.handle, &old)) {
        return failed(outcome, ReplaceResult::not_opened, error_of(calls->last_error()));
    }
    unsigned long number = 0;
    ScopedHandle copy(calls, create_beside(calls, temporary_form, paths->name, paths->temporary,
                                           GENERIC_READ | GENERIC_WRITE | DELETE, FILE_SHARE_DELETE, &number));
    if (copy.handle == INVALID_HANDLE_VALUE) {
        DWORD error = calls->last_error();
        return failed(outcome, unchanged_because(error), error_of(error));
    }
    ScopedDisposable disposable(paths->temporary);
    if (!copy_content(calls, file.handle, copy.handle) || !calls->flush(copy.handle)) {
        DWORD error = calls->last_error();
        remove_and_close(&copy);
        return failed(outcome, unchanged_because(error), error_of(error));
    }
    // The copy's identity taken before it moves: wine forgets a moved file's volume on its handle.
    BY_HANDLE_FILE_INFORMATION copied{};
    bool known = calls->information(copy.handle, &copied) != FALSE;
    if (!calls->move(paths->temporary, paths->kept, MOVEFILE_WRITE_THROUGH)) {
        DWORD error = calls->last_error();
        remove_and_close(&copy);
        if (error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS) {
            outcome.in_the_way = in_the_way_of(look_at(calls, paths->kept));
            outcome.error_at_copy = true;
            return failed(outcome, ReplaceResult::not_opened, EEXIST);
        }
        return failed(outcome, unchanged_because(error), error_of(error));
    }
    // From here the copy is NAME~, whole on the drive: no crash removes it.
    clear_disposable();
    if (rewrite(calls, file.handle, content, length) && close_now(&file)) {
        outcome.result = ReplaceResult::written;
        outcome.copy = known ? remove_the_copy(calls, paths->kept, copied) : KeptCopy::unknown;
        return outcome;
    }
    outcome = failed(outcome, ReplaceResult::not_written, error_of(calls->last_error()));
    // The old content back: through the handle still open, or the name opened again once it is
    // seen to be the same file.
    ScopedHandle reopened(calls, file.handle == INVALID_HANDLE_VALUE ? reopen_same(calls, paths->name, old)
                                                                     : INVALID_HANDLE_VALUE);
    ScopedHandle* target = file.handle != INVALID_HANDLE_VALUE ? &file : &reopened;
    bool back = target->handle != INVALID_HANDLE_VALUE && copy_content(calls, copy.handle, target->handle) &&
                calls->flush(target->handle);
    back = close_now(target) && back;
    if (back) {
        outcome.copy = known ? remove_the_copy(calls, paths->kept, copied) : KeptCopy::unknown;
        return outcome;
    }
    // Not back, the old content is wanted: in NAME~ where that is surely still the copy, else
    // written out from the copy still open to a file of its own beside the name.
    Look standing = look_at(calls, paths->kept);
    if (standing.state == Look::found && known) {
        outcome.copy = same_file(standing.information, copied) ? KeptCopy::kept : KeptCopy::replaced;
    } else {
        outcome.copy = standing.state == Look::gone ? KeptCopy::taken_away : KeptCopy::unknown;
    }
    if (outcome.copy != KeptCopy::kept) {
        keep_beside(calls, paths, copy.handle, &outcome);
    }
    return outcome;
}

// The new content in a temporary beside the file, on the drive, then under the name: by
// ReplaceFileW over an old file, which is left meanwhile under .NAME~.NNNNNN, a name of the
// program's own taken first so that nothing else is replaced, and removed once the new file is in
// place; by MoveFileExW for a new name.
Replacement replace_by_temporary(Paths* paths, bool old_file, const char* content, size_t length,
                                 const FileCalls* calls, Replacement outcome) {
    unsigned long number = 0;
    ScopedHandle temporary(calls, create_beside(calls, temporary_form, paths->name, paths->temporary,
                                                GENERIC_WRITE | DELETE, FILE_SHARE_DELETE, &number));
    if (temporary.handle == INVALID_HANDLE_VALUE) {
        DWORD error = calls->last_error();
        return failed(outcome, unchanged_because(error), error_of(error));
    }
    ScopedDisposable disposable(paths->temporary);
    if (!write_all(calls, temporary.handle, content, length) || !calls->flush(temporary.handle)) {
        DWORD error = calls->last_error();
        remove_and_close(&temporary);
        return failed(outcome, ReplaceResult::not_written, error_of(error));
    }
    if (!close_now(&temporary)) {
        DWORD error = calls->last_error();
        calls->remove(paths->temporary);
        return failed(outcome, ReplaceResult::not_written, error_of(error));
    }
    if (!old_file) {
        if (!calls->move(paths->temporary, paths->name, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
            DWORD error = calls->last_error();
            calls->remove(paths->temporary);
            return failed(outcome, ReplaceResult::not_written, error_of(error));
        }
        outcome.result = ReplaceResult::written;
        return outcome;
    }
    unsigned long backup_number = 0;
    ScopedHandle backup(calls, create_beside(calls, aside_form, paths->kept, paths->aside, GENERIC_WRITE, 0, &backup_number));
    if (backup.handle == INVALID_HANDLE_VALUE || !close_now(&backup)) {
        DWORD error = calls->last_error();
        calls->remove(paths->temporary);
        return failed(outcome, ReplaceResult::not_written, error_of(error));
    }
    if (!calls->replace(paths->name, paths->temporary, paths->aside)) {
        DWORD error = calls->last_error();
        if (error == ERROR_UNABLE_TO_MOVE_REPLACEMENT_2 && !calls->move(paths->aside, paths->name, MOVEFILE_WRITE_THROUGH)) {
            // The old file is under the backup's name alone.
            outcome.kept_aside = static_cast<long>(backup_number);
            outcome.kept_aside_on_disk = true;
        } else {
            calls->remove(paths->aside);
        }
        calls->remove(paths->temporary);
        return failed(outcome, ReplaceResult::not_written, error_of(error));
    }
    if (!calls->remove(paths->aside)) {
        outcome.kept_aside = static_cast<long>(backup_number);
        outcome.kept_aside_on_disk = true;
    }
    outcome.result = ReplaceResult::written;
    return outcome;
}

}  // namespace

bool windows_name_allowed(const wchar_t* name) {
    if (name[0] == L'\0' || is_device_name(name)) {
        return false;
    }
    size_t length = 0;
    for (; name[length] != L'\0'; ++length) {
        if (name[length] < 0x20 || std::wcschr(L"<>:\"/\\|?*", name[length]) != nullptr) {
            return false;
        }
    }
    return name[length - 1] != L'.' && name[length - 1] != L' ';
}

Replacement replace_file(const char* name, const char* content, size_t length, const FileCalls* calls) {
    Replacement outcome{};
    Paths paths{};
    if (MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, name, -1, paths.name, name_room) == 0 ||
        !windows_name_allowed(paths.name) ||
        std::swprintf(paths.kept, name_room, L"%ls%hs", paths.name, kept_copy_suffix) < 0 ||
        std::swprintf(paths.aside, name_room, aside_form, paths.kept, 0UL) < 0) {
        return failed(outcome, ReplaceResult::not_opened, EINVAL);
    }
    Look named = look_at(calls, paths.name);
    if (named.state == Look::unknown) {
        return failed(outcome, ReplaceResult::not_opened, error_of(named.error));
    }
    // What stands at NAME~ beside it: a copy an earlier run kept, or a second name of the file.
    Look kept = look_at(calls, paths.kept);
    if (kept.state == Look::found && (kept.information.dwFileAttributes & not_a_file) == 0) {
        bool same = named.state == Look::found && same_file(named.information, kept.information);
        outcome.standing_copy = same ? StandingCopy::same_file : StandingCopy::earlier_copy;
    }
    if (named.state == Look::gone) {
        return replace_by_temporary(&paths, false, content, length, calls, outcome);
    }
    if ((named.information.dwFileAttributes & not_a_file) != 0) {
        return failed(outcome, ReplaceResult::not_opened, 0);
    }
    if ((named.information.dwFileAttributes & FILE_ATTRIBUTE_READONLY) != 0) {
        return failed(outcome, ReplaceResult::not_opened, EACCES);
    }
    if (named.information.nNumberOfLinks > 1) {
        return rewrite_in_place(&paths, content, length, calls, outcome);
    }
    return replace_by_temporary(&paths, true, content, length, calls, outcome);
}
