// The one write loop over a scripted write call: short writes, interruptions, a full descriptor
// waited for or given up on, a write that takes nothing, and a failure.
#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <vector>

#include "seam/write_loop.h"

namespace {

// What each call of the scripted write does: take up to count bytes, or fail with error.
struct ScriptedWrite {
    ssize_t count;  // bytes taken, 0 for none; -1 to fail
    int error;
};

std::vector<ScriptedWrite> script;
size_t next_write = 0;
std::string taken;
int waits = 0;

ssize_t scripted_write(int, const void* bytes, size_t count) {
    if (next_write >= script.size()) {
        ADD_FAILURE() << "a write past the script";
        errno = EIO;
        return -1;
    }
    ScriptedWrite step = script[next_write++];
    if (step.count < 0) {
        errno = step.error;
        return -1;
    }
    size_t took = static_cast<size_t>(step.count) < count ? static_cast<size_t>(step.count) : count;
    taken.append(static_cast<const char*>(bytes), took);
    return static_cast<ssize_t>(took);
}

bool room_comes(int, void*) {
    ++waits;
    return true;
}

bool room_never_comes(int, void*) {
    ++waits;
    return false;
}

TEST(WriteLoop, EachWayAWriteGoes) {
    const struct {
        const char* name;
        std::vector<ScriptedWrite> writes;
        WaitForRoom wait;
        size_t done;
        int error;  // errno when not whole
        int waits;
    } cases[] = {
        {"whole at once", {{10, 0}}, nullptr, 10, 0, 0},
        {"short writes", {{3, 0}, {3, 0}, {4, 0}}, nullptr, 10, 0, 0},
        {"interrupted, then on", {{-1, EINTR}, {4, 0}, {-1, EINTR}, {6, 0}}, nullptr, 10, 0, 0},
        {"full, room waited for", {{2, 0}, {-1, EAGAIN}, {8, 0}}, room_comes, 10, 0, 1},
        {"full, the wait gives up", {{2, 0}, {-1, EAGAIN}}, room_never_comes, 2, EAGAIN, 1},
        {"full, nothing to wait with", {{-1, EAGAIN}}, nullptr, 0, EAGAIN, 0},
        {"a write that takes nothing", {{5, 0}, {0, 0}}, nullptr, 5, EIO, 0},
        {"a failure", {{4, 0}, {-1, ENOSPC}}, room_comes, 4, ENOSPC, 0},
    };
    for (const auto& test : cases) {
        script = test.writes;
        next_write = 0;
        taken.clear();
        waits = 0;
        errno = 0;
        size_t done = write_whole(scripted_write, 1, "0123456789", 10, test.wait, nullptr);
        EXPECT_EQ(done, test.done) << test.name;
        EXPECT_EQ(taken, std::string("0123456789").substr(0, test.done)) << test.name;
        if (test.done < 10) {
            EXPECT_EQ(errno, test.error) << test.name;
        }
        EXPECT_EQ(waits, test.waits) << test.name;
        EXPECT_EQ(next_write, script.size()) << test.name << ": not every scripted write made";
    }
}

}  // namespace
