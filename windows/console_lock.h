// The console's one lock: whoever holds it may change the console, and the control handler ends
// the program only once it has it. The host holds it while it draws or changes a mode, the file
// stage while the file is written.
#pragma once

void console_lock();
void console_unlock();

// Whether the thread that calls is the one holding the lock: a crash on that thread must not wait
// for it.
bool console_lock_is_mine();
