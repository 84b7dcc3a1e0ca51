// The Windows console's key records as the PC's keystrokes, as the BIOS gives them (US layout).
#pragma once

#include <windows.h>

#include "console/console_types.h"

// The keystroke of a key record; false when it gives none: a key released (but Alt released
// after a code typed on the keypad, which gives that character), a modifier key alone, a key
// with no keystroke under its modifiers, a character code page 437 has not.
bool keystroke_of_record(const KEY_EVENT_RECORD& record, KeyStroke* key);
