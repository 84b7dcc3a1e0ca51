// What the console's restore reads, and the temporary a crash removes. The control handler and the
// crash filter run on threads of their own, so each field is a lock-free atomic, or is written
// only before the atomic that publishes it (a release store) and read only after an acquire load
// of that.
#pragma once

#include <atomic>
#include <windows.h>

#include "windows/console_calls.h"

struct ConsoleRestoreRecord {
    // The console as the caller had it, noted before calls is published.
    HANDLE input = INVALID_HANDLE_VALUE;
    HANDLE output = INVALID_HANDLE_VALUE;
    DWORD input_mode = 0;
    DWORD output_mode = 0;
    DWORD cursor_size = 0;
    WORD attribute = 0;
    UINT output_code_page = 0;
    // Published once the caller's console is noted; taken again, to null, by the one restore that
    // puts it back.
    std::atomic<const ConsoleCalls*> calls{nullptr};
    // Where the caller's next line starts, in the buffer, as the last frame left it: the window's
    // left column, and the row below the last that shows anything (at the buffer's bottom, the
    // buffer scrolls by one to make it). -1: no frame yet, and the cursor stays the caller's.
    std::atomic<int> next_line_column{0};
    std::atomic<int> next_line_row{-1};
    std::atomic<bool> handed_over{false};  // the cursor placed for lines on standard output
};

// The temporary beside the file that a crash removes, never the only copy of anything: the path is
// written while disposable is clear.
struct DisposableFile {
    wchar_t path[MAX_PATH]{};
    std::atomic<bool> disposable{false};
};

static_assert(std::atomic<int>::is_always_lock_free && std::atomic<bool>::is_always_lock_free &&
                  std::atomic<const ConsoleCalls*>::is_always_lock_free,
              "the handlers read them");

extern ConsoleRestoreRecord console_restore_record;
extern DisposableFile disposable_file;
