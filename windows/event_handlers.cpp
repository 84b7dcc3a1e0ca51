// The control handler, which Windows runs on a thread of its own: it takes the console's lock,
// so that it never ends the program halfway through a frame, a mode change or the file.
#include "windows/event_handlers.h"

#include <atomic>

#include <cwchar>

#include "windows/console_lock.h"
#include "windows/console_modes.h"
#include "windows/restore_record.h"

namespace {

std::atomic<bool> started{false};
std::atomic<HANDLE> wake_event{nullptr};
std::atomic<int> ctrl_c_events{0};

}  // namespace

BOOL WINAPI control_handle_event(DWORD event) {
    if (event == CTRL_C_EVENT && started.load()) {
        ctrl_c_events.fetch_add(1);
        HANDLE wake = wake_event.load();
        if (wake != nullptr) {
            SetEvent(wake);
        }
        return TRUE;
    }
    // Windows ends the process when this returns for a close, logoff or shutdown: the program
    // ends here instead, once the console is its own again, keeping the lock.
    console_lock();
    restore_console();
    ExitProcess(static_cast<UINT>(control_exit_status));
}

LONG WINAPI crash_filter(EXCEPTION_POINTERS* exception) {
    if (!console_lock_is_mine()) {
        console_lock();
    }
    if (disposable_file.disposable.exchange(false, std::memory_order_acquire)) {
        DeleteFileW(disposable_file.path);
    }
    restore_console();
    TerminateProcess(GetCurrentProcess(), exception->ExceptionRecord->ExceptionCode);
    return EXCEPTION_EXECUTE_HANDLER;
}

// Room kept on the stack for the crash filter where the crash is the stack's own overflow.
constexpr ULONG crash_stack_room = 64 * 1024;

bool event_handlers_start(HANDLE wake) {
    wake_event.store(wake);
    started.store(true);
    ULONG room = crash_stack_room;
    SetThreadStackGuarantee(&room);
    SetUnhandledExceptionFilter(crash_filter);
    return SetConsoleCtrlHandler(control_handle_event, TRUE) != FALSE;
}

void publish_disposable(const wchar_t* path) {
    clear_disposable();
    size_t length = wcslen(path);
    if (length >= MAX_PATH) {
        return;
    }
    wmemcpy(disposable_file.path, path, length + 1);
    disposable_file.disposable.store(true, std::memory_order_release);
}

void clear_disposable() {
    disposable_file.disposable.store(false);
}

bool control_take_ctrl_c() {
    int pending = ctrl_c_events.load();
    while (pending > 0) {
        if (ctrl_c_events.compare_exchange_weak(pending, pending - 1)) {
            return true;
        }
    }
    return false;
}

void control_fail_writes_to_output() {}

void control_hold_while_writing() {
    console_lock();
}

void control_release_after_writing() {
    console_unlock();
}
