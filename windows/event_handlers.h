// Ctrl-Break, the close button, logoff and shutdown: each ends the program as the Unix host's
// SIGINT, SIGHUP and SIGTERM do, the console put back first, never while the file is being
// written; a Ctrl-C event (which wine gives for the key itself) is the key.
#pragma once

#include "windows/host_record.h"

// The handler, for the console; from here on it may end the program. For windows_console_open.
bool control_handler_start(WindowsConsole* console);

// The console's one lock: whoever holds it may change the console, and the handler ends the
// program only once it has it. The host holds it while it draws or changes a mode; the file
// stage while the file is written.
void console_lock();
void console_unlock();

// What Windows calls, on a thread of its own, for each control event (tests call it as Windows would).
BOOL WINAPI control_handle_event(DWORD event);

// A Ctrl-C event since the last call, taken as the key.
bool control_take_ctrl_c();

// The status of a program that such an event ends, as Windows' own handler gives it.
constexpr DWORD control_exit_status = 0xC000013AUL;  // STATUS_CONTROL_C_EXIT

// For the file stage: no signal breaks a write on Windows; the rest are the lock.
void control_fail_writes_to_output();
void control_hold_while_writing();
void control_release_after_writing();
