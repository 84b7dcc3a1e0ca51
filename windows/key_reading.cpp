// The key wait over the console's input records and the control handler's wake, and the keys
// the records give.
#include <windows.h>

#include "console/pc_keys.h"
#include "windows/console_host.h"
#include "windows/console_lock.h"
#include "windows/console_modes.h"
#include "windows/event_handlers.h"
#include "windows/frame_sender.h"
#include "windows/key_decoder.h"

namespace {

void send_frame_locked(WindowsConsole* console, ConsoleScreen* screen) {
    console_lock();
    send_console_frame(console, screen);
    console_unlock();
}

}  // namespace

KeyStroke windows_console_read_key(WindowsConsole* console, ConsoleScreen* screen) {
    if (console->repeats > 0) {
        --console->repeats;
        return console->repeated;
    }
    send_frame_locked(console, screen);
    for (;;) {
        if (control_take_ctrl_c()) {
            return byte_keystroke(3);
        }
        DWORD woken = console->calls->wait(console->input, console->wake);
        if (woken == WAIT_OBJECT_0 + 1) {
            continue;
        }
        // Why a wait or a read of the console failed is no key: such a console has gone.
        INPUT_RECORD record;
        if (woken != WAIT_OBJECT_0 || !console->calls->read_input(console->input, &record)) {
            end_console_lost();
        }
        KeyStroke key;
        if (record.EventType == KEY_EVENT && keystroke_of_record(record.Event.KeyEvent, &key)) {
            WORD count = record.Event.KeyEvent.wRepeatCount;
            console->repeated = key;
            console->repeats = count > 1 ? count - 1 : 0;
            return key;
        }
        if (record.EventType == WINDOW_BUFFER_SIZE_EVENT) {
            send_frame_locked(console, screen);
        }
    }
}
