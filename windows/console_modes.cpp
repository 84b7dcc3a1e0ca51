// The modes over the console's calls, and the restore that the control handler and the crash
// filter run too.
#include "windows/console_modes.h"

#include "seam/exit_statuses.h"
#include "windows/console_lock.h"
#include "windows/restore_record.h"

ConsoleRestoreRecord console_restore_record;
DisposableFile disposable_file;

namespace {

ConsoleRestoreRecord& saved = console_restore_record;

// The cursor at the start of the next line; where that is past the buffer's last row, the buffer
// scrolls by one first, as a line feed there would, so that the next prompt never overwrites
// what the program showed.
void put_cursor_on_next_line(const ConsoleCalls* calls) {
    int row = saved.next_line_row.load();
    if (row < 0) {
        return;
    }
    CONSOLE_SCREEN_BUFFER_INFO info;
    if (calls->get_buffer_info(saved.output, &info) && row >= info.dwSize.Y) {
        calls->scroll_up(saved.output, saved.attribute);
        row = info.dwSize.Y - 1;
    }
    calls->set_cursor_position(saved.output, COORD{static_cast<SHORT>(saved.next_line_column.load()), static_cast<SHORT>(row)});
}

void give_back(const ConsoleCalls* calls) {
    if (!saved.handed_over.exchange(true)) {
        put_cursor_on_next_line(calls);
    }
    calls->set_mode(saved.input, saved.input_mode);
    calls->set_mode(saved.output, saved.output_mode);
    CONSOLE_CURSOR_INFO cursor{saved.cursor_size, TRUE};
    calls->set_cursor_info(saved.output, &cursor);
    calls->set_text_attribute(saved.output, saved.attribute);
}

}  // namespace

bool note_caller_console(const ConsoleCalls* calls, HANDLE input, HANDLE output, CONSOLE_SCREEN_BUFFER_INFO* info) {
    CONSOLE_CURSOR_INFO cursor;
    if (!calls->get_mode(input, &saved.input_mode) || !calls->get_mode(output, &saved.output_mode) ||
        !calls->get_cursor_info(output, &cursor) || !calls->get_buffer_info(output, info)) {
        return false;
    }
    saved.input = input;
    saved.output = output;
    saved.cursor_size = cursor.dwSize;
    saved.attribute = info->wAttributes;
    saved.output_code_page = calls->get_output_code_page();
    saved.next_line_row.store(-1);
    saved.handed_over.store(false);
    saved.calls.store(calls, std::memory_order_release);
    return true;
}

bool enter_program_modes() {
    const ConsoleCalls* calls = saved.calls.load(std::memory_order_acquire);
    if (calls == nullptr || !calls->set_mode(saved.input, program_input_mode(saved.input_mode))) {
        return false;
    }
    calls->set_output_code_page(CP_UTF8);
    return true;
}

void publish_next_line(COORD at) {
    saved.next_line_column.store(at.X);
    saved.next_line_row.store(at.Y);
}

void hand_console_back() {
    const ConsoleCalls* calls = saved.calls.load(std::memory_order_acquire);
    if (calls != nullptr) {
        give_back(calls);
    }
}

void restore_console() {
    const ConsoleCalls* calls = saved.calls.exchange(nullptr, std::memory_order_acq_rel);
    if (calls != nullptr) {
        give_back(calls);
        calls->set_output_code_page(saved.output_code_page);
    }
}

void end_console_lost() {
    if (!console_lock_is_mine()) {
        console_lock();
    }
    restore_console();
    ExitProcess(exit_status_terminal_lost);
}
