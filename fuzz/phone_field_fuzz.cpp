// Fuzzes the phone number editor with arbitrary keys.
#include <cstring>

#include "fields/phone_field.h"
#include "fuzz/fuzz_console.h"
#include "fuzz/fuzz_target.h"

namespace {

Console console;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzKeys keys{data, size, 0, 0};
    fuzz_console_start(&console, &keys);
    // One byte more than the capacity for the terminator, and one as a guard.
    char buffer[phone_field_capacity + 2];
    // The nonzero fill makes a missing terminator show, and any other value in the guard byte
    // reveals an overrun.
    std::memset(buffer, 'j', sizeof buffer);
    edit_phone_field(&console, buffer, 1, 14);
    require_terminated_within(buffer, phone_field_capacity);
    fuzz_require(buffer[phone_field_capacity + 1] == 'j', "nothing written past the field's storage");
    // Checked after arbitrary keys, so no editing may remove or replace the prefix.
    fuzz_require(buffer[0] == '1' && buffer[1] == '-', "the number keeps its prefix");
    require_console_sound(&console);
    return 0;
}
