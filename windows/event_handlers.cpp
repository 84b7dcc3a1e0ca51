// The control handler, which Windows runs on a thread of its own: it takes the console's lock,
// so that it never ends the program halfway through a frame, a mode change or the file.
#include "windows/event_handlers.h"

#include <atomic>

#include "windows/console_host.h"

namespace {

SRWLOCK console_lock_word = SRWLOCK_INIT;
std::atomic<WindowsConsole*> handled_console{nullptr};
std::atomic<int> ctrl_c_events{0};

}  // namespace

BOOL WINAPI control_handle_event(DWORD event) {
    WindowsConsole* console = handled_console.load();
    if (event == CTRL_C_EVENT && console != nullptr) {
        ctrl_c_events.fetch_add(1);
        SetEvent(console->wake);
        return TRUE;
    }
    // Windows ends the process when this returns for a close, logoff or shutdown: the program
    // ends here instead, once the console is its own again, keeping the lock.
    AcquireSRWLockExclusive(&console_lock_word);
    if (console != nullptr) {
        windows_console_restore(console);
    }
    ExitProcess(static_cast<UINT>(control_exit_status));
}

bool control_handler_start(WindowsConsole* console) {
    handled_console.store(console);
    return SetConsoleCtrlHandler(control_handle_event, TRUE) != FALSE;
}

void console_lock() {
    AcquireSRWLockExclusive(&console_lock_word);
}

void console_unlock() {
    ReleaseSRWLockExclusive(&console_lock_word);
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
