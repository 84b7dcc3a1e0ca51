// The Windows console host: the console itself as the PC's screen and keyboard, and everything
// the caller had put back on every way out.
#pragma once

#include "windows/host_record.h"

// Takes the console on input and output (its CONIN$ and CONOUT$, whatever standard input and
// output are): the caller's modes, cursor, attribute and output code page noted for the restore,
// then key records without the console's own line editing, echo or Ctrl-C, and names written as
// UTF-8; the control handler in place before the first change. False, with nothing changed, when
// either is not a console (GetLastError says why).
bool windows_console_open(WindowsConsole* console, const ConsoleCalls* calls, HANDLE input, HANDLE output, HANDLE wake);

// The console device that reads keys from and shows the screen on this host.
ConsoleDevice windows_console_device(WindowsConsole* console);

// Shows the screen, then gives the next key; ends the program if the console goes away.
KeyStroke windows_console_read_key(WindowsConsole* console, ConsoleScreen* screen);

// Shows the screen, then hands the console over for lines on standard output: the cursor on the
// row below the last that shows anything, the caller's modes and attribute, the cursor shown.
void windows_console_release_for_output(WindowsConsole* console, ConsoleScreen* screen);

// Shows the screen (unless handed over) and puts back everything the host changed.
void windows_console_close(WindowsConsole* console, ConsoleScreen* screen);

// Once closed, after a run that wrote (or tried) the file: where the program is alone on its
// console and its standard output is that console (a double-click, a shortcut), the window
// closes the moment it ends, and the file's name or the error would be gone before anyone read
// them; so it says that a key closes the window, and waits for one. Under a shell, or with
// standard output elsewhere, it does nothing.
void windows_console_hold_when_alone(WindowsConsole* console);

