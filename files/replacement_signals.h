// What signals do while a file is replaced: those that would end the program wait until the file
// is in place; those of a fault, which no mask can hold, first remove a temporary that holds
// nothing else's only copy, then take the effect they had before; a file-size limit is a failed
// write rather than an end. A signal the caller set to be ignored stays ignored.
#pragma once

#include <csignal>

constexpr int replacement_fault_signals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGTRAP, SIGSYS, SIGABRT};
constexpr int replacement_fault_count = sizeof replacement_fault_signals / sizeof replacement_fault_signals[0];

struct ReplacementSignals {
    sigset_t mask_before;
    bool fault_caught[replacement_fault_count];
    struct sigaction fault_before[replacement_fault_count];
    struct sigaction size_limit_before;
};

void hold_replacement_signals(ReplacementSignals* signals);
// Everything as before: a signal that waited takes effect now.
void release_replacement_signals(const ReplacementSignals* signals);

// The temporary that a fault removes through remove_call, or none; the path is copied.
void set_disposable_temporary(const char* path, int (*remove_call)(const char* path));
void clear_disposable_temporary();
