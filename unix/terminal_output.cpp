// Writing to the terminal in pieces that end between sequences, measuring its window, and the
// hand-back published for what it shows.
#include "unix/terminal_output.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <sys/ioctl.h>
#include <unistd.h>

#include "seam/write_loop.h"
#include "unix/escape_sequences.h"
#include "unix/platform.h"
#include "unix/restore_record.h"
#include "unix/terminal_calls.h"
#include "unix/console_modes.h"

namespace {

TerminalRestoreRecord& saved = terminal_restore_record;

// The longest hand-back: the default colours, the cursor to a row, the erase below or a new line,
// the cursor shown, autowrap on.
constexpr std::size_t hand_back_longest =
    (sizeof sequence_default_rendition - 1) + cursor_position_longest +
    std::max(sizeof sequence_erase_below - 1, sizeof sequence_carriage_return + sizeof sequence_line_feed - 2) +
    (sizeof sequence_cursor_show - 1) + (sizeof sequence_autowrap_on - 1);
static_assert(hand_back_longest <= sizeof HandBackBytes::bytes, "every hand-back fits its slot");

// A terminal that takes nothing for now is waited for as long as it takes.
bool wait_for_room(int fd, void*) {
    wait_writable(fd, -1);
    return true;
}

}  // namespace

// The hand-back for a screen whose last row showing anything is last_row: the default colours,
// the rows below erased in them and the cursor at the start of the first (or a new line at the
// bottom when none is below), the cursor shown, autowrap on. It is made in the slot the handlers
// do not send, then published; it is put together past what the output buffer holds, which stays
// as it is, since a frame may be waiting there to be sent.
void publish_hand_back(TerminalHost* host, int last_row) {
    OutputBuffer* out = &host->out;
    int start = out->length;
    output_append_text(out, sequence_default_rendition);
    int below = last_row + 1;
    if (below <= host->view.rows) {
        append_cursor_position(out, below, 1);
        output_append_text(out, sequence_erase_below);
    } else {
        append_cursor_position(out, host->view.rows, 1);
        output_append_text(out, sequence_carriage_return);
        output_append_text(out, sequence_line_feed);
    }
    output_append_text(out, sequence_cursor_show);
    output_append_text(out, sequence_autowrap_on);
    int slot = saved.hand_back_slot.load() == 0 ? 1 : 0;
    saved.hand_back[slot].length = out->length - start;
    std::memcpy(saved.hand_back[slot].bytes, out->bytes + start, static_cast<size_t>(saved.hand_back[slot].length));
    out->length = start;
    saved.hand_back_slot.store(slot, std::memory_order_release);
}

void measure_window(TerminalHost* host) {
    winsize size{};
    int rows = screen_rows;
    int columns = screen_columns;
    if (ioctl(host->input_fd, TIOCGWINSZ, &size) == 0 && size.ws_row > 0 && size.ws_col > 0) {
        rows = size.ws_row;
        columns = size.ws_col;
    }
    terminal_view_reset(&host->view, rows, columns);
    if (saved.hand_back_slot.load() >= 0) {
        publish_hand_back(host, host->shown_last_row);  // for the rows the terminal has now
    }
}

// ECMA-48 5.4: a control sequence is CSI (ESC [), parameter bytes 0x30-0x3F, intermediate bytes
// 0x20-0x2F, then one final byte; a UTF-8 character is its lead byte and its continuation bytes.
int frame_piece_length(const char* bytes, int length) {
    if (length <= terminal_write_piece) {
        return length;
    }
    int whole = 0;
    for (int at = 0; at < length;) {
        unsigned char byte = static_cast<unsigned char>(bytes[at++]);
        if (byte == 0x1B && at < length && bytes[at] == '[') {
            for (++at; at < length && bytes[at] >= 0x20 && bytes[at] <= 0x3F; ++at) {
            }
            ++at;  // the final byte
        } else if (byte >= 0xC0) {
            for (; at < length && (static_cast<unsigned char>(bytes[at]) & 0xC0) == 0x80; ++at) {
            }
        }
        if (at > terminal_write_piece) {
            break;
        }
        whole = at;
    }
    return whole > 0 ? whole : terminal_write_piece;
}

bool write_to_terminal(TerminalHost* host, const char* bytes, int length) {
    for (int done = 0; done < length;) {
        int piece = frame_piece_length(bytes + done, length - done);
        size_t wanted = static_cast<size_t>(piece);
        if (write_whole(write_in_foreground, host->output_fd, bytes + done, wanted, wait_for_room, nullptr) != wanted) {
            if (errno != ECANCELED) {
                end_terminal_lost();
            }
            return false;
        }
        done += piece;
    }
    return true;
}

