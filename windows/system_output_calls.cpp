// Standard output and standard error as the Windows C runtime has them: in text mode, so that
// each line ends as Windows' text does, in CR LF.
#include "seam/host_seam.h"

#include <cerrno>
#include <io.h>
#include <windows.h>

namespace {

// Windows' reasons for a failed write as the C library's, where its runtime says less: a pipe
// whose reader has gone is EPIPE, as on Unix, not EINVAL (Windows says ERROR_NO_DATA; wine, for a
// Unix pipe, ERROR_PIPE_NOT_CONNECTED).
struct WriteErrorMeaning {
    DWORD windows_error;
    int error;
};

constexpr WriteErrorMeaning write_error_meanings[] = {
    {ERROR_NO_DATA, EPIPE}, {ERROR_BROKEN_PIPE, EPIPE}, {ERROR_PIPE_NOT_CONNECTED, EPIPE}, {ERROR_DISK_FULL, ENOSPC}, {ERROR_HANDLE_DISK_FULL, ENOSPC},
    {ERROR_INVALID_HANDLE, EBADF},
};

ssize_t write_to(int fd, const void* bytes, size_t count) {
    unsigned int part = count < 0x10000 ? static_cast<unsigned int>(count) : 0x10000U;
    SetLastError(ERROR_SUCCESS);
    int written = _write(fd, bytes, part);
    if (written < 0) {
        DWORD windows_error = GetLastError();
        for (const WriteErrorMeaning& meaning : write_error_meanings) {
            if (meaning.windows_error == windows_error) {
                errno = meaning.error;
            }
        }
    }
    return written;
}

int is_terminal(int fd) {
    return _isatty(fd) != 0 ? 1 : 0;
}

// A pipe cannot say whether it has room; what goes to one waits for the file instead. A console
// or a file takes a line at once.
ssize_t write_without_waiting(int fd, const void* bytes, size_t count) {
    HANDLE handle = reinterpret_cast<HANDLE>(_get_osfhandle(fd));
    if (handle != INVALID_HANDLE_VALUE && GetFileType(handle) == FILE_TYPE_PIPE) {
        errno = EAGAIN;
        return -1;
    }
    return write_to(fd, bytes, count);
}

}  // namespace

const OutputCalls* system_output_calls() {
    static constexpr OutputCalls calls{write_to, write_without_waiting, is_terminal};
    return &calls;
}
