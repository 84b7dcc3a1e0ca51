// Decodes the bytes a terminal sends into PC keystrokes; no I/O, the caller feeds the bytes.
#pragma once

#include "console/console_types.h"

enum class KeyDecodeStatus {
    key,        // a keystroke, from the first `used` bytes
    need_more,  // the bytes so far begin a longer sequence; wait for more or for the timeout
    swallowed,  // the first `used` bytes stand for no PC key and are dropped
};

struct KeyDecodeResult {
    KeyDecodeStatus status;
    int used;
    KeyStroke key;
};

// How long an unfinished sequence may wait for the rest of its bytes.
constexpr int key_sequence_timeout_ms = 50;

// Decodes the first key of bytes[0..length); length is at least 1.
KeyDecodeResult decode_key(const unsigned char* bytes, int length);

// As decode_key once no more bytes came in time: never gives need_more.
KeyDecodeResult decode_key_at_timeout(const unsigned char* bytes, int length);
