// Keys from the console's input records, the screen through its cells, the caller's console back.
#include "windows/console_host.h"

#include "seam/exit_statuses.h"
#include "console/pc_keys.h"
#include "windows/frame_sender.h"
#include "windows/event_handlers.h"
#include "windows/key_decoder.h"

namespace {

KeyStroke read_key_on(void* context, ConsoleScreen* screen) {
    return windows_console_read_key(static_cast<WindowsConsole*>(context), screen);
}

void release_on(void* context, ConsoleScreen* screen) {
    windows_console_release_for_output(static_cast<WindowsConsole*>(context), screen);
}

// The row below last_row, at the window's left, or the window's last row: where the caller's next
// line goes.
void put_cursor_below(WindowsConsole* console, int last_row) {
    int below = last_row;
    int rows = console->rows < screen_rows ? console->rows : screen_rows;
    below = below < rows ? below : rows;
    COORD at{console->origin.X, static_cast<SHORT>(console->origin.Y + below)};
    console->calls->set_cursor_position(console->output, at);
}

void hand_back(WindowsConsole* console) {
    console->calls->set_mode(console->input, console->input_mode);
    console->calls->set_mode(console->output, console->output_mode);
    console->calls->set_cursor_info(console->output, &console->cursor);
    console->calls->set_text_attribute(console->output, console->attribute);
}

// Why a wait or a read of the console failed is no key: such a console has gone.
[[noreturn]] void end_with_console_gone(WindowsConsole* console) {
    console_lock();
    windows_console_restore(console);
    ExitProcess(exit_status_terminal_lost);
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
    if (!calls->get_mode(input, &console->input_mode) || !calls->get_mode(output, &console->output_mode) ||
        !calls->get_cursor_info(output, &console->cursor) || !calls->get_buffer_info(output, &info)) {
        return false;
    }
    console->attribute = info.wAttributes;
    console->output_code_page = calls->get_output_code_page();
    console->cursor_at = info.dwCursorPosition;
    console->cursor_visible = console->cursor.bVisible != FALSE;
    // The handler first, under the lock: an event from the first change on puts the console back.
    console_lock();
    bool taken = control_handler_start(console) &&
                 calls->set_mode(input, program_input_mode(console->input_mode)) != FALSE;
    if (taken) {
        calls->set_output_code_page(CP_UTF8);
    }
    console_unlock();
    return taken;
}

ConsoleDevice windows_console_device(WindowsConsole* console) {
    return ConsoleDevice{read_key_on, release_on, console};
}

KeyStroke windows_console_read_key(WindowsConsole* console, ConsoleScreen* screen) {
    if (console->repeats > 0) {
        --console->repeats;
        return console->repeated;
    }
    console_lock();
    send_console_frame(console, screen);
    console_unlock();
    for (;;) {
        if (control_take_ctrl_c()) {
            return byte_keystroke(3);
        }
        DWORD woken = console->calls->wait(console->input, console->wake);
        if (woken == WAIT_OBJECT_0 + 1) {
            continue;
        }
        INPUT_RECORD record;
        if (woken != WAIT_OBJECT_0 || !console->calls->read_input(console->input, &record)) {
            end_with_console_gone(console);
        }
        KeyStroke key;
        if (record.EventType == KEY_EVENT && keystroke_of_record(record.Event.KeyEvent, &key)) {
            WORD count = record.Event.KeyEvent.wRepeatCount;
            console->repeated = key;
            console->repeats = count > 1 ? count - 1 : 0;
            return key;
        }
        if (record.EventType == WINDOW_BUFFER_SIZE_EVENT) {
            console_lock();
            send_console_frame(console, screen);
            console_unlock();
        }
    }
}

void windows_console_release_for_output(WindowsConsole* console, ConsoleScreen* screen) {
    console_lock();
    send_console_frame(console, screen);
    put_cursor_below(console, console_last_row_showing(screen));
    hand_back(console);
    console->released = true;
    console_unlock();
}

void windows_console_close(WindowsConsole* console, ConsoleScreen* screen) {
    console_lock();
    if (!console->released) {
        send_console_frame(console, screen);
        put_cursor_below(console, console_last_row_showing(screen));
        console->released = true;
    }
    windows_console_restore(console);
    console_unlock();
}

void windows_console_restore(WindowsConsole* console) {
    if (!console->released) {
        put_cursor_below(console, screen_rows);
    }
    hand_back(console);
    console->calls->set_output_code_page(console->output_code_page);
}
