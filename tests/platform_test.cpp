// The system-specific pieces: 64-bit times past the 24.8 days that 32-bit milliseconds hold, and
// the wait in nanoseconds.
#include <gtest/gtest.h>

#include <cstdint>
#include <sys/types.h>

#include "unix/platform.h"

namespace {

constexpr std::int64_t day_ms = 24LL * 60 * 60 * 1000;

// 32-bit systems too are built with 64-bit times and file offsets.
TEST(Platform, TimesAndFileOffsetsAre64Bit) {
    EXPECT_EQ(sizeof(time_t), 8u);
    EXPECT_EQ(sizeof(off_t), 8u);
}

TEST(Platform, ClockMillisecondsHoldPastTwentyFiveDays) {
    timespec thirty_days{};
    thirty_days.tv_sec = 30 * 24 * 60 * 60;
    thirty_days.tv_nsec = 999999999;
    EXPECT_EQ(milliseconds_of(thirty_days), 30 * day_ms + 999);
    EXPECT_GT(monotonic_milliseconds(), 0);
}

struct WaitCase {
    std::int64_t after_deadline;  // now minus the deadline
    time_t seconds;
    long nanoseconds;
};

TEST(Platform, WaitUntilADeadlineAfterTwentySixDaysOfUptime) {
    const std::int64_t now = 26 * day_ms + 123;
    const WaitCase cases[] = {
        {-50, 0, 50000000},    // the key timeout: 50 ms in nanoseconds
        {-1500, 1, 500000000},
        {0, 0, 0},
        {10, 0, 0},            // passed already: no wait, never a negative one
    };
    for (const WaitCase& row : cases) {
        timespec wait = wait_until(now - row.after_deadline, now);
        EXPECT_EQ(wait.tv_sec, row.seconds) << row.after_deadline;
        EXPECT_EQ(wait.tv_nsec, row.nanoseconds) << row.after_deadline;
    }
}

}  // namespace
