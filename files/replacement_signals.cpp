// The signals' effects while a file is replaced, and the fault handler that removes the temporary.
#include "files/replacement_signals.h"

#include <atomic>
#include <cerrno>
#include <cstring>

namespace {

// What the fault handler reads. The path and the call are written while the flag is clear and
// published by its release store; the handler takes them only after an acquire load sees it set.
char disposable_path[512];
int (*disposable_remove)(const char* path) = nullptr;
std::atomic<bool> disposable{false};
static_assert(std::atomic<bool>::is_always_lock_free, "a handler reads it");

// The actions from before, for the handler to hand the signal on to.
struct sigaction fault_before[replacement_fault_count];

int fault_index(int signal_number) {
    for (int index = 0; index < replacement_fault_count; ++index) {
        if (replacement_fault_signals[index] == signal_number) {
            return index;
        }
    }
    return 0;
}

// Removes the temporary, then puts back the action from before and raises the signal again. This
// handler's mask holds it, so that action takes it as the handler returns; a fault of the code
// itself faults again at the same instruction, with the same result.
void remove_temporary_then_fault(int signal_number) {
    int saved_errno = errno;
    if (disposable.load(std::memory_order_acquire)) {
        disposable.store(false, std::memory_order_relaxed);
        disposable_remove(disposable_path);
    }
    sigaction(signal_number, &fault_before[fault_index(signal_number)], nullptr);
    raise(signal_number);
    errno = saved_errno;
}

}  // namespace

void hold_replacement_signals(ReplacementSignals* signals) {
    sigset_t held;
    sigfillset(&held);
    for (int fault : replacement_fault_signals) {
        sigdelset(&held, fault);
    }
    sigdelset(&held, SIGXFSZ);
    sigprocmask(SIG_BLOCK, &held, &signals->mask_before);
    for (int index = 0; index < replacement_fault_count; ++index) {
        int signal_number = replacement_fault_signals[index];
        signals->fault_caught[index] = false;
        if (sigaction(signal_number, nullptr, &signals->fault_before[index]) != 0 ||
            signals->fault_before[index].sa_handler == SIG_IGN) {
            continue;
        }
        fault_before[index] = signals->fault_before[index];
        struct sigaction action {};
        action.sa_handler = remove_temporary_then_fault;
        action.sa_flags = SA_ONSTACK;
        sigfillset(&action.sa_mask);
        signals->fault_caught[index] = sigaction(signal_number, &action, nullptr) == 0;
    }
    // Held, it would end the program once released; ignored, the write fails with EFBIG.
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigaction(SIGXFSZ, &ignore, &signals->size_limit_before);
}

void release_replacement_signals(const ReplacementSignals* signals) {
    clear_disposable_temporary();
    sigaction(SIGXFSZ, &signals->size_limit_before, nullptr);
    for (int index = 0; index < replacement_fault_count; ++index) {
        if (signals->fault_caught[index]) {
            sigaction(replacement_fault_signals[index], &signals->fault_before[index], nullptr);
        }
    }
    sigprocmask(SIG_SETMASK, &signals->mask_before, nullptr);
}

void set_disposable_temporary(const char* path, int (*remove_call)(const char* path)) {
    disposable.store(false);
    size_t length = std::strlen(path);
    if (length >= sizeof disposable_path) {
        return;
    }
    std::memcpy(disposable_path, path, length + 1);
    disposable_remove = remove_call;
    disposable.store(true, std::memory_order_release);
}

void clear_disposable_temporary() {
    disposable.store(false);
}
