// Standard output and error on Windows: a write's failure said as the C library says it on Unix.
#include <gtest/gtest.h>

#include <cerrno>
#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include "seam/host_seam.h"

namespace {

// A pipe whose reader has gone is EPIPE, as a Unix program reports it, not the runtime's EINVAL.
TEST(WindowsOutputCalls, PipeWhoseReaderHasGoneIsABrokenPipe) {
    HANDLE reader = nullptr;
    HANDLE writer = nullptr;
    ASSERT_TRUE(CreatePipe(&reader, &writer, nullptr, 0));
    CloseHandle(reader);
    int fd = _open_osfhandle(reinterpret_cast<intptr_t>(writer), _O_WRONLY | _O_TEXT);
    ASSERT_GE(fd, 0);
    errno = 0;
    EXPECT_EQ(system_output_calls()->write(fd, "x\n", 2), -1);
    EXPECT_EQ(errno, EPIPE);
    _close(fd);
}

}  // namespace
