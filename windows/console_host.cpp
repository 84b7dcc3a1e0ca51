// The host's entry points: taking the console, the console device over it, giving it back.
#include "windows/console_host.h"


#include "windows/console_lock.h"
#include "windows/console_modes.h"
#include "windows/event_handlers.h"
#include "windows/frame_sender.h"
#include "windows/help_words.h"

namespace {

// The context is the WindowsConsole that windows_console_device stores in the device, so that
// record must outlive the device.
KeyStroke read_key_on(void* context, ConsoleScreen* screen) {
    return windows_console_read_key(static_cast<WindowsConsole*>(context), screen);
}

void release_on(void* context, ConsoleScreen* screen) {
    windows_console_release_for_output(static_cast<WindowsConsole*>(context), screen);
}

}  // namespace

bool windows_console_open(WindowsConsole* console, const ConsoleCalls* calls, HANDLE input, HANDLE output,
                          HANDLE wake) {
    *console = WindowsConsole{};
    console->calls = calls;
    console->input = input;
    console->output = output;
    console->wake = wake;
    CONSOLE_SCREEN_BUFFER_INFO info;
    CONSOLE_CURSOR_INFO cursor;
    // Both only read the console, so a failure here leaves nothing to undo.
    if (!calls->get_cursor_info(output, &cursor) || !note_caller_console(calls, input, output, &info)) {
        return false;
    }
    console->caller_attribute = info.wAttributes;
    console->cursor_size = cursor.dwSize;
    console->cursor_at = info.dwCursorPosition;
    console->cursor_visible = cursor.bVisible != FALSE;
    // The handler first, under the lock: an event from the first change on puts the console back.
    console_lock();
    // The modes change only if the handler started, since && stops at the first failure.
    bool taken = event_handlers_start(wake) && enter_program_modes();
    console_unlock();
    return taken;
}

ConsoleDevice windows_console_device(WindowsConsole* console) {
    return ConsoleDevice{read_key_on, release_on, console};
}

void windows_console_release_for_output(WindowsConsole* console, ConsoleScreen* screen) {
    console_lock();
    send_console_frame(console, screen);
    // The calls stay published, so windows_console_close can still restore the output code page,
    // which this leaves at UTF-8. The hand-back also marks the cursor as placed, so the later
    // restore does not move it back over lines written since.
    hand_console_back();
    // Keeps windows_console_close from drawing a frame over those lines.
    console->released = true;
    console->handed_over_for_lines = true;
    console_unlock();
}

void windows_console_hold_when_alone(WindowsConsole* console) {
    if (!console->handed_over_for_lines || console->calls->processes_on_console() != 1 ||
        !console->calls->standard_output_is_console()) {
        return;
    }
    wchar_t line[sizeof hold_line];
    for (size_t index = 0; index < sizeof hold_line; ++index) {
        line[index] = static_cast<wchar_t>(hold_line[index]);  // ASCII
    }
    // One less than the array's size, so the terminating null is not written.
    console->calls->write_text(console->output, line, static_cast<DWORD>(sizeof hold_line - 1));
    for (;;) {
        INPUT_RECORD record;
        // With no wake handle only input can satisfy the wait; a failed wait or read gives up
        // instead of looping.
        if (console->calls->wait(console->input, nullptr) != WAIT_OBJECT_0 ||
            !console->calls->read_input(console->input, &record)) {
            return;
        }
        // Key releases, such as that of the Enter that started the program, and other events are
        // read and dropped.
        if (record.EventType == KEY_EVENT && record.Event.KeyEvent.bKeyDown) {
            return;
        }
    }
}

void windows_console_close(WindowsConsole* console, ConsoleScreen* screen) {
    console_lock();
    if (!console->released) {
        send_console_frame(console, screen);
        console->released = true;
    }
    // Needed after a hand-over too: only this puts back the code page and withdraws the published
    // calls, so a second restore does nothing.
    restore_console();
    console_unlock();
}
