// The control handler: every event but Ctrl-C ends the program only once the file is written
// (the console's lock free), with the console put back first and Windows' own status for it; and
// the crash filter, which does the same for an exception nothing handles, with its code.
#include <gtest/gtest.h>

#include <thread>

#include "tests/windows/console_log.h"
#include "windows/console_host.h"
#include "windows/event_handlers.h"

namespace {

WindowsConsole handled{};

// The event comes while the file is being written; the handler runs on a thread of its own, as
// Windows runs it.
[[noreturn]] void event_while_the_file_is_written(DWORD event) {
    FakeConsole* fake = fake_console_reset(80, 25, SMALL_RECT{0, 0, 79, 24}, 0x07);
    if (!windows_console_open(&handled, fake_console_calls(), fake_input, fake_output, nullptr)) {
        std::exit(2);
    }
    fake->tell_code_page = true;
    control_hold_while_writing();
    std::thread handler([event] { control_handle_event(event); });
    Sleep(200);
    std::fputs("written, ", stderr);
    std::fflush(stderr);
    control_release_after_writing();
    handler.join();
    std::exit(3);  // the handler returned: the event did not end the program
}

TEST(WindowsControlHandlerDeathTest, EachEndingEventWaitsForTheFileThenPutsTheConsoleBack) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const DWORD events[] = {CTRL_BREAK_EVENT, CTRL_CLOSE_EVENT, CTRL_LOGOFF_EVENT, CTRL_SHUTDOWN_EVENT};
    for (DWORD event : events) {
        EXPECT_EXIT(event_while_the_file_is_written(event), testing::ExitedWithCode(static_cast<int>(control_exit_status)),
                    "written, code page 437")
            << "event " << event;
    }
}

// A crash: an exception nothing handles, raised as the program's own code would raise it, with a
// temporary of the file's published. In a process of its own, which the crash ends.
const wchar_t crash_temporary[] = L"crash-temporary.tmp";

[[noreturn]] void crash_with_a_temporary_published(bool while_the_file_is_written) {
    FakeConsole* fake = fake_console_reset(80, 25, SMALL_RECT{0, 0, 79, 24}, 0x07);
    if (!windows_console_open(&handled, fake_console_calls(), fake_input, fake_output, nullptr)) {
        std::exit(2);
    }
    fake->tell_code_page = true;
    HANDLE made = CreateFileW(crash_temporary, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    CloseHandle(made);
    publish_disposable(crash_temporary);
    if (!while_the_file_is_written) {
        RaiseException(EXCEPTION_ACCESS_VIOLATION, 0, 0, nullptr);
    }
    // Another thread's crash while the file is written waits until it is.
    control_hold_while_writing();
    HANDLE crashing = CreateThread(
        nullptr, 0,
        [](void*) -> DWORD {
            RaiseException(EXCEPTION_ACCESS_VIOLATION, 0, 0, nullptr);
            return 0;
        },
        nullptr, 0, nullptr);
    Sleep(200);
    std::fputs("written, ", stderr);
    std::fflush(stderr);
    control_release_after_writing();
    WaitForSingleObject(crashing, INFINITE);
    std::exit(3);  // the crash did not end the program
}

TEST(WindowsCrashFilterDeathTest, CrashRemovesTheTemporaryPutsTheConsoleBackAndEndsWithItsCode) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    for (bool while_the_file_is_written : {false, true}) {
        EXPECT_EXIT(crash_with_a_temporary_published(while_the_file_is_written),
                    testing::ExitedWithCode(static_cast<int>(EXCEPTION_ACCESS_VIOLATION)),
                    while_the_file_is_written ? "written, code page 437" : "code page 437")
            << (while_the_file_is_written ? "while the file is written" : "alone");
        EXPECT_EQ(GetFileAttributesW(crash_temporary), INVALID_FILE_ATTRIBUTES) << "the temporary removed";
    }
}

}  // namespace
