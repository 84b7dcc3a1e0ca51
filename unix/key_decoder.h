// Decodes the bytes a terminal sends into PC keystrokes; no I/O, the caller feeds the bytes.
#pragma once

#include "console/console_types.h"

enum class KeyDecodeStatus {
    key,        // a keystroke, from the first `used` bytes
    need_more,  // the bytes so far begin a longer sequence; wait for more or for the timeout
    swallowed,  // the first `used` bytes stand for no PC key and are dropped
};

// The bytes used are bytes[at..at + used): at is 0 but for a control that comes in the middle of
// a control sequence, which is done as it comes (a key of its own, or DEL, ignored) while the
// sequence around it goes on.
struct KeyDecodeResult {
    KeyDecodeStatus status;
    int used;
    KeyStroke key;
    int at = 0;
};

// How long an unfinished sequence may wait for the rest of its bytes.
constexpr int key_sequence_timeout_ms = 50;

// The most bytes the decoder waits on before it decides: an unfinished control string shorter
// than this may still be typed keys; a longer one is taken as a string.
constexpr int key_longest_pending = 256;

// What a terminal may send that is no key and may be longer than any buffer: a control string
// (OSC, DCS, APC, PM, SOS) up to its terminator, or a control sequence up to its final byte.
enum class KeySkip : std::uint8_t { none, control_string, control_sequence };

// What the decoder remembers between reads: the rest of a string or sequence whose start it has
// already taken. A zeroed record is a decoder at rest.
struct KeyDecoder {
    KeySkip skipping;
};

// Decodes the first key of bytes[0..length); length is at least 1.
KeyDecodeResult decode_key(KeyDecoder* decoder, const unsigned char* bytes, int length);

// As decode_key once no more bytes came in time: never gives need_more, and whatever was being
// skipped ends there.
KeyDecodeResult decode_key_at_timeout(KeyDecoder* decoder, const unsigned char* bytes, int length);

// The bytes a result used taken out of bytes[0..length), from its start or from within a
// sequence, the bytes after them moved up; gives the length left.
int key_decoder_take_used(unsigned char* bytes, int length, const KeyDecodeResult& result);

// True while the rest of a string or sequence is still to come: wait no longer than the timeout.
bool key_decoder_skipping(const KeyDecoder* decoder);

// No more bytes came in time: what was being skipped ends.
void key_decoder_time_out(KeyDecoder* decoder);
