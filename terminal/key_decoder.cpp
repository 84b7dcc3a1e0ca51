// The key decoder: control bytes, escape sequences (ECMA-48 CSI and SS3 forms) and UTF-8.
#include "terminal/key_decoder.h"

#include "console/cp437_glyphs.h"
#include "terminal/key_table.h"

namespace {

constexpr unsigned char escape = 0x1B;

// No key sends more; anything longer is swallowed rather than waited on.
constexpr int longest_sequence = 32;
constexpr int most_parameters = 4;

KeyDecodeResult key_result(int used, KeyStroke key) {
    return KeyDecodeResult{KeyDecodeStatus::key, used, key};
}

KeyDecodeResult swallowed(int used) {
    return KeyDecodeResult{KeyDecodeStatus::swallowed, used, KeyStroke{0, 0}};
}

KeyDecodeResult need_more(int length) {
    if (length >= longest_sequence) {
        return swallowed(length);
    }
    return KeyDecodeResult{KeyDecodeStatus::need_more, 0, KeyStroke{0, 0}};
}

// xterm's modifier parameter: 1 + Shift 1 + Alt 2 + Ctrl 4 (+ Meta 8, taken as Alt).
KeyShift shift_from_modifier(int modifier, KeyShift carried, bool alt_prefix) {
    int bits = modifier > 1 ? modifier - 1 : 0;
    if (alt_prefix || (bits & (2 | 8)) != 0) {
        return KeyShift::alt;
    }
    if ((bits & 4) != 0 || carried == KeyShift::ctrl) {
        return KeyShift::ctrl;
    }
    if ((bits & 1) != 0 || carried == KeyShift::shift) {
        return KeyShift::shift;
    }
    return KeyShift::normal;
}

KeyDecodeResult sequence_key(SequenceIntroducer introducer, int number, char final_byte,
                             KeyShift form_shift, int modifier, bool alt_prefix, int used) {
    const KeySequence* sequence = find_key_sequence(introducer, number, final_byte);
    if (sequence == nullptr) {
        return swallowed(used);
    }
    KeyShift carried = form_shift != KeyShift::normal ? form_shift : sequence->shift;
    return key_result(used, named_keystroke(sequence->key, shift_from_modifier(modifier, carried, alt_prefix)));
}

// A control sequence after CSI or SS3 at bytes[start]: parameters, intermediates, final byte.
KeyDecodeResult decode_sequence(const unsigned char* bytes, int length, int start, bool alt_prefix) {
    SequenceIntroducer introducer = bytes[start] == '[' ? SequenceIntroducer::csi : SequenceIntroducer::ss3;
    int index = start + 1;
    if (index == length) {
        return need_more(length);
    }
    if (introducer == SequenceIntroducer::csi && bytes[index] == '[') {
        if (index + 1 == length) {
            return need_more(length);
        }
        return sequence_key(SequenceIntroducer::linux_function, 0, static_cast<char>(bytes[index + 1]),
                            KeyShift::normal, 0, alt_prefix, index + 2);
    }
    int parameters[most_parameters] = {0, 0, 0, 0};
    int count = 0;
    bool plain_parameters = true;  // digits and ';' only: no private marker, no sub-parameter
    for (; index < length && bytes[index] >= 0x30 && bytes[index] <= 0x3F; ++index) {
        unsigned char byte = bytes[index];
        if (byte >= '0' && byte <= '9') {
            if (count == 0) {
                count = 1;
            }
            if (count <= most_parameters && parameters[count - 1] < 10000) {
                parameters[count - 1] = parameters[count - 1] * 10 + (byte - '0');
            }
        } else if (byte == ';') {
            count = count == 0 ? 2 : count + 1;
        } else {
            plain_parameters = false;
        }
    }
    bool intermediates = false;
    for (; index < length && bytes[index] >= 0x20 && bytes[index] <= 0x2F; ++index) {
        // rxvt ends Shift forms of the ~ keys in '$', an intermediate byte by ECMA-48 5.4.
        if (bytes[index] == '$' && !intermediates && count > 0) {
            return sequence_key(introducer, parameters[0], '~', KeyShift::shift, parameters[1], alt_prefix,
                                index + 1);
        }
        intermediates = true;
    }
    if (index == length) {
        return need_more(length);
    }
    unsigned char final_byte = bytes[index];
    if (final_byte < 0x40 || final_byte > 0x7E) {
        return swallowed(index);  // broken off by a byte that no sequence holds
    }
    int used = index + 1;
    if (!plain_parameters || intermediates || count > 2) {
        return swallowed(used);
    }
    // rxvt: '^' ends the Ctrl forms and '@' the Ctrl-Shift forms of the ~ keys.
    if (final_byte == '^' || final_byte == '@') {
        return sequence_key(introducer, parameters[0], '~', KeyShift::ctrl, parameters[1], alt_prefix, used);
    }
    return sequence_key(introducer, parameters[0], static_cast<char>(final_byte), KeyShift::normal,
                        parameters[1], alt_prefix, used);
}

KeyDecodeResult decode_escape(const unsigned char* bytes, int length) {
    if (length == 1) {
        return need_more(length);
    }
    unsigned char next = bytes[1];
    if (next == '[' || next == 'O') {
        return decode_sequence(bytes, length, 1, false);
    }
    if (next == escape) {
        // rxvt sends Alt with a key as ESC before the key's own sequence.
        if (length == 2) {
            return need_more(length);
        }
        if (bytes[2] == '[' || bytes[2] == 'O') {
            return decode_sequence(bytes, length, 2, true);
        }
        return key_result(1, byte_keystroke(escape));
    }
    if (next == '\t') {
        return key_result(2, named_keystroke(NamedKey::back_tab, KeyShift::shift));  // Linux console Shift-Tab
    }
    KeyStroke alt_key;
    if (alt_keystroke(next, &alt_key)) {
        return key_result(2, alt_key);
    }
    return key_result(1, byte_keystroke(escape));
}

// A byte above 127 that is no part of UTF-8 comes from an 8-bit terminal: it is that code itself.
KeyDecodeResult eight_bit_byte(unsigned char byte) {
    return key_result(1, KeyStroke{byte, 0});
}

bool is_continuation(unsigned char byte) {
    return byte >= 0x80 && byte <= 0xBF;
}

KeyDecodeResult decode_utf8(const unsigned char* bytes, int length) {
    unsigned char lead = bytes[0];
    int size;
    char32_t glyph;
    // The second byte's range also rules out overlong forms and surrogates (RFC 3629, section 4).
    unsigned char second_low = 0x80;
    unsigned char second_high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
        size = 2;
        glyph = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        size = 3;
        glyph = lead & 0x0F;
        second_low = lead == 0xE0 ? 0xA0 : 0x80;
        second_high = lead == 0xED ? 0x9F : 0xBF;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        size = 4;
        glyph = lead & 0x07;
        second_low = lead == 0xF0 ? 0x90 : 0x80;
        second_high = lead == 0xF4 ? 0x8F : 0xBF;
    } else {
        return eight_bit_byte(lead);
    }
    for (int index = 1; index < size; ++index) {
        if (index == length) {
            return need_more(length);
        }
        unsigned char byte = bytes[index];
        bool fits = index == 1 ? byte >= second_low && byte <= second_high : is_continuation(byte);
        if (!fits) {
            return eight_bit_byte(lead);
        }
        glyph = (glyph << 6) | (byte & 0x3F);
    }
    unsigned char code;
    if (!cp437_code_for_glyph(glyph, &code)) {
        return swallowed(size);
    }
    return key_result(size, KeyStroke{code, 0});
}

}  // namespace

KeyDecodeResult decode_key(const unsigned char* bytes, int length) {
    if (bytes[0] == escape) {
        return decode_escape(bytes, length);
    }
    if (bytes[0] < 0x80) {
        return key_result(1, byte_keystroke(bytes[0]));
    }
    return decode_utf8(bytes, length);
}

KeyDecodeResult decode_key_at_timeout(const unsigned char* bytes, int length) {
    KeyDecodeResult result = decode_key(bytes, length);
    if (result.status != KeyDecodeStatus::need_more) {
        return result;
    }
    if (bytes[0] != escape) {
        return eight_bit_byte(bytes[0]);  // not UTF-8 after all: the rest follows on its own
    }
    if (length == 1 || bytes[1] == escape) {
        return key_result(1, byte_keystroke(escape));
    }
    KeyStroke alt_key;
    if (length == 2 && alt_keystroke(bytes[1], &alt_key)) {
        return key_result(2, alt_key);  // Alt-[ or Alt-O typed alone
    }
    return swallowed(length);
}
