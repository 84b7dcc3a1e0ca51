// The key decoder: control bytes, escape sequences (ECMA-48 CSI and SS3 forms), UTF-8, and the
// strings, reports and overlong sequences that are no key and are swallowed whole.
#include "terminal/key_decoder.h"

#include "console/cp437_glyphs.h"
#include "terminal/key_table.h"

namespace {

constexpr unsigned char escape = 0x1B;
constexpr unsigned char bell = 0x07;
// CAN and SUB cancel a control string (ECMA-48 8.3.6 and 8.3.148); 0x9C is the 8-bit ST.
constexpr unsigned char cancel = 0x18;
constexpr unsigned char substitute = 0x1A;
constexpr unsigned char string_terminator = 0x9C;

// No key sends more; a longer sequence is no key, and the rest of it is skipped as it comes.
constexpr int longest_sequence = 32;

// The PC codes that the console and the editors act on rather than show (bell, backspace, line
// feed, carriage return): a glyph that comes as UTF-8 and stands for one of them is no key.
constexpr unsigned char acting_codes[] = {7, 8, 10, 13};
constexpr int most_parameters = 4;

// The bytes after ESC that open a control string: OSC, DCS, APC, PM and SOS (ECMA-48 8.3.89,
// 8.3.27, 8.3.2, 8.3.94, 8.3.128).
constexpr char string_introducers[] = "]P_^X";

// An X10 mouse report: CSI M and three values, button, column and row, each one byte, or in the
// UTF-8 form (mode 1005) two bytes past 95.
constexpr int mouse_report_values = 3;

KeyDecodeResult key_result(int used, KeyStroke key) {
    return KeyDecodeResult{KeyDecodeStatus::key, used, key};
}

KeyDecodeResult swallowed(int used) {
    return KeyDecodeResult{KeyDecodeStatus::swallowed, used, KeyStroke{0, 0}};
}

KeyDecodeResult need_more() {
    return KeyDecodeResult{KeyDecodeStatus::need_more, 0, KeyStroke{0, 0}};
}

// A control sequence not finished within the bytes so far: longer than any key's, its bytes are
// taken now and the rest are skipped as they come.
KeyDecodeResult sequence_need_more(KeyDecoder* decoder, int length) {
    if (length >= longest_sequence) {
        decoder->skipping = KeySkip::control_sequence;
        return swallowed(length);
    }
    return need_more();
}

// CAN and SUB cancel a control sequence or string and are themselves nothing (ECMA-48 8.3.6, 8.3.148).
bool cancels(unsigned char byte) {
    return byte == cancel || byte == substitute;
}

int utf8_size(unsigned char lead) {
    return lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : 2;
}

// The bytes of a control string up to and including its terminator (BEL, ST as ESC \, 0x9C or
// its UTF-8 form, or CAN or SUB); the string's own UTF-8 characters are passed over whole. Gives
// the bytes taken, the skip ending with the string. An ESC or UTF-8 character cut off at the end
// waits for the next read; an ESC that begins anything else ends the string before it.
int skip_control_string(KeyDecoder* decoder, const unsigned char* bytes, int length) {
    for (int index = 0; index < length;) {
        unsigned char byte = bytes[index];
        if (byte == bell || byte == string_terminator || byte == cancel || byte == substitute) {
            decoder->skipping = KeySkip::none;
            return index + 1;
        }
        if (byte == escape) {
            if (index + 1 == length) {
                return index;
            }
            decoder->skipping = KeySkip::none;
            return bytes[index + 1] == '\\' ? index + 2 : index;
        }
        if (byte < 0xC2 || byte > 0xF4) {
            ++index;
            continue;
        }
        int size = utf8_size(byte);
        int taken = 1;
        while (taken < size && index + taken < length && bytes[index + taken] >= 0x80 && bytes[index + taken] <= 0xBF) {
            ++taken;
        }
        if (taken < size && index + taken == length) {
            return index;
        }
        if (byte == 0xC2 && taken == 2 && bytes[index + 1] == string_terminator) {
            decoder->skipping = KeySkip::none;
            return index + 2;
        }
        index += taken;
    }
    return length;
}

bool ends_in_terminator(const unsigned char* bytes, int end) {
    if (end == 0) {
        return false;
    }
    unsigned char last = bytes[end - 1];
    if (last == bell || last == string_terminator || cancels(last)) {
        return true;
    }
    return end >= 2 && bytes[end - 2] == escape && last == '\\';
}

// Where the text of a control string ends: just past its terminator, or 0 while none has come.
// An ESC that begins something else does not end it here: typed keys may follow Alt-P at once.
int string_terminated_at(const unsigned char* bytes, int length) {
    for (int at = 0; at < length;) {
        KeyDecoder probe{KeySkip::control_string};
        int end = at + skip_control_string(&probe, bytes + at, length - at);
        if (probe.skipping != KeySkip::none) {
            return 0;
        }
        if (end > at && ends_in_terminator(bytes, end)) {
            return end;
        }
        at = end + 1;  // past the ESC that broke it off
    }
    return 0;
}

// The rest of an overlong control sequence: parameter and intermediate bytes through the final
// byte. A byte that no sequence holds ends it and is left.
int skip_control_sequence(KeyDecoder* decoder, const unsigned char* bytes, int length) {
    for (int index = 0; index < length; ++index) {
        if (bytes[index] >= 0x20 && bytes[index] <= 0x3F) {
            continue;
        }
        decoder->skipping = KeySkip::none;
        bool ends_it = (bytes[index] >= 0x40 && bytes[index] <= 0x7E) || cancels(bytes[index]);
        return ends_it ? index + 1 : index;
    }
    return length;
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
    return key_result(used, pc_keystroke(sequence->key, shift_from_modifier(modifier, carried, alt_prefix)));
}

bool is_continuation(unsigned char byte) {
    return byte >= 0x80 && byte <= 0xBF;
}

// The rest of a mouse report from bytes[at]: any three values, so it is taken whole whatever they
// are; a lead byte of two-byte UTF-8 before a continuation byte is one value of the 1005 form.
KeyDecodeResult mouse_report(const unsigned char* bytes, int length, int at) {
    for (int value = 0; value < mouse_report_values; ++value) {
        if (at >= length) {
            return need_more();
        }
        if (bytes[at] >= 0xC2 && bytes[at] <= 0xDF) {
            if (at + 1 >= length) {
                return need_more();
            }
            at += is_continuation(bytes[at + 1]) ? 2 : 1;
        } else {
            ++at;
        }
    }
    return swallowed(at);
}

// A control sequence after CSI or SS3 at bytes[start]: parameters, intermediates, final byte.
KeyDecodeResult decode_sequence(KeyDecoder* decoder, const unsigned char* bytes, int length, int start,
                                bool alt_prefix) {
    SequenceIntroducer introducer = bytes[start] == '[' ? SequenceIntroducer::csi : SequenceIntroducer::ss3;
    int index = start + 1;
    if (index == length) {
        return need_more();
    }
    if (introducer == SequenceIntroducer::csi && bytes[index] == 'M') {
        return mouse_report(bytes, length, index + 1);
    }
    if (introducer == SequenceIntroducer::csi && bytes[index] == '[') {
        if (index + 1 == length) {
            return need_more();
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
        return sequence_need_more(decoder, length);
    }
    unsigned char final_byte = bytes[index];
    if (cancels(final_byte)) {
        return swallowed(index + 1);
    }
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

bool opens_control_string(unsigned char byte) {
    for (const char* introducer = string_introducers; *introducer != '\0'; ++introducer) {
        if (byte == static_cast<unsigned char>(*introducer)) {
            return true;
        }
    }
    return false;
}

KeyDecodeResult decode_escape(KeyDecoder* decoder, const unsigned char* bytes, int length) {
    if (length == 1) {
        return need_more();
    }
    unsigned char next = bytes[1];
    if (next == '[' || next == 'O') {
        return decode_sequence(decoder, bytes, length, 1, false);
    }
    if (opens_control_string(next)) {
        // A string ended by its terminator is swallowed whole. One that has not ended waits; when
        // the time runs out first, it was Alt with that key and what followed, as typed. Past a
        // length no one types in that time it is a string, and the rest is skipped as it comes.
        int end = string_terminated_at(bytes + 2, length - 2);
        if (end > 0) {
            return swallowed(2 + end);
        }
        if (length < key_longest_pending) {
            return need_more();
        }
        decoder->skipping = KeySkip::control_string;
        return swallowed(2 + skip_control_string(decoder, bytes + 2, length - 2));
    }
    if (next == escape) {
        // rxvt sends Alt with a key as ESC before the key's own sequence.
        if (length == 2) {
            return need_more();
        }
        if (bytes[2] == '[' || bytes[2] == 'O') {
            return decode_sequence(decoder, bytes, length, 2, true);
        }
        return key_result(1, byte_keystroke(escape));
    }
    if (next == '\t') {
        return key_result(2, pc_keystroke(PcKey::back_tab, KeyShift::shift));  // Linux console Shift-Tab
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
            return need_more();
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
    for (unsigned char acting : acting_codes) {
        if (code == acting) {
            return swallowed(size);  // a pasted symbol never acts as a control
        }
    }
    return key_result(size, KeyStroke{code, 0});
}

}  // namespace

KeyDecodeResult decode_key(KeyDecoder* decoder, const unsigned char* bytes, int length) {
    if (decoder->skipping != KeySkip::none) {
        int used = decoder->skipping == KeySkip::control_string ? skip_control_string(decoder, bytes, length)
                                                                 : skip_control_sequence(decoder, bytes, length);
        if (used > 0) {
            return swallowed(used);
        }
        if (decoder->skipping != KeySkip::none) {
            return need_more();
        }
    }
    if (bytes[0] == escape) {
        return decode_escape(decoder, bytes, length);
    }
    if (bytes[0] < 0x80) {
        return key_result(1, byte_keystroke(bytes[0]));
    }
    return decode_utf8(bytes, length);
}

KeyDecodeResult decode_key_at_timeout(KeyDecoder* decoder, const unsigned char* bytes, int length) {
    decoder->skipping = KeySkip::none;
    KeyDecodeResult result = decode_key(decoder, bytes, length);
    decoder->skipping = KeySkip::none;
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
    bool alt = alt_keystroke(bytes[1], &alt_key);
    if (opens_control_string(bytes[1])) {
        // Alt-P, Alt-] and the like, and what was typed after them; Alt-^ and Alt-_ give the PC no
        // keystroke, but the keys after them are still kept.
        return alt ? key_result(2, alt_key) : swallowed(2);
    }
    if (length == 2 && alt) {
        return key_result(2, alt_key);  // Alt-[ and Alt-O typed alone
    }
    return swallowed(length);
}

bool key_decoder_skipping(const KeyDecoder* decoder) {
    return decoder->skipping != KeySkip::none;
}

void key_decoder_time_out(KeyDecoder* decoder) {
    decoder->skipping = KeySkip::none;
}
