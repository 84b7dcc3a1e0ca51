// Fuzzes the console model and its renderer: arbitrary operations, then a frame for a terminal of
// any size, never erasing under a coloured background.
#include "unix/terminal_view.h"
#include "fuzz/fuzz_console.h"
#include "fuzz/fuzz_target.h"
#include "tests/erase_watch.h"

namespace {

Console console;
TerminalView view;
OutputBuffer out;
EraseWatch watch;

}  // namespace

// Each operation is a byte and its argument bytes: goto, put_char, attribute, clear, frame, hide.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzKeys keys{data, 0, 0, 0};
    fuzz_console_start(&console, &keys);
    terminal_view_reset(&view, 25, 80);
    erase_watch_start(&watch);
    for (std::size_t position = 0; position + 2 < size; position += 3) {
        std::uint8_t first = data[position + 1];
        std::uint8_t second = data[position + 2];
        switch (data[position] % 6) {
        case 0: console_goto(&console, first - 40, second - 10); break;
        case 1: console_put_char(&console, first); console_put_char(&console, second); break;
        case 2: console_set_attribute(&console, first); break;
        case 3: console_clear(&console); break;
        case 4:
            if (first % 4 == 0) {
                terminal_view_reset(&view, second % 70 + 1, first % 220 + 1);
            }
            out.length = 0;
            terminal_view_render(&view, &console.screen, &out);
            fuzz_require(out.length < output_buffer_capacity, "a frame fits its buffer");
            fuzz_require(erase_watch_feed(&watch, out.bytes, static_cast<std::size_t>(out.length)).empty(),
                         "no cell filled by an erase under a coloured background");
            break;
        default: console_hide_cursor(&console); break;
        }
        require_console_sound(&console);
    }
    return 0;
}
