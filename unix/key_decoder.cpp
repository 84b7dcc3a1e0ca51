// The key decoder: a parser with one table of byte ranges for each of its states, after ECMA-48's
// byte classes (5.4: parameter bytes 0x30-0x3F, intermediate bytes 0x20-0x2F, final bytes
// 0x40-0x7E), RFC 3629's UTF-8 and the terminals' key forms. Keys are matched exactly; any other
// sequence, string or report is parsed to its end and swallowed whole.
#include "unix/key_decoder.h"

#include <array>
#include <cstddef>

#include "console/cp437_glyphs.h"
#include "unix/key_table.h"

namespace {

constexpr unsigned char escape = 0x1B;

// No key sends more; a longer sequence is no key, and the rest of it is skipped as it comes.
constexpr int longest_sequence = 32;
constexpr int most_parameters = 4;
// An X10 mouse report: CSI M and three values, button, column and row.
constexpr int mouse_report_values = 3;

// What a byte does in a state.
enum class Act : std::uint8_t {
    // Ground.
    byte_key,    // a key of its own
    eight_bit,   // no part of UTF-8: the PC code itself, from an 8-bit terminal
    escape_byte, // ESC: a key, Alt with a key, or the start of a sequence or string
    utf8_lead,   // the first byte of a UTF-8 character; the row's state checks the second
    // UTF-8 after its lead.
    utf8_next,    // one more byte of the character
    utf8_broken,  // no UTF-8 after all: the lead is an 8-bit code of its own
    // After ESC.
    csi,             // ESC [ (ECMA-48 8.3.16)
    ss3,             // ESC O (8.3.143), also with parameters as old xterms send them
    control_string,  // ESC ] P _ ^ X: OSC, DCS, APC, PM, SOS (8.3.89, 8.3.27, 8.3.2, 8.3.94, 8.3.128)
    alt_prefix,      // ESC ESC: rxvt's Alt before a key's own sequence
    back_tab,        // ESC Tab: the Linux console's Shift-Tab
    alt_key,         // Alt with the key of this byte, or Escape alone when the PC has none
    // After ESC ESC.
    alt_csi,
    alt_ss3,
    lone_escape,  // the first ESC was the Escape key
    // In a control sequence.
    mouse,           // CSI M: an X10 report, or its UTF-8 form (mode 1005)
    linux_function,  // CSI [: the Linux console's F1-F5, one final byte after it
    digit,
    separator,    // ';' between parameters
    private_byte, // ':' or a private marker '<' '=' '>' '?': no key has one
    rxvt_dollar,  // '$' after one parameter: rxvt's Shift forms of the editing keys, or an intermediate
    intermediate,
    parameter_after_intermediate,  // no grammar allows it: the sequence is ignored to its final byte
    final_byte,
    cancel,        // CAN or SUB: the sequence ends here, and they are nothing themselves (8.3.6, 8.3.148)
    broken_off,    // ESC, or a byte past DEL, which no sequence holds: the sequence ends before it, and it stays
    control,       // another C0 control: done as it comes, a key of its own, the sequence going on
    ignored_byte,  // DEL: nothing, the sequence going on
    // In a control string.
    string_text,
    string_end,     // BEL, ST (0x9C), CAN or SUB: the string ends with it
    string_escape,  // ESC: ST as ESC \, or the start of something else
    string_utf8,    // a UTF-8 character inside the string, passed over whole
    string_c2,      // C2: ST in its UTF-8 form (C2 9C), or the lead of another character
    // In a mouse report.
    mouse_value,
    mouse_utf8_lead,  // the last value's byte may begin its two-byte UTF-8 form
};

struct ByteRange {
    unsigned char first;
    unsigned char last;
    Act act;
};

template <typename Table>
constexpr bool covers_every_byte_once(const Table& table) {
    int next = 0;
    for (const ByteRange& range : table) {
        if (range.first != next || range.last < range.first) {
            return false;
        }
        next = range.last + 1;
    }
    return next == 256;
}

template <typename Table>
constexpr Act act_of(const Table& table, unsigned char byte) {
    Act act = Act::broken_off;
    for (const ByteRange& range : table) {
        act = range.act;
        if (byte <= range.last) {
            break;
        }
    }
    return act;
}

// What C0 controls do in every state of a control sequence, written once for them all, as
// ECMA-48 (5.4) and the terminals read them: CAN and SUB cancel it (8.3.6, 8.3.148), ESC breaks it
// off to begin what follows, and every other C0 control is done as it comes, the sequence going on.
constexpr ByteRange sequence_controls[] = {
    {0x00, 0x17, Act::control}, {0x18, 0x18, Act::cancel},     {0x19, 0x19, Act::control},
    {0x1A, 0x1A, Act::cancel},  {0x1B, 0x1B, Act::broken_off}, {0x1C, 0x1F, Act::control},
};
// DEL, ignored there; and the bytes above it, which no sequence holds.
constexpr ByteRange sequence_delete_and_above[] = {{0x7F, 0x7F, Act::ignored_byte}, {0x80, 0xFF, Act::broken_off}};

// A state of a control sequence: those rows around its own for 0x20-0x7E.
template <std::size_t N>
constexpr std::array<ByteRange, std::size(sequence_controls) + N + std::size(sequence_delete_and_above)>
in_a_sequence(const ByteRange (&own)[N]) {
    std::array<ByteRange, std::size(sequence_controls) + N + std::size(sequence_delete_and_above)> table{};
    std::size_t next = 0;
    for (const ByteRange& range : sequence_controls) {
        table[next++] = range;
    }
    for (const ByteRange& range : own) {
        table[next++] = range;
    }
    for (const ByteRange& range : sequence_delete_and_above) {
        table[next++] = range;
    }
    return table;
}

// The first byte of a key.
constexpr ByteRange ground[] = {
    {0x00, 0x1A, Act::byte_key}, {0x1B, 0x1B, Act::escape_byte},     {0x1C, 0x7F, Act::byte_key},
    {0x80, 0xC1, Act::eight_bit}, {0xC2, 0xF4, Act::utf8_lead}, {0xF5, 0xFF, Act::eight_bit},
};
static_assert(covers_every_byte_once(ground));

// The second byte of UTF-8, whose range after some leads also rules out overlong forms and
// surrogates (RFC 3629, section 4), and every later byte.
constexpr ByteRange utf8_tail[] = {
    {0x00, 0x7F, Act::utf8_broken}, {0x80, 0xBF, Act::utf8_next}, {0xC0, 0xFF, Act::utf8_broken}};
constexpr ByteRange utf8_after_e0[] = {
    {0x00, 0x9F, Act::utf8_broken}, {0xA0, 0xBF, Act::utf8_next}, {0xC0, 0xFF, Act::utf8_broken}};
constexpr ByteRange utf8_after_ed[] = {
    {0x00, 0x7F, Act::utf8_broken}, {0x80, 0x9F, Act::utf8_next}, {0xA0, 0xFF, Act::utf8_broken}};
constexpr ByteRange utf8_after_f0[] = {
    {0x00, 0x8F, Act::utf8_broken}, {0x90, 0xBF, Act::utf8_next}, {0xC0, 0xFF, Act::utf8_broken}};
constexpr ByteRange utf8_after_f4[] = {
    {0x00, 0x7F, Act::utf8_broken}, {0x80, 0x8F, Act::utf8_next}, {0x90, 0xFF, Act::utf8_broken}};
static_assert(covers_every_byte_once(utf8_tail) && covers_every_byte_once(utf8_after_e0) &&
              covers_every_byte_once(utf8_after_ed) && covers_every_byte_once(utf8_after_f0) &&
              covers_every_byte_once(utf8_after_f4));

// After ESC.
constexpr ByteRange after_escape[] = {
    {0x00, 0x08, Act::alt_key},        {0x09, 0x09, Act::back_tab},       {0x0A, 0x1A, Act::alt_key},
    {0x1B, 0x1B, Act::alt_prefix},     {0x1C, 0x4E, Act::alt_key},        {0x4F, 0x4F, Act::ss3},
    {0x50, 0x50, Act::control_string}, {0x51, 0x57, Act::alt_key},        {0x58, 0x58, Act::control_string},
    {0x59, 0x5A, Act::alt_key},        {0x5B, 0x5B, Act::csi},            {0x5C, 0x5C, Act::alt_key},
    {0x5D, 0x5D, Act::control_string}, {0x5E, 0x5F, Act::control_string}, {0x60, 0xFF, Act::alt_key},
};
static_assert(covers_every_byte_once(after_escape));

// After ESC ESC.
constexpr ByteRange after_alt_prefix[] = {
    {0x00, 0x4E, Act::lone_escape}, {0x4F, 0x4F, Act::alt_ss3},     {0x50, 0x5A, Act::lone_escape},
    {0x5B, 0x5B, Act::alt_csi},     {0x5C, 0xFF, Act::lone_escape},
};
static_assert(covers_every_byte_once(after_alt_prefix));

// The parameter bytes of a control sequence, and what may end them. Its first byte after CSI
// may open a mouse report or the Linux console's function keys instead.
constexpr ByteRange parameter_bytes[] = {
    {0x20, 0x23, Act::intermediate}, {0x24, 0x24, Act::rxvt_dollar},  {0x25, 0x2F, Act::intermediate},
    {0x30, 0x39, Act::digit},        {0x3A, 0x3A, Act::private_byte}, {0x3B, 0x3B, Act::separator},
    {0x3C, 0x3F, Act::private_byte}, {0x40, 0x7E, Act::final_byte},
};
constexpr auto sequence_parameters = in_a_sequence(parameter_bytes);
constexpr ByteRange first_parameter_bytes[] = {
    {0x20, 0x23, Act::intermediate}, {0x24, 0x24, Act::rxvt_dollar},     {0x25, 0x2F, Act::intermediate},
    {0x30, 0x39, Act::digit},        {0x3A, 0x3A, Act::private_byte},    {0x3B, 0x3B, Act::separator},
    {0x3C, 0x3F, Act::private_byte}, {0x40, 0x4C, Act::final_byte},      {0x4D, 0x4D, Act::mouse},
    {0x4E, 0x5A, Act::final_byte},   {0x5B, 0x5B, Act::linux_function}, {0x5C, 0x7E, Act::final_byte},
};
constexpr auto csi_first = in_a_sequence(first_parameter_bytes);
// The intermediate bytes, then the final byte.
constexpr ByteRange intermediate_bytes[] = {
    {0x20, 0x2F, Act::intermediate},
    {0x30, 0x3F, Act::parameter_after_intermediate},
    {0x40, 0x7E, Act::final_byte},
};
constexpr auto sequence_intermediates = in_a_sequence(intermediate_bytes);
// The rest of a sequence that is no key, however long: skipped to its final byte.
constexpr ByteRange ignored_bytes[] = {{0x20, 0x3F, Act::intermediate}, {0x40, 0x7E, Act::final_byte}};
constexpr auto sequence_ignored = in_a_sequence(ignored_bytes);
// The one byte after CSI [.
constexpr ByteRange linux_function_bytes[] = {{0x20, 0x3F, Act::broken_off}, {0x40, 0x7E, Act::final_byte}};
constexpr auto linux_function_final = in_a_sequence(linux_function_bytes);
static_assert(covers_every_byte_once(sequence_parameters) && covers_every_byte_once(csi_first) &&
              covers_every_byte_once(sequence_intermediates) && covers_every_byte_once(sequence_ignored) &&
              covers_every_byte_once(linux_function_final));

// The text of a control string up to its terminator; its UTF-8 characters are passed over whole,
// so that a 9C inside one is no ST.
constexpr ByteRange string_bytes[] = {
    {0x00, 0x06, Act::string_text}, {0x07, 0x07, Act::string_end},   {0x08, 0x17, Act::string_text},
    {0x18, 0x18, Act::string_end},  {0x19, 0x19, Act::string_text},  {0x1A, 0x1A, Act::string_end},
    {0x1B, 0x1B, Act::string_escape}, {0x1C, 0x9B, Act::string_text}, {0x9C, 0x9C, Act::string_end},
    {0x9D, 0xC1, Act::string_text}, {0xC2, 0xC2, Act::string_c2},    {0xC3, 0xF4, Act::string_utf8},
    {0xF5, 0xFF, Act::string_text},
};
static_assert(covers_every_byte_once(string_bytes));

// The values of a mouse report: one byte each in the X10 form; the last may instead begin the
// two-byte UTF-8 form of mode 1005, for a row past 95.
constexpr ByteRange mouse_values[] = {{0x00, 0xFF, Act::mouse_value}};
constexpr ByteRange mouse_last_value[] = {
    {0x00, 0xC1, Act::mouse_value}, {0xC2, 0xDF, Act::mouse_utf8_lead}, {0xE0, 0xFF, Act::mouse_value}};
static_assert(covers_every_byte_once(mouse_values) && covers_every_byte_once(mouse_last_value));

KeyDecodeResult key_result(int used, KeyStroke key) {
    return KeyDecodeResult{KeyDecodeStatus::key, used, key};
}

KeyDecodeResult swallowed(int used) {
    return KeyDecodeResult{KeyDecodeStatus::swallowed, used, KeyStroke{0, 0}};
}

KeyDecodeResult need_more() {
    return KeyDecodeResult{KeyDecodeStatus::need_more, 0, KeyStroke{0, 0}};
}

// A control byte at bytes[at] inside a control sequence, done as it comes: a C0 control its own
// key, DEL nothing; the sequence around it goes on.
KeyDecodeResult control_inside(const unsigned char* bytes, int at, Act act) {
    if (act == Act::control) {
        return KeyDecodeResult{KeyDecodeStatus::key, 1, byte_keystroke(bytes[at]), at};
    }
    return KeyDecodeResult{KeyDecodeStatus::swallowed, 1, KeyStroke{0, 0}, at};
}

bool is_continuation(unsigned char byte) {
    return act_of(utf8_tail, byte) == Act::utf8_next;
}

// A UTF-8 character's size from its lead, and the table its second byte takes.
int utf8_size(unsigned char lead) {
    return lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : 2;
}

Act utf8_second(unsigned char lead, unsigned char byte) {
    switch (lead) {
    case 0xE0:
        return act_of(utf8_after_e0, byte);
    case 0xED:
        return act_of(utf8_after_ed, byte);
    case 0xF0:
        return act_of(utf8_after_f0, byte);
    case 0xF4:
        return act_of(utf8_after_f4, byte);
    default:
        return act_of(utf8_tail, byte);
    }
}

// How the text of a control string ended in the bytes so far.
enum class StringEnd : std::uint8_t {
    open,        // not yet: all of it taken
    cut,         // not yet, and an ESC or a UTF-8 character is cut off at the end: taken up to it
    terminated,  // by its terminator, taken with it
    broken_off,  // by an ESC that begins something else, which is left
};

struct StringScan {
    StringEnd end;
    int taken;
};

StringScan scan_string(const unsigned char* bytes, int length) {
    for (int index = 0; index < length;) {
        unsigned char byte = bytes[index];
        switch (act_of(string_bytes, byte)) {
        case Act::string_end:
            return StringScan{StringEnd::terminated, index + 1};
        case Act::string_escape:
            if (index + 1 == length) {
                return StringScan{StringEnd::cut, index};
            }
            return bytes[index + 1] == '\\' ? StringScan{StringEnd::terminated, index + 2}
                                            : StringScan{StringEnd::broken_off, index};
        case Act::string_c2:
            if (index + 1 == length) {
                return StringScan{StringEnd::cut, index};
            }
            if (bytes[index + 1] == 0x9C) {
                return StringScan{StringEnd::terminated, index + 2};
            }
            index += is_continuation(bytes[index + 1]) ? 2 : 1;
            break;
        case Act::string_utf8: {
            int size = utf8_size(byte);
            int taken = 1;
            while (taken < size && index + taken < length && is_continuation(bytes[index + taken])) {
                ++taken;
            }
            if (taken < size && index + taken == length) {
                return StringScan{StringEnd::cut, index};
            }
            index += taken;
            break;
        }
        default:
            ++index;
            break;
        }
    }
    return StringScan{StringEnd::open, length};
}

// Where the text of a control string ends: just past its terminator, or 0 while none has come.
// An ESC that begins something else does not end it here: typed keys may follow Alt-P at once.
int string_terminated_at(const unsigned char* bytes, int length) {
    for (int at = 0; at < length;) {
        StringScan scan = scan_string(bytes + at, length - at);
        if (scan.end == StringEnd::terminated) {
            return at + scan.taken;
        }
        if (scan.end != StringEnd::broken_off) {
            return 0;
        }
        at += scan.taken + 1;  // past the ESC that broke it off
    }
    return 0;
}

// The rest of a control string being skipped: taken up to and with its terminator, or up to an
// ESC that begins something else; an ESC or UTF-8 character cut off at the end waits.
int skip_control_string(KeyDecoder* decoder, const unsigned char* bytes, int length) {
    StringScan scan = scan_string(bytes, length);
    if (scan.end == StringEnd::terminated || scan.end == StringEnd::broken_off) {
        decoder->skipping = KeySkip::none;
    }
    return scan.taken;
}

// The rest of an overlong control sequence: parameter and intermediate bytes through the final
// byte. A byte that no sequence holds ends it and is left; a control inside it is left too, for
// the next call to do, the skip going on.
int skip_control_sequence(KeyDecoder* decoder, const unsigned char* bytes, int length) {
    for (int index = 0; index < length; ++index) {
        switch (act_of(sequence_ignored, bytes[index])) {
        case Act::intermediate:
            continue;
        case Act::control:
        case Act::ignored_byte:
            return index;
        case Act::broken_off:
            decoder->skipping = KeySkip::none;
            return index;
        default:
            decoder->skipping = KeySkip::none;
            return index + 1;
        }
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

// The key of a sequence the table knows; form_shift is the shift its form carries beyond the table's.
KeyDecodeResult sequence_key(SequenceIntroducer introducer, int number, char final_byte, KeyShift form_shift,
                             int modifier, bool alt_prefix, int used) {
    const KeySequence* sequence = find_key_sequence(introducer, number, final_byte);
    if (sequence == nullptr) {
        return swallowed(used);
    }
    KeyShift carried = form_shift != KeyShift::normal ? form_shift : sequence->shift;
    return key_result(used, pc_keystroke(sequence->key, shift_from_modifier(modifier, carried, alt_prefix)));
}

// A mouse report from bytes[at]: three values of one byte each. The last is taken in the UTF-8
// form only where a continuation byte follows its lead, which no key could begin: the one reading
// that leaves no stray byte.
KeyDecodeResult mouse_report(const unsigned char* bytes, int length, int at) {
    for (int value = 1; value <= mouse_report_values; ++value, ++at) {
        if (at >= length) {
            return need_more();
        }
        Act act = value < mouse_report_values ? act_of(mouse_values, bytes[at]) : act_of(mouse_last_value, bytes[at]);
        if (act == Act::mouse_utf8_lead) {
            if (at + 1 == length) {
                return need_more();
            }
            at += is_continuation(bytes[at + 1]) ? 1 : 0;
        }
    }
    return swallowed(at);
}

// What a control sequence holds so far.
struct Sequence {
    int parameters[most_parameters];
    int count;
    bool plain;  // digits and ';' only: no private marker, no sub-parameter
};

void add_digit(Sequence* sequence, unsigned char digit) {
    if (sequence->count == 0) {
        sequence->count = 1;
    }
    if (sequence->count <= most_parameters && sequence->parameters[sequence->count - 1] < 10000) {
        int* parameter = &sequence->parameters[sequence->count - 1];
        *parameter = *parameter * 10 + (digit - '0');
    }
}

// The key of a finished sequence, or none: rxvt's '^' ends the Ctrl forms and '@' the
// Ctrl-Shift forms of the ~ keys; Konsole puts the modifier alone right after SS3 (SS3 5 P).
KeyDecodeResult finished_sequence(SequenceIntroducer introducer, const Sequence* sequence, unsigned char final_byte,
                                  bool alt_prefix, int used) {
    if (!sequence->plain || sequence->count > 2) {
        return swallowed(used);
    }
    if (final_byte == '^' || final_byte == '@') {
        return sequence_key(introducer, sequence->parameters[0], '~', KeyShift::ctrl, sequence->parameters[1],
                            alt_prefix, used);
    }
    if (introducer == SequenceIntroducer::ss3 && sequence->count == 1) {
        return sequence_key(introducer, 0, static_cast<char>(final_byte), KeyShift::normal, sequence->parameters[0],
                            alt_prefix, used);
    }
    return sequence_key(introducer, sequence->parameters[0], static_cast<char>(final_byte), KeyShift::normal,
                        sequence->parameters[1], alt_prefix, used);
}

// A control sequence after CSI or SS3 at bytes[start]: parameters, intermediates, final byte.
KeyDecodeResult decode_sequence(KeyDecoder* decoder, const unsigned char* bytes, int length, int start,
                                bool alt_prefix) {
    SequenceIntroducer introducer = bytes[start] == '[' ? SequenceIntroducer::csi : SequenceIntroducer::ss3;
    Sequence sequence{{0, 0, 0, 0}, 0, true};
    bool intermediates = false;
    bool ignored = false;
    for (int index = start + 1; index < length; ++index) {
        unsigned char byte = bytes[index];
        Act act = ignored         ? act_of(sequence_ignored, byte)
                  : intermediates ? act_of(sequence_intermediates, byte)
                  : index == start + 1 && introducer == SequenceIntroducer::csi ? act_of(csi_first, byte)
                                                                                 : act_of(sequence_parameters, byte);
        switch (act) {
        case Act::mouse:
            return mouse_report(bytes, length, index + 1);
        case Act::linux_function:
            if (index + 1 == length) {
                return need_more();
            }
            switch (Act after = act_of(linux_function_final, bytes[index + 1])) {
            case Act::final_byte:
                return sequence_key(SequenceIntroducer::linux_function, 0, static_cast<char>(bytes[index + 1]),
                                    KeyShift::normal, 0, alt_prefix, index + 2);
            case Act::cancel:
                return swallowed(index + 2);
            case Act::control:
            case Act::ignored_byte:
                return control_inside(bytes, index + 1, after);
            default:
                return swallowed(index + 1);
            }
        case Act::digit:
            add_digit(&sequence, byte);
            break;
        case Act::separator:
            sequence.count = sequence.count == 0 ? 2 : sequence.count + 1;
            break;
        case Act::private_byte:
            sequence.plain = false;
            break;
        case Act::rxvt_dollar:
            // rxvt's exact forms CSI n $, with one parameter and nothing else.
            if (introducer == SequenceIntroducer::csi && sequence.plain && sequence.count == 1) {
                if (find_key_sequence(SequenceIntroducer::rxvt_shift, sequence.parameters[0], '$') != nullptr) {
                    return sequence_key(SequenceIntroducer::rxvt_shift, sequence.parameters[0], '$', KeyShift::normal,
                                        0, alt_prefix, index + 1);
                }
            }
            intermediates = true;
            break;
        case Act::intermediate:
            intermediates = true;
            break;
        case Act::parameter_after_intermediate:
            ignored = true;
            break;
        case Act::final_byte:
            if (intermediates || ignored) {
                return swallowed(index + 1);
            }
            return finished_sequence(introducer, &sequence, byte, alt_prefix, index + 1);
        case Act::cancel:
            return swallowed(index + 1);
        case Act::control:
        case Act::ignored_byte:
            return control_inside(bytes, index, act);
        default:
            return swallowed(index);  // broken off by a byte that no sequence holds
        }
    }
    // Not finished within the bytes so far: longer than any key's, its bytes are taken now and
    // the rest are skipped as they come.
    if (length >= longest_sequence) {
        decoder->skipping = KeySkip::control_sequence;
        return swallowed(length);
    }
    return need_more();
}

KeyDecodeResult decode_escape(KeyDecoder* decoder, const unsigned char* bytes, int length) {
    if (length == 1) {
        return need_more();
    }
    unsigned char next = bytes[1];
    switch (act_of(after_escape, next)) {
    case Act::csi:
    case Act::ss3:
        return decode_sequence(decoder, bytes, length, 1, false);
    case Act::control_string: {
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
    case Act::alt_prefix:
        if (length == 2) {
            return need_more();
        }
        switch (act_of(after_alt_prefix, bytes[2])) {
        case Act::alt_csi:
        case Act::alt_ss3:
            return decode_sequence(decoder, bytes, length, 2, true);
        default:
            return key_result(1, byte_keystroke(escape));
        }
    case Act::back_tab:
        return key_result(2, pc_keystroke(PcKey::back_tab, KeyShift::shift));
    default: {
        KeyStroke alt_key;
        if (alt_keystroke(next, &alt_key)) {
            return key_result(2, alt_key);
        }
        return key_result(1, byte_keystroke(escape));
    }
    }
}

// A byte above 127 that is no part of UTF-8 comes from an 8-bit terminal: it is that code itself.
KeyDecodeResult eight_bit_byte(unsigned char byte) {
    return key_result(1, KeyStroke{byte, 0});
}

KeyDecodeResult decode_utf8(const unsigned char* bytes, int length) {
    unsigned char lead = bytes[0];
    int size = utf8_size(lead);
    char32_t glyph = lead & (size == 2 ? 0x1F : size == 3 ? 0x0F : 0x07);
    for (int index = 1; index < size; ++index) {
        if (index == length) {
            return need_more();
        }
        unsigned char byte = bytes[index];
        Act act = index == 1 ? utf8_second(lead, byte) : act_of(utf8_tail, byte);
        if (act == Act::utf8_broken) {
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
    if (decoder->skipping == KeySkip::control_sequence) {
        Act act = act_of(sequence_ignored, bytes[0]);
        if (act == Act::control || act == Act::ignored_byte) {
            return control_inside(bytes, 0, act);
        }
    }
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
    switch (act_of(ground, bytes[0])) {
    case Act::escape_byte:
        return decode_escape(decoder, bytes, length);
    case Act::byte_key:
        return key_result(1, byte_keystroke(bytes[0]));
    case Act::utf8_lead:
        return decode_utf8(bytes, length);
    default:
        return eight_bit_byte(bytes[0]);
    }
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
    if (act_of(after_escape, bytes[1]) == Act::control_string) {
        // Alt-P, Alt-] and the like, and what was typed after them; Alt-^ and Alt-_ give the PC no
        // keystroke, but the keys after them are still kept.
        return alt ? key_result(2, alt_key) : swallowed(2);
    }
    if (length == 2 && alt) {
        return key_result(2, alt_key);  // Alt-[ and Alt-O typed alone
    }
    return swallowed(length);
}

int key_decoder_take_used(unsigned char* bytes, int length, const KeyDecodeResult& result) {
    for (int index = result.at + result.used; index < length; ++index) {
        bytes[index - result.used] = bytes[index];
    }
    return length - result.used;
}

bool key_decoder_skipping(const KeyDecoder* decoder) {
    return decoder->skipping != KeySkip::none;
}

void key_decoder_time_out(KeyDecoder* decoder) {
    decoder->skipping = KeySkip::none;
}
