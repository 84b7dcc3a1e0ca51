// The one record that the program's signal handlers read and write. Each field is a lock-free
// atomic, or is written only while an atomic published after it (a release store) tells a handler
// to leave it alone; a handler reads it only after an acquire load of that atomic.
#pragma once

#include <atomic>
#include <csignal>

// What the noting handlers leave for the host layer's main line, which acts on it.
struct SignalNotices {
    std::atomic<bool> window_changed{false};
    std::atomic<bool> continued{false};
    std::atomic<int> stop_asked{0};  // the stop signal that asked for a stop, or 0
};

struct FileWriteState {
    // The temporary a fault removes, published by disposable; the path is written while it is clear.
    char disposable_path[512]{};
    std::atomic<int (*)(const char* path)> disposable_remove{nullptr};
    std::atomic<bool> disposable{false};
};

// Every fault signal's number is below this (a check beside the roles' table keeps it so).
constexpr int fault_signal_limit = 32;

struct SignalRecord {
    // The host layer's restore, which every handler that ends the program runs first; and what it
    // does at every continue, before anything else runs. Null until the terminal is the program's.
    std::atomic<void (*)()> restore{nullptr};
    std::atomic<void (*)()> on_continue{nullptr};
    SignalNotices notices;
    FileWriteState file;
    // Which of the stop signals the caller left ignored, a bit for each (stop_signal_bit).
    std::atomic<unsigned> stops_ignored{0};
    // The action each fault signal had before the program first took it, which its handler hands
    // the fault on to; written before the handler goes on, behind a signal fence.
    struct sigaction fault_before[fault_signal_limit]{};
};

static_assert(std::atomic<bool>::is_always_lock_free && std::atomic<int>::is_always_lock_free &&
                  std::atomic<unsigned>::is_always_lock_free && std::atomic<void (*)()>::is_always_lock_free &&
                  std::atomic<int (*)(const char*)>::is_always_lock_free,
              "a handler reads them");

extern SignalRecord signal_record;
