// Ctrl-Break, the close button, logoff and shutdown: each ends the program as the Unix host's
// SIGINT, SIGHUP and SIGTERM do, the console put back first, never while the file is being
// written; a Ctrl-C event (which wine gives for the key itself) is the key. The handler reads
// only the published restore record (windows/restore_record.h) and calls nothing above it.
#pragma once

#include <windows.h>

// The handler in place, with wake the event that ends a key wait at a Ctrl-C; from here on it may
// end the program. For windows_console_open, under the console's lock.
bool event_handlers_start(HANDLE wake);

// What Windows calls, on a thread of its own, for each control event (tests call it as Windows would).
BOOL WINAPI control_handle_event(DWORD event);

// A Ctrl-C event since the last call, taken as the key.
bool control_take_ctrl_c();

// The status of a program that such an event ends, as Windows' own handler gives it.
constexpr DWORD control_exit_status = 0xC000013AUL;  // STATUS_CONTROL_C_EXIT

// For the file stage: no signal breaks a write on Windows; the rest are the console's lock.
void control_fail_writes_to_output();
void control_hold_while_writing();
void control_release_after_writing();

// A crash (an exception nothing handles, a stack overflow among them): the published temporary
// removed, the console put back from the published record, then the program ended with the
// exception's code, as Windows ends it. Waits for the console's lock unless its own thread holds
// it, so that a crash elsewhere never ends the program halfway through the file. What Windows
// calls, put in place by event_handlers_start (tests call it as Windows would).
LONG WINAPI crash_filter(EXCEPTION_POINTERS* exception);

// The temporary that a crash removes, or none; the path is copied.
void publish_disposable(const wchar_t* path);
void clear_disposable();
