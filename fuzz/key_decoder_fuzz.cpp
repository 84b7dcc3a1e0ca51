// Fuzzes the key decoder: arbitrary bytes in arbitrary splits, with timeouts between some reads.
#include "unix/key_decoder.h"
#include "fuzz/fuzz_target.h"

namespace {

constexpr int buffer_capacity = 256;

KeyDecoder decoder;

// Decodes what is buffered as the host does; gives how many bytes are left waiting.
int drain(unsigned char* buffer, int length, bool timed_out) {
    if (timed_out && length == 0) {
        key_decoder_time_out(&decoder);
    }
    while (length > 0) {
        KeyDecodeResult result =
            timed_out ? decode_key_at_timeout(&decoder, buffer, length) : decode_key(&decoder, buffer, length);
        if (result.status == KeyDecodeStatus::need_more) {
            fuzz_require(!timed_out, "need more after the timeout");
            fuzz_require(result.used == 0, "need more uses no bytes");
            fuzz_require(length < key_longest_pending, "a sequence waits past its longest length");
            return length;
        }
        fuzz_require(result.used >= 1 && result.at >= 0 && result.at + result.used <= length, "used within what was given");
        fuzz_require(result.at == 0 || result.used == 1, "from within a sequence, one control byte");
        if (result.status == KeyDecodeStatus::key && result.key.character == 0) {
            fuzz_require(result.key.scan != 0, "a key without character has a scan code");
        }
        length = key_decoder_take_used(buffer, length, result);
    }
    return 0;
}

}  // namespace

// The first byte of each chunk gives its length (low 4 bits) and whether the timeout passes after it.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    unsigned char buffer[buffer_capacity];
    int length = 0;
    decoder = KeyDecoder{};
    std::size_t position = 0;
    while (position < size) {
        std::uint8_t control = data[position++];
        std::size_t chunk = control & 0x0F;
        for (std::size_t index = 0; index < chunk && position < size && length < buffer_capacity; ++index) {
            buffer[length++] = data[position++];
        }
        length = drain(buffer, length, false);
        if ((control & 0x10) != 0) {
            length = drain(buffer, length, true);
        }
    }
    drain(buffer, length, true);
    fuzz_require(!key_decoder_skipping(&decoder), "the timeout ends whatever was being skipped");
    return 0;
}
