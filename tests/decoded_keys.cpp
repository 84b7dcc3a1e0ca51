// Bytes fed to the key decoder as a terminal delivers them, and the keys that result as text.
#include "tests/decoded_keys.h"

#include <cstdio>

#include <gtest/gtest.h>

#include "unix/key_decoder.h"

// Plays a terminal to the key decoder: chunks are appended to pending, and drain takes keys off it
// until it is empty or the decoder asks for more. An empty chunk, like the end of the input,
// drains in timeout mode and then tells the decoder that time ran out.
std::vector<KeyStroke> decode_chunks(const std::vector<std::string>& chunks) {
    std::vector<KeyStroke> keys;
    std::string pending;
    KeyDecoder decoder{};
    auto drain = [&](bool timed_out) {
        while (!pending.empty()) {
            const unsigned char* bytes = reinterpret_cast<const unsigned char*>(pending.data());
            int length = static_cast<int>(pending.size());
            KeyDecodeResult result =
                timed_out ? decode_key_at_timeout(&decoder, bytes, length) : decode_key(&decoder, bytes, length);
            // The bytes stay in pending, so a sequence split over two chunks is completed by the
            // next one.
            if (result.status == KeyDecodeStatus::need_more) {
                return;
            }
            EXPECT_GT(result.used, 0);
            EXPECT_LE(result.at + result.used, length);
            if (result.status == KeyDecodeStatus::key) {
                keys.push_back(result.key);
            }
            // The used bytes may start after others that stay pending, hence the offset.
            pending.erase(static_cast<size_t>(result.at), static_cast<size_t>(result.used));
        }
    };
    for (const std::string& chunk : chunks) {
        if (chunk.empty()) {
            drain(true);
            key_decoder_time_out(&decoder);
            continue;
        }
        pending += chunk;
        drain(false);
    }
    drain(true);
    key_decoder_time_out(&decoder);
    return keys;
}

// A key without a character, such as scan code 4B, reads "00/4B "; each item keeps its trailing
// space.
std::string describe_keys(const std::vector<KeyStroke>& keys) {
    std::string text;
    char item[16];
    for (KeyStroke key : keys) {
        std::snprintf(item, sizeof item, "%02X/%02X ", key.character, key.scan);
        text += item;
    }
    return text.empty() ? "nothing" : text;
}
