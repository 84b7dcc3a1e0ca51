// A file's new content put in place whole on Windows: a flushed temporary that ReplaceFileW puts
// under the name (keeping the old file's attributes, ACL and streams) or MoveFileExW gives a new
// name; a file with more than one link rewritten in place beside a kept copy of the old content.
#include "seam/host_seam.h"

#include <cerrno>
#include <cwchar>

#include "windows/file_calls.h"
#include "windows/file_names.h"

namespace {

constexpr int name_room = MAX_PATH;
constexpr int name_attempts = 100;
constexpr DWORD copy_piece = 4096;

// Windows' reasons as the C library's, for the line that says why.
struct ErrorMeaning {
    DWORD windows_error;
    int error;
};

constexpr ErrorMeaning error_meanings[] = {
    {ERROR_FILE_NOT_FOUND, ENOENT},   {ERROR_PATH_NOT_FOUND, ENOENT},   {ERROR_ACCESS_DENIED, EACCES},
    {ERROR_SHARING_VIOLATION, EBUSY}, {ERROR_LOCK_VIOLATION, EBUSY},    {ERROR_WRITE_PROTECT, EROFS},
    {ERROR_DISK_FULL, ENOSPC},        {ERROR_HANDLE_DISK_FULL, ENOSPC}, {ERROR_FILE_EXISTS, EEXIST},
    {ERROR_ALREADY_EXISTS, EEXIST},   {ERROR_INVALID_NAME, EINVAL},     {ERROR_FILENAME_EXCED_RANGE, ENAMETOOLONG},
    {ERROR_TOO_MANY_OPEN_FILES, EMFILE},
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

struct Paths {
    wchar_t name[name_room];
    wchar_t temporary[name_room];  // .NAME.NNNNNN
    wchar_t kept[name_room];       // NAME~, or NAME~NNNNNN where ReplaceFileW leaves the old file
};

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

bool close_now(ScopedHandle* file) {
    HANDLE handle = file->handle;
    file->handle = INVALID_HANDLE_VALUE;
    return handle == INVALID_HANDLE_VALUE || file->calls->close(handle) != FALSE;
}

bool write_all(const FileCalls* calls, HANDLE file, const char* bytes, size_t length) {
    while (length > 0) {
        DWORD part = length < 0x100000 ? static_cast<DWORD>(length) : 0x100000;
        DWORD done = 0;
        if (!calls->write(file, bytes, part, &done) || done == 0) {
            return false;
        }
        bytes += done;
        length -= done;
    }
    return true;
}

// The whole content of from, from its first byte, into to.
bool copy_content(const FileCalls* calls, HANDLE from, HANDLE to) {
    char piece[copy_piece];
    if (!calls->rewind(from)) {
        return false;
    }
    for (;;) {
        DWORD done = 0;
        if (!calls->read(from, piece, sizeof piece, &done)) {
            return false;
        }
        if (done == 0) {
            return true;
        }
        if (!write_all(calls, to, piece, done)) {
            return false;
        }
    }
}

// The file's new content from its first byte, on the drive.
bool rewrite(const FileCalls* calls, HANDLE file, const char* content, size_t length) {
    return calls->rewind(file) && calls->cut_here(file) && write_all(calls, file, content, length) &&
           calls->flush(file);
}

Replacement failed(Replacement replacement, ReplaceResult result, int error) {
    replacement.result = result;
    replacement.error = error;
    return replacement;
}

// With more than one link, the file itself is written, so that every name keeps the new
// content: its old content first goes whole into NAME~, on the drive; NAME~ goes once the new
// content is there, and its content goes back if the new one cannot be put there.
Replacement rewrite_in_place(const Paths* paths, const char* content, size_t length, const FileCalls* calls) {
    Replacement replacement{};
    ScopedHandle file(calls, calls->create(paths->name, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, OPEN_EXISTING,
                                           FILE_FLAG_OPEN_REPARSE_POINT));
    if (file.handle == INVALID_HANDLE_VALUE) {
        return failed(replacement, ReplaceResult::not_opened, error_of(calls->last_error()));
    }
    ScopedHandle kept(calls,
                      calls->create(paths->kept, GENERIC_READ | GENERIC_WRITE, 0, CREATE_NEW, FILE_ATTRIBUTE_NORMAL));
    if (kept.handle == INVALID_HANDLE_VALUE) {
        DWORD error = calls->last_error();
        if (error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS) {
            replacement.standing_copy = StandingCopy::earlier_copy;
        }
        return failed(replacement, ReplaceResult::not_opened, error_of(error));
    }
    if (!copy_content(calls, file.handle, kept.handle) || !calls->flush(kept.handle)) {
        int error = error_of(calls->last_error());
        close_now(&kept);
        calls->remove(paths->kept);
        return failed(replacement, ReplaceResult::not_opened, error);
    }
    if (!rewrite(calls, file.handle, content, length)) {
        int error = error_of(calls->last_error());
        bool put_back = calls->rewind(file.handle) && calls->cut_here(file.handle) &&
                        copy_content(calls, kept.handle, file.handle) && calls->flush(file.handle);
        close_now(&kept);
        if (put_back) {
            calls->remove(paths->kept);
        } else {
            replacement.copy = KeptCopy::kept;
        }
        return failed(replacement, ReplaceResult::not_written, error);
    }
    if (!close_now(&file)) {
        return failed(replacement, ReplaceResult::not_written, error_of(calls->last_error()));
    }
    close_now(&kept);
    calls->remove(paths->kept);
    replacement.result = ReplaceResult::written;
    return replacement;
}

// Creates .NAME.NNNNNN (or, for the backup, NAME~NNNNNN) beside the file, a name not taken; its
// number in number.
HANDLE create_beside(const FileCalls* calls, const wchar_t* name, bool backup, wchar_t* path, unsigned long* number) {
    for (int attempt = 0; attempt < name_attempts; ++attempt) {
        *number = (calls->name_number() + static_cast<unsigned long>(attempt)) % 1000000UL;
        int made = backup ? std::swprintf(path, name_room, L"%ls~%06lu", name, *number)
                          : std::swprintf(path, name_room, L".%ls.%06lu", name, *number);
        if (made < 0) {
            SetLastError(ERROR_FILENAME_EXCED_RANGE);
            return INVALID_HANDLE_VALUE;
        }
        HANDLE file = calls->create(path, GENERIC_WRITE, 0, CREATE_NEW, FILE_ATTRIBUTE_NORMAL);
        if (file != INVALID_HANDLE_VALUE) {
            return file;
        }
        DWORD error = calls->last_error();
        if (error != ERROR_FILE_EXISTS && error != ERROR_ALREADY_EXISTS) {
            return INVALID_HANDLE_VALUE;
        }
    }
    SetLastError(ERROR_FILE_EXISTS);
    return INVALID_HANDLE_VALUE;
}

// The new content in a temporary beside the file, on the drive, then under the name: by
// ReplaceFileW over an old file (which is left meanwhile under NAME~NNNNNN, a name taken first
// so that nothing else of that name is lost), by MoveFileExW for a new name.
Replacement replace_by_temporary(Paths* paths, bool old_file, const char* content, size_t length,
                                 const FileCalls* calls) {
    Replacement replacement{};
    unsigned long number = 0;
    ScopedHandle temporary(calls, create_beside(calls, paths->name, false, paths->temporary, &number));
    if (temporary.handle == INVALID_HANDLE_VALUE) {
        DWORD error = calls->last_error();
        return failed(replacement, error == ERROR_FILE_EXISTS ? ReplaceResult::not_written : ReplaceResult::not_opened,
                      error_of(error));
    }
    if (!write_all(calls, temporary.handle, content, length) || !calls->flush(temporary.handle) ||
        !close_now(&temporary)) {
        int error = error_of(calls->last_error());
        close_now(&temporary);
        calls->remove(paths->temporary);
        return failed(replacement, ReplaceResult::not_written, error);
    }
    if (!old_file) {
        if (!calls->move(paths->temporary, paths->name, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
            int error = error_of(calls->last_error());
            calls->remove(paths->temporary);
            return failed(replacement, ReplaceResult::not_written, error);
        }
        replacement.result = ReplaceResult::written;
        return replacement;
    }
    unsigned long backup_number = 0;
    ScopedHandle backup(calls, create_beside(calls, paths->name, true, paths->kept, &backup_number));
    if (backup.handle == INVALID_HANDLE_VALUE || !close_now(&backup)) {
        int error = error_of(calls->last_error());
        calls->remove(paths->temporary);
        return failed(replacement, ReplaceResult::not_written, error);
    }
    if (!calls->replace(paths->name, paths->temporary, paths->kept)) {
        DWORD error = calls->last_error();
        if (error == ERROR_UNABLE_TO_MOVE_REPLACEMENT_2 &&
            !calls->move(paths->kept, paths->name, MOVEFILE_WRITE_THROUGH)) {
            // The old file is under the backup's name alone.
            replacement.kept_beside = static_cast<long>(backup_number);
        } else {
            calls->remove(paths->kept);
        }
        calls->remove(paths->temporary);
        return failed(replacement, ReplaceResult::not_written, error_of(error));
    }
    if (!calls->remove(paths->kept)) {
        replacement.kept_beside = static_cast<long>(backup_number);
    }
    replacement.result = ReplaceResult::written;
    return replacement;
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
    Replacement replacement{};
    Paths paths{};
    if (MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, name, -1, paths.name, name_room) == 0 ||
        !windows_name_allowed(paths.name)) {
        return failed(replacement, ReplaceResult::not_opened, EINVAL);
    }
    // What stands at the name, its link not followed.
    ScopedHandle look(calls, calls->create(paths.name, 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                           OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS));
    BY_HANDLE_FILE_INFORMATION information{};
    if (look.handle == INVALID_HANDLE_VALUE) {
        DWORD error = calls->last_error();
        if (error != ERROR_FILE_NOT_FOUND) {
            return failed(replacement, ReplaceResult::not_opened, error_of(error));
        }
        return replace_by_temporary(&paths, false, content, length, calls);
    }
    if (!calls->information(look.handle, &information)) {
        return failed(replacement, ReplaceResult::not_opened, error_of(calls->last_error()));
    }
    close_now(&look);
    constexpr DWORD not_a_file = FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DEVICE;
    if ((information.dwFileAttributes & not_a_file) != 0) {
        return failed(replacement, ReplaceResult::not_opened, 0);
    }
    if ((information.dwFileAttributes & FILE_ATTRIBUTE_READONLY) != 0) {
        return failed(replacement, ReplaceResult::not_opened, EACCES);
    }
    if (information.nNumberOfLinks > 1) {
        std::swprintf(paths.kept, name_room, L"%ls%hs", paths.name, kept_copy_suffix);
        return rewrite_in_place(&paths, content, length, calls);
    }
    return replace_by_temporary(&paths, true, content, length, calls);
}
