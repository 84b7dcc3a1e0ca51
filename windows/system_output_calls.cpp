// Standard output and standard error as the Windows C runtime has them: in text mode, so that
// each line ends as Windows' text does, in CR LF.
#include "seam/host_seam.h"

#include <cerrno>
#include <io.h>
#include <windows.h>

namespace {

ssize_t write_to(int fd, const void* bytes, size_t count) {
    unsigned int part = count < 0x10000 ? static_cast<unsigned int>(count) : 0x10000U;
    return _write(fd, bytes, part);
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
