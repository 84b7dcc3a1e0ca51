// The one record that the program's signal handlers read. Each field is a lock-free atomic, or is
// written only while an atomic published after it (a release store) tells a handler to leave it
// alone; a handler reads it only after an acquire load of that atomic.
#pragma once

#include <atomic>
#include <csignal>
#include <termios.h>

// The bytes that hand the terminal back for what it shows now.
struct HandBackBytes {
    char bytes[64];
    int length;
};

struct TerminalRestoreState {
    // The host layer's restore, which every handler that ends or stops the program runs first;
    // null until the terminal is the program's.
    std::atomic<void (*)()> restore{nullptr};
    std::atomic<int> input_fd{-1};   // whose line discipline the program changes
    std::atomic<int> output_fd{-1};  // where the hand-back goes
    termios modes{};                  // the caller's; written only while raw is clear
    std::atomic<bool> raw{false};            // the program's modes may be in force
    std::atomic<bool> gone{false};           // the terminal went away: write nothing more
    std::atomic<bool> at_line_start{false};  // the terminal's cursor is known to be in column 1
    // Of two slots, the one published (-1: none yet) is sent; the other is the one made.
    HandBackBytes hand_back[2]{};
    std::atomic<int> hand_back_slot{-1};
    // Notices for the key wait, which takes them.
    std::atomic<bool> window_changed{false};
    std::atomic<bool> resumed{false};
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
    TerminalRestoreState terminal;
    FileWriteState file;
    // The action each fault signal had before the program first took it, which its handler hands
    // the fault on to; written before the handler goes on, behind a signal fence.
    struct sigaction fault_before[fault_signal_limit]{};
};

static_assert(std::atomic<bool>::is_always_lock_free && std::atomic<int>::is_always_lock_free &&
                  std::atomic<void (*)()>::is_always_lock_free &&
                  std::atomic<int (*)(const char*)>::is_always_lock_free,
              "a handler reads them");

extern SignalRecord signal_record;
