// Drawing the screen on the Windows console: only what changed since the last frame.
#pragma once

#include "windows/host_record.h"

// Measures the window; where it moved or changed size, blanks it in the caller's attribute and
// draws the screen whole at its top left.
void measure_console_window(WindowsConsole* console);

// Writes each row's changed cells as one rectangle, sounds the bells, then places and shows (or
// hides) the cursor as the screen has it; a cursor outside the window is hidden, so that the
// console never scrolls to it.
void send_console_frame(WindowsConsole* console, ConsoleScreen* screen);

// The PC attribute as the console's: its sixteen foregrounds and eight backgrounds are the same
// bits; the console has no blink, and its bit 7 would brighten the background instead, so a
// blinking cell shows steady.
constexpr WORD console_attribute(TextAttribute attribute) {
    return static_cast<WORD>(attribute & 0x7F);
}

// The glyph of a code as the console's character (every glyph of code page 437 is in the first
// plane; code 0 is a blank).
wchar_t console_glyph(std::uint8_t code);
