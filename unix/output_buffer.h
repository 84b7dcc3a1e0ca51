// A fixed buffer that collects the bytes of one flush to the terminal.
#pragma once

#include <cstring>

// Room for a full repaint with a cursor move and colour change at every cell.
constexpr int output_buffer_capacity = 96 * 1024;

struct OutputBuffer {
    char bytes[output_buffer_capacity];
    int length;
};

inline void output_append(OutputBuffer* out, const char* bytes, int length) {
    if (length > output_buffer_capacity - out->length) {
        length = output_buffer_capacity - out->length;
    }
    std::memcpy(out->bytes + out->length, bytes, static_cast<std::size_t>(length));
    out->length += length;
}

inline void output_append_text(OutputBuffer* out, const char* text) {
    output_append(out, text, static_cast<int>(std::strlen(text)));
}
