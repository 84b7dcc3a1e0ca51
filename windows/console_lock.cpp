// The console's lock: a slim reader/writer lock taken exclusively, with its holder noted.
#include "windows/console_lock.h"

#include <atomic>
#include <windows.h>

namespace {

SRWLOCK lock_word = SRWLOCK_INIT;
std::atomic<DWORD> holder{0};  // the thread that holds it, or 0 (no thread has that identifier)

}  // namespace

void console_lock() {
    AcquireSRWLockExclusive(&lock_word);
    holder.store(GetCurrentThreadId());
}

void console_unlock() {
    holder.store(0);
    ReleaseSRWLockExclusive(&lock_word);
}

bool console_lock_is_mine() {
    return holder.load() == GetCurrentThreadId();
}
