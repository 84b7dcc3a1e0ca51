// What the terminal's restore reads, which the signal handlers run too. Each field is a lock-free
// atomic, or is written only while an atomic published after it (a release store) tells the
// restore to leave it alone; the restore reads it only after an acquire load of that atomic.
#pragma once

#include <atomic>
#include <termios.h>

// The bytes that hand the terminal back for what it shows now.
struct HandBackBytes {
    char bytes[64];
    int length;
};

struct TerminalRestoreRecord {
    std::atomic<int> input_fd{-1};   // the terminal: its line discipline, and where it is read
    // Where the program writes to it: a duplicate of input_fd, or, muted, of null_fd.
    std::atomic<int> output_fd{-1};
    std::atomic<int> null_fd{-1};  // on /dev/null
    std::atomic<unsigned> mutes{0};  // how many times the output was muted
    termios modes{};                  // the caller's; written only while raw is clear
    std::atomic<bool> raw{false};     // the program's modes may be in force
    std::atomic<bool> gone{false};    // the terminal went away: write nothing more
    // Of two slots, the one published (-1: none yet) is sent; the other is the one made.
    HandBackBytes hand_back[2]{};
    std::atomic<int> hand_back_slot{-1};
};

static_assert(std::atomic<bool>::is_always_lock_free && std::atomic<int>::is_always_lock_free, "the restore reads them");

extern TerminalRestoreRecord terminal_restore_record;
