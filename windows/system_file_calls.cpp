// Windows' own calls for putting a file under a name.
#include "windows/file_calls.h"

namespace {

// Gives the file-replacing code its Win32 calls through one constant table, each returning the
// system's result unchanged. The calls on an open file work from the handle, the others from a
// name.
HANDLE create(const wchar_t* name, DWORD access, DWORD share, DWORD disposition, DWORD flags) {
    return CreateFileW(name, access, share, nullptr, disposition, flags, nullptr);
}
BOOL information(HANDLE file, BY_HANDLE_FILE_INFORMATION* information) {
    return GetFileInformationByHandle(file, information);
}
BOOL read(HANDLE file, void* bytes, DWORD count, DWORD* done) { return ReadFile(file, bytes, count, done, nullptr); }
BOOL write(HANDLE file, const void* bytes, DWORD count, DWORD* done) {
    return WriteFile(file, bytes, count, done, nullptr);
}
BOOL rewind(HANDLE file) { return SetFilePointerEx(file, LARGE_INTEGER{}, nullptr, FILE_BEGIN); }
// The file ends at the handle's current position, so where the last read, write or rewind left it
// decides what is kept.
BOOL cut_here(HANDLE file) { return SetEndOfFile(file); }
BOOL flush(HANDLE file) { return FlushFileBuffers(file); }
BOOL close(HANDLE file) { return CloseHandle(file); }
BOOL replace(const wchar_t* name, const wchar_t* replacement, const wchar_t* backup) {
    return ReplaceFileW(name, replacement, backup, 0, nullptr, nullptr);
}
BOOL move(const wchar_t* from, const wchar_t* to, DWORD flags) { return MoveFileExW(from, to, flags); }
BOOL remove(const wchar_t* name) { return DeleteFileW(name); }
BOOL remove_open(HANDLE file) {
    // Marks the file for deletion through its handle, which needs DELETE access; the name goes
    // once the handles are closed.
    FILE_DISPOSITION_INFO disposition{TRUE};
    return SetFileInformationByHandle(file, FileDispositionInfo, &disposition, sizeof disposition);
}
DWORD last_error() { return GetLastError(); }
unsigned long name_number() {
    // Process 2 at tick 1000 gives 2 * 7919 + 1000 = 16838. The sum wraps at 32 bits, and calls
    // within one tick repeat the number.
    return static_cast<unsigned long>(GetCurrentProcessId()) * 7919UL + static_cast<unsigned long>(GetTickCount64());
}

constexpr FileCalls calls{create, information, read, write, rewind, cut_here, flush, close,
                          replace, move, remove, remove_open, last_error, name_number};

}  // namespace

const FileCalls* system_file_calls() {
    return &calls;
}
