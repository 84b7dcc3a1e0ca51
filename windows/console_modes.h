// The console's modes: the caller's noted and published for the restore, the program's set, and
// everything put back on every way out.
#pragma once

#include <windows.h>

#include "windows/console_calls.h"

// Notes the caller's modes, cursor size, attribute and output code page and publishes them for
// the restore; info gets the buffer as the caller left it. False, with nothing published, when
// either handle is not a console.
bool note_caller_console(const ConsoleCalls* calls, HANDLE input, HANDLE output, CONSOLE_SCREEN_BUFFER_INFO* info);

// The program's input mode and the UTF-8 output code page, so that a name of code page 437's
// letters shows as it is; false when the input mode cannot be set.
bool enter_program_modes();

// Where the caller's next line starts, in the buffer: published after each frame.
void publish_next_line(COORD at);

// For lines on standard output: the cursor at the start of the next line, the caller's modes and
// attribute, the cursor shown in the caller's size; the output code page stays UTF-8 for the name.
void hand_console_back();

// Everything put back, once, however often it is called: hand_console_back, then the caller's
// output code page. For the close, the control handler and the crash filter; it reads only the
// published record.
void restore_console();

// The console went away: what can be put back is, and the program ends with status 3.
[[noreturn]] void end_console_lost();

// The input mode the program reads keys in, from the caller's: window changes reported, and no
// line editing, echo, Ctrl-C processing, mouse or terminal sequences.
constexpr DWORD program_input_mode(DWORD caller) {
    return (caller & ~static_cast<DWORD>(ENABLE_PROCESSED_INPUT | ENABLE_LINE_INPUT | ENABLE_ECHO_INPUT |
                                         ENABLE_MOUSE_INPUT | ENABLE_VIRTUAL_TERMINAL_INPUT)) |
           ENABLE_WINDOW_INPUT;
}
