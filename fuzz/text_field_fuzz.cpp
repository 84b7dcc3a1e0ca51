// Fuzzes the text field editor with arbitrary keys, on any width and row, over a bar as it is drawn.
#include <cstring>

#include "console/screen_helpers.h"
#include "fields/text_field.h"
#include "fuzz/fuzz_console.h"
#include "fuzz/fuzz_target.h"

namespace {

Console console;

}  // namespace

// Byte 0: the width (0-80); byte 1: the row; then keys as character and scan code pairs.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2) {
        return 0;
    }
    std::int16_t width = static_cast<std::int16_t>(data[0] % 81);
    std::int16_t row = static_cast<std::int16_t>(data[1] % 26 + 1);
    FuzzKeys keys{data + 2, size - 2, 0, 0};
    fuzz_console_start(&console, &keys);
    char buffer[82];
    std::memset(buffer, 'j', sizeof buffer);
    console_goto(&console, 1, row - 1 > 0 ? row - 1 : 1);
    draw_field_bar(&console, width);
    edit_text_field(&console, buffer, width, 1, row);
    require_terminated_within(buffer, width);
    fuzz_require(buffer[width + 1] == 'j', "nothing written past the field's storage");
    for (int index = 0; buffer[index] != '\0'; ++index) {
        fuzz_require(buffer[index] != ' ', "no blank stays in a stored answer");
    }
    require_console_sound(&console);
    return 0;
}
