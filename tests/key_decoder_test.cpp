// The key decoder: every form of every key, whole and split at every byte, and what it swallows.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "unix/key_decoder.h"
#include "tests/case_names.h"
#include "tests/decoded_keys.h"

namespace {

struct DecodeCase {
    std::string bytes;
    std::vector<KeyStroke> keys;
};

void PrintTo(const DecodeCase& test, std::ostream* out) {
    *out << testing::PrintToString(test.bytes);
}

const DecodeCase decode_cases[] = {
    // Characters, with their US-layout scan codes.
    {"a", {{'a', 0x1E}}},
    {"Z", {{'Z', 0x2C}}},
    {"2", {{'2', 0x03}}},
    {" ", {{' ', 0x39}}},
    {"~", {{'~', 0x29}}},
    {"%", {{'%', 0x06}}},
    // Control keys.
    {"\r", {{13, 0x1C}}},
    {"\x7f", {{8, 0x0E}}},
    {"\x08", {{8, 0x0E}}},
    {"\t", {{9, 0x0F}}},
    {"\x03", {{3, 0x2E}}},
    {"\x1a", {{26, 0x2C}}},
    {"\x11", {{17, 0x10}}},
    {"\x13", {{19, 0x1F}}},
    {"\x1c", {{28, 0x2B}}},
    {"\n", {{10, 0x24}}},
    {std::string("\0", 1), {{0, 0x03}}},  // Ctrl-@ is Ctrl-2 on a PC
    {"\x1b", {{27, 0x01}}},
    // Cursor keys in the CSI and SS3 forms.
    {"\x1b[A", {{0, 0x48}}},
    {"\x1b[B", {{0, 0x50}}},
    {"\x1b[C", {{0, 0x4D}}},
    {"\x1b[D", {{0, 0x4B}}},
    {"\x1bOA", {{0, 0x48}}},
    {"\x1bOD", {{0, 0x4B}}},
    {"\x1bOC", {{0, 0x4D}}},
    // Home, End, Insert, Delete, PgUp, PgDn: xterm, VT220, Linux console, rxvt.
    {"\x1b[H", {{0, 0x47}}},
    {"\x1bOH", {{0, 0x47}}},
    {"\x1b[1~", {{0, 0x47}}},
    {"\x1b[7~", {{0, 0x47}}},
    {"\x1b[F", {{0, 0x4F}}},
    {"\x1b[4~", {{0, 0x4F}}},
    {"\x1b[8~", {{0, 0x4F}}},
    {"\x1b[2~", {{0, 0x52}}},
    {"\x1b[3~", {{0, 0x53}}},
    {"\x1b[5~", {{0, 0x49}}},
    {"\x1b[6~", {{0, 0x51}}},
    // Function keys.
    {"\x1bOP", {{0, 0x3B}}},
    {"\x1bOS", {{0, 0x3E}}},
    {"\x1b[11~", {{0, 0x3B}}},
    {"\x1b[[A", {{0, 0x3B}}},
    {"\x1b[[E", {{0, 0x3F}}},
    {"\x1b[15~", {{0, 0x3F}}},
    {"\x1b[17~", {{0, 0x40}}},
    {"\x1b[21~", {{0, 0x44}}},
    {"\x1b[23~", {{0, 0x85}}},
    {"\x1b[24~", {{0, 0x86}}},
    {"\x1b[P", {{0, 0x3B}}},
    // Modified keys: xterm's CSI 1;N form and rxvt's forms.
    {"\x1b[1;5D", {{0, 0x73}}},
    {"\x1b[1;5C", {{0, 0x74}}},
    {"\x1b[1;2A", {{0, 0x48}}},
    {"\x1b[1;3B", {{0, 0xA0}}},
    {"\x1b[1;5H", {{0, 0x77}}},
    {"\x1b[5;5~", {{0, 0x84}}},
    {"\x1b[3;5~", {{0, 0x93}}},
    {"\x1b[1;2P", {{0, 0x54}}},
    {"\x1b[15;5~", {{0, 0x62}}},
    {"\x1b[1;3Q", {{0, 0x69}}},
    {"\x1b[24;2~", {{0, 0x88}}},
    {"\x1bO1;2P", {{0, 0x54}}},
    {"\x1b[;2D", {{0, 0x4B}}},  // an empty first parameter is 1 (ECMA-48 5.4.2)
    {"\x1b[;5C", {{0, 0x74}}},
    // Konsole's modifier right after SS3.
    {"\x1bO2P", {{0, 0x54}}},
    {"\x1bO5P", {{0, 0x5E}}},
    {"\x1bO3Q", {{0, 0x69}}},
    {"\x1bO6S", {{0, 0x61}}},
    // Keypad 5 with NumLock off: VTE and Konsole, the Linux console, xterm.
    {"\x1b[E", {{0, 0x4C}}},
    {"\x1b[G", {{0, 0x4C}}},
    {"\x1bOE", {{0, 0x4C}}},
    {"\x1b[Z", {{0, 0x0F}}},
    {"\x1b\t", {{0, 0x0F}}},
    {"\x1b[d", {{0, 0x4B}}},
    {"\x1bOd", {{0, 0x73}}},
    {"\x1bOc", {{0, 0x74}}},
    // rxvt's Shift forms, exactly CSI n $ with one parameter.
    {"\x1b[2$", {{0, 0x52}}},
    {"\x1b[3$", {{0, 0x53}}},
    {"\x1b[5$", {{0, 0x49}}},
    {"\x1b[6$", {{0, 0x51}}},
    {"\x1b[7$", {{0, 0x47}}},
    {"\x1b[8$", {{0, 0x4F}}},
    {"\x1b[24$", {{0, 0x88}}},
    {"\x1b[2$" "a", {{0, 0x52}, {'a', 0x1E}}},
    {"\x1b\x1b[3$", {{0, 0xA3}}},
    {"\x1b[7^", {{0, 0x77}}},
    {"\x1b[8^", {{0, 0x75}}},
    {"\x1b[11^", {{0, 0x5E}}},
    {"\x1b[25~", {{0, 0x54}}},
    {"\x1b\x1b[A", {{0, 0x98}}},
    {"\x1bOM", {{13, 0x1C}}},
    // Alt with a key.
    {"\x1b" "a", {{0, 0x1E}}},
    {"\x1bQ", {{0, 0x10}}},
    {"\x1b" "1", {{0, 0x78}}},
    {"\x1b" "0", {{0, 0x81}}},
    // Alt with the other keys of the BIOS's table, as its technical reference lists them (Alt-[,
    // Alt-] and Alt-\ are no keys here: ESC with them opens a sequence or ends a string).
    {"\x1b" "2", {{0, 0x79}}},
    {"\x1b" "5", {{0, 0x7C}}},
    {"\x1b" "9", {{0, 0x80}}},
    {"\x1b-", {{0, 0x82}}},
    {"\x1b=", {{0, 0x83}}},
    {"\x1b;", {{0, 0x27}}},
    {"\x1b'", {{0, 0x28}}},
    {"\x1b`", {{0, 0x29}}},
    {"\x1b,", {{0, 0x33}}},
    {"\x1b.", {{0, 0x34}}},
    {"\x1b/", {{0, 0x35}}},
    {"\x1b\x7f", {{0, 0x0E}}},
    {"\x1b ", {{' ', 0x39}}},  // Alt-Space types a blank, as on a PC
    // Escape followed by a byte with no Alt keystroke: both keys.
    {"\x1b\r", {{27, 0x01}, {13, 0x1C}}},
    {"\x1b\x1b", {{27, 0x01}, {27, 0x01}}},
    // UTF-8: characters that code page 437 has, others ignored.
    {"\xc3\xa9", {{130, 0}}},
    {"\xc3\x87", {{128, 0}}},
    {"\xe2\x96\x88", {{219, 0}}},
    {"\xe2\x98\xba", {{1, 0}}},
    {"\xc2\xa0", {{255, 0}}},
    {"\xce\xb2", {{0xE1, 0}}},
    {"\xe2\x82\xac", {}},
    {"\xf0\x9f\x98\x80", {}},
    {"\xe2\x82\xac" "b", {{'b', 0x30}}},
    // Symbols whose PC code the console or the editors act on are no keys: pasted, they never act
    // as the bell, Backspace, a line feed or Enter.
    {"a\xe2\x80\xa2" "b", {{'a', 0x1E}, {'b', 0x30}}},  // bullet, PC 7
    {"a\xe2\x97\x98" "b", {{'a', 0x1E}, {'b', 0x30}}},  // inverse bullet, PC 8
    {"a\xe2\x97\x99" "b", {{'a', 0x1E}, {'b', 0x30}}},  // inverse circle, PC 10
    {"a\xe2\x99\xaa" "b", {{'a', 0x1E}, {'b', 0x30}}},  // eighth note, PC 13
    {"\xe2\x97\x8b\xe2\x99\xab", {{9, 0}, {14, 0}}},   // their neighbours are shown
    // Glyphs that other fonts draw for the same PC codes.
    {"\xe2\x96\xba", {{0x10, 0}}},  // U+25BA for 0x10
    {"\xe2\x97\x84", {{0x11, 0}}},  // U+25C4 for 0x11
    {"\xe2\x96\xb6\xe2\x97\x80", {{0x10, 0}, {0x11, 0}}},
    // Bytes that are no UTF-8, as an 8-bit terminal sends them, are their own codes.
    {"\xc3" "a", {{0xC3, 0}, {'a', 0x1E}}},
    {"\x80" "a", {{0x80, 0}, {'a', 0x1E}}},
    {"\xc0\xaf", {{0xC0, 0}, {0xAF, 0}}},
    {"\xed\xa0\x80", {{0xED, 0}, {0xA0, 0}, {0x80, 0}}},
    {"\xe2\x96" "b", {{0xE2, 0}, {0x96, 0}, {'b', 0x30}}},
    {"\xff", {{0xFF, 0}}},
    // Overlong and out-of-range forms are no UTF-8 either (RFC 3629, section 4).
    {"\xe0\x81\x81", {{0xE0, 0}, {0x81, 0}, {0x81, 0}}},
    {"\xe0\x9f\xbf", {{0xE0, 0}, {0x9F, 0}, {0xBF, 0}}},
    {"\xf0\x80\x80\x81", {{0xF0, 0}, {0x80, 0}, {0x80, 0}, {0x81, 0}}},
    {"\xf0\x8f\xbf\xbf", {{0xF0, 0}, {0x8F, 0}, {0xBF, 0}, {0xBF, 0}}},
    {"\xf4\x90\x80\x80", {{0xF4, 0}, {0x90, 0}, {0x80, 0}, {0x80, 0}}},
    {"\xe0\xa0\x80", {}},          // the first three-byte form, which the PC has no glyph for
    {"\xf4\x8f\xbf\xbf", {}},      // the last character there is
    // Unknown sequences are swallowed through their final byte.
    {"\x1b[200~" "x", {{'x', 0x2D}}},
    {"\x1b[?1;2c" "x", {{'x', 0x2D}}},
    {"\x1b[99~", {}},
    {"\x1b[1;5;7A", {}},
    {"\x1b[1:2A", {}},
    {"\x1b[ q", {}},
    // With an intermediate byte, even before a key's final byte: no key's sequence has one there.
    {"\x1b[1 A", {}},
    {"\x1b[2 ~" "a", {{'a', 0x1E}}},
    {"\x1bOz", {}},
    {"\x1b[[Z", {}},
    // rxvt's Shift-Right, and Meta taken as Alt.
    {"\x1b[c", {{0, 0x4D}}},
    {"\x1b[1;9C", {{0, 0x9D}}},
    // CAN and SUB cancel a sequence and are no keys themselves (ECMA-48 8.3.6, 8.3.148); DEL
    // inside one is ignored, and any other C0 control is done as it comes, the sequence going on.
    {"\x1b[1\x7f" "5~", {{0, 0x3F}}},
    {"\x1b[1;\x7f" "2A", {{0, 0x48}}},
    {"\x1b[1\r5~", {{13, 0x1C}, {0, 0x3F}}},
    {"\x1b[\t1;5D", {{9, 0x0F}, {0, 0x73}}},
    {"\x1b[[\x7f" "A", {{0, 0x3B}}},
    {"\x1b[" + std::string(40, '1') + "\x7f\r~" "b", {{13, 0x1C}, {'b', 0x30}}},
    {"\x1b[1\x18" "b", {{'b', 0x30}}},
    {"\x1b[1;5\x1a" "b", {{'b', 0x30}}},
    {"\x1b[" + std::string(40, '1') + "\x18" "b", {{'b', 0x30}}},
    // Strings, reports and sequences a terminal sends that are no key, between two keys: none of
    // their bytes leaks, whatever their length and however they are split.
    {"a\x1b]11;rgb:0000/0000/0000\x07" "b", {{'a', 0x1E}, {'b', 0x30}}},
    {"a\x1b]11;rgb:0000/0000/0000\x1b\\" "b", {{'a', 0x1E}, {'b', 0x30}}},
    {"\x1b]11;rgb:0000/0000/0000\x9c" "b", {{'b', 0x30}}},
    {"\x1b]11;rgb:0000/0000/0000\xc2\x9c" "b", {{'b', 0x30}}},
    {"\x1b]2;\xc3\x9c\xe2\x82\xac\x07" "b", {{'b', 0x30}}},  // the 9C inside a character is no ST
    {"a\x1bP1$r0m\x1b\\" "b", {{'a', 0x1E}, {'b', 0x30}}},
    {"\x1b_Gi=1;OK\x1b\\" "b", {{'b', 0x30}}},
    {"\x1b^private\x1b\\" "b", {{'b', 0x30}}},
    {"\x1bXstart of string\x1b\\" "b", {{'b', 0x30}}},
    {"\x1b]0;cancelled\x18" "b", {{'b', 0x30}}},
    {"\x1b]0;x\x1b[A" "b", {{0, 0x1B}, {'0', 0x0B}, {';', 0x27}, {'x', 0x2D}, {0, 0x48}, {'b', 0x30}}},
    // Broken off by an ESC that a terminator follows at once: ended there, and swallowed whole.
    {"\x1b]0;x\x1b\x1b\\" "b", {{'b', 0x30}}},
    {"\x1b]0;" + std::string(5000, 'x') + "\x07" "b", {{'b', 0x30}}},
    {"a\x1b[M !!" "b", {{'a', 0x1E}, {'b', 0x30}}},
    {"\x1b[M#\xff\xc3" "b", {{'b', 0x30}}},
    {"a\x1b[M \xc2\x80\xc2\x81" "b", {{'a', 0x1E}, {'b', 0x30}}},  // mode 1005: past 95 in UTF-8
    {"\x1b[M#!\xc3\x87" "b", {{'b', 0x30}}},  // mode 1005: the last value past 95, as no key begins
    // X10 reports far into a large terminal, each value one byte: the keys after them all arrive.
    {"\x1b[M \xc3\x84" "John", {{'J', 0x24}, {'o', 0x18}, {'h', 0x23}, {'n', 0x31}}},
    {"\x1b[M#\xc3\x87!" "b", {{'!', 0x02}, {'b', 0x30}}},
    {"\x1b[M \xff\xff" "ab", {{'a', 0x1E}, {'b', 0x30}}},
    {"\x1b[M \xa0\xdf" "ab", {{'a', 0x1E}, {'b', 0x30}}},
    // Replies to a mode query (DECRPM), with a private marker or two parameters and an
    // intermediate byte, are no keys however they end.
    {"\x1b[?2026;2$y" "John", {{'J', 0x24}, {'o', 0x18}, {'h', 0x23}, {'n', 0x31}}},
    {"\x1b[?2004;1$y" "a", {{'a', 0x1E}}},
    {"\x1b[4;2$y", {}},
    {"\x1b[4;2$y" "a", {{'a', 0x1E}}},
    {"\x1b[2;5$y" "a", {{'a', 0x1E}}},
    {"\x1b[?2$y" "a", {{'a', 0x1E}}},
    {"\x1b[$1y" "a", {{'a', 0x1E}}},  // a parameter after an intermediate: ignored to the final byte
    {"a\x1b[" + std::string(5000, '1') + "m" "b", {{'a', 0x1E}, {'b', 0x30}}},
    {"\x1b[" + std::string(100, ';') + "\r", {{13, 0x1C}}},  // broken off: the control byte is a key
    // Not ended when the time runs out, a string's introducer was Alt with that key, and what
    // followed was typed.
    {"\x1b]", {{0, 0x1B}}},
    {"\x1bP", {{0, 0x19}}},
    {"\x1bPab\r", {{0, 0x19}, {'a', 0x1E}, {'b', 0x30}, {13, 0x1C}}},
    {"\x1bXy", {{0, 0x2D}, {'y', 0x15}}},
    {"\x1b_a\x1b^b", {{'a', 0x1E}, {'b', 0x30}}},  // Alt-_ and Alt-^ are no PC keystrokes
    {"\x1b]" + std::string(300, 'x'), {}},  // longer than anyone types in the timeout: a string
    {"\x1b]" + std::string(254, 'x'), {}},  // 256 bytes waiting: a string
    {"\x1b]" + std::string(252, 'x') + "\r", [] {  // one byte fewer: typed
         std::vector<KeyStroke> keys{{0, 0x1B}};
         keys.insert(keys.end(), 252, KeyStroke{'x', 0x2D});
         keys.push_back({13, 0x1C});
         return keys;
     }()},
    // A string being skipped: an ESC that breaks it off begins the next key, and a UTF-8
    // character inside it is passed over whole, however the reads cut it.
    {"\x1b]" + std::string(300, 'x') + "\x1b[D", {{0, 0x4B}}},
    {"\x1b]" + std::string(300, 'x') + "\xe2\x82\x9c" "y\x07" "b", {{'b', 0x30}}},
    // Keys typed ahead come out in order.
    {"ab\x1b[Dc\r", {{'a', 0x1E}, {'b', 0x30}, {0, 0x4B}, {'c', 0x2E}, {13, 0x1C}}},
};

class Decode : public testing::TestWithParam<DecodeCase> {};

TEST_P(Decode, WholeAndSplitAtEveryByte) {
    const DecodeCase& test = GetParam();
    const std::string& bytes = test.bytes;
    const std::vector<KeyStroke>& expected = test.keys;
    EXPECT_EQ(describe_keys(decode_chunks({bytes})), describe_keys(expected));
    for (size_t split = 1; split < bytes.size(); ++split) {
        EXPECT_EQ(describe_keys(decode_chunks({bytes.substr(0, split), bytes.substr(split)})), describe_keys(expected))
            << "split after byte " << split;
    }
    std::vector<std::string> single_bytes;
    for (char byte : bytes) {
        single_bytes.emplace_back(1, byte);
    }
    EXPECT_EQ(describe_keys(decode_chunks(single_bytes)), describe_keys(expected)) << "one byte at a time";
}

INSTANTIATE_TEST_SUITE_P(KeyDecoder, Decode, testing::ValuesIn(decode_cases),
                         [](const testing::TestParamInfo<DecodeCase>& row) {
                             return typed_case_name(row.index, row.param.bytes);
                         });

// A string or sequence left unfinished when the time runs out ends there: the keys typed after it
// arrive whole.
// Alt with a letter, as a terminal sends it (ESC and the letter), in either case: no character
// and the letter's scan code, as the PC gives Alt with the letter whatever Shift is doing.
TEST(KeyDecoder, AltWithEveryLetterOfEitherCase) {
    for (char letter = 'a'; letter <= 'z'; ++letter) {
        for (char typed : {letter, static_cast<char>(letter - 'a' + 'A')}) {
            KeyStroke expected{0, byte_keystroke(static_cast<std::uint8_t>(letter)).scan};
            EXPECT_EQ(describe_keys(decode_chunks({std::string("\x1b") + typed})), describe_keys({expected}))
                << "Alt-" << typed;
        }
    }
}

TEST(KeyDecoder, TimeoutEndsWhatWasBeingSkipped) {
    const std::vector<std::string> cases[] = {
        {"\x1b]" + std::string(300, 'x'), "", "b"},
        {"\x1bP" + std::string(1000, 'x'), "", "b"},
        {"\x1b[" + std::string(300, '1'), "", "b"},
    };
    for (const auto& chunks : cases) {
        EXPECT_EQ(describe_keys(decode_chunks(chunks)), describe_keys({{'b', 0x30}})) << chunks[0].substr(0, 3);
    }
}

// Every byte in every state of the parser leads somewhere: fed whole or a byte at a time it gives
// the same keys, and once the time runs out nothing waits and nothing is being skipped.
TEST(KeyDecoder, EveryByteInEveryStateLeadsSomewhere) {
    const std::string states[] = {
        "",              "\x1b",           "\x1b\x1b",      "\x1b[",          "\x1b[1",  "\x1b[?",
        "\x1b[1;",       "\x1b[1$",        "\x1b[ ",        "\x1b[$1",        "\x1bO",   "\x1bO1",
        "\x1b[[",        "\x1b[M",         "\x1b[M  ",      "\x1b]",          "\x1b]0;", "\x1b]\x1b",
        "\x1b]\xc2",     "\x1b]\xe2\x82",  "\xc3",          "\xe0",           "\xed",    "\xf0",
        "\xf4",          "\xe1\x80",       "\x1b[" + std::string(40, '1'), "\x1b]" + std::string(300, 'x'),
    };
    for (const std::string& state : states) {
        for (int byte = 0; byte < 256; ++byte) {
            std::string bytes = state + static_cast<char>(byte) + "ab";
            std::vector<std::string> single_bytes;
            for (char each : bytes) {
                single_bytes.emplace_back(1, each);
            }
            std::string whole = describe_keys(decode_chunks({bytes}));
            ASSERT_EQ(describe_keys(decode_chunks(single_bytes)), whole)
                << testing::PrintToString(state) << " then " << byte;
        }
    }
}

// Every X10 report past column 159 and row 95, with the keys typed after it.
TEST(KeyDecoder, MouseReportsAnywhereOnALargeTerminalLeaveTheKeysAfterThem) {
    for (int column = 160 + 32; column <= 255; ++column) {
        for (int row = 96 + 32; row <= 255; ++row) {
            std::string report = std::string("\x1b[M ") + static_cast<char>(column) + static_cast<char>(row);
            ASSERT_EQ(describe_keys(decode_chunks({report + "ab"})), describe_keys({{'a', 0x1E}, {'b', 0x30}}))
                << "column " << column - 32 << ", row " << row - 32;
        }
    }
}

TEST(KeyDecoder, PrefixesWaitForMoreAndTimeOutAsThePcWouldSeeThem) {
    struct {
        const char* bytes;
        KeyDecodeStatus at_timeout;
        KeyStroke key;
        int used;
    } const cases[] = {
        {"\x1b", KeyDecodeStatus::key, {27, 0x01}, 1},
        {"\x1b[", KeyDecodeStatus::key, {0, 0x1A}, 2},
        {"\x1bO", KeyDecodeStatus::key, {0, 0x18}, 2},
        {"\x1b[1;5", KeyDecodeStatus::swallowed, {0, 0}, 5},
        {"\x1b\x1b", KeyDecodeStatus::key, {27, 0x01}, 1},
        {"\xe2\x96", KeyDecodeStatus::key, {0xE2, 0}, 1},
    };
    for (const auto& test : cases) {
        const unsigned char* bytes = reinterpret_cast<const unsigned char*>(test.bytes);
        int length = static_cast<int>(std::strlen(test.bytes));
        KeyDecoder decoder{};
        EXPECT_EQ(decode_key(&decoder, bytes, length).status, KeyDecodeStatus::need_more) << test.bytes + 1;
        KeyDecodeResult result = decode_key_at_timeout(&decoder, bytes, length);
        EXPECT_EQ(result.status, test.at_timeout);
        EXPECT_EQ(result.used, test.used);
        EXPECT_EQ(result.key.character, test.key.character);
        EXPECT_EQ(result.key.scan, test.key.scan);
    }
}

TEST(KeyDecoder, SequenceLongerThanAnyBufferIsTakenAsItComesAndWaitedOnNoLonger) {
    std::string bytes = "\x1b[" + std::string(40, '1');
    const unsigned char* data = reinterpret_cast<const unsigned char*>(bytes.data());
    KeyDecoder decoder{};
    KeyDecodeResult result = decode_key(&decoder, data, static_cast<int>(bytes.size()));
    EXPECT_EQ(result.status, KeyDecodeStatus::swallowed);
    EXPECT_EQ(result.used, static_cast<int>(bytes.size()));
    EXPECT_TRUE(key_decoder_skipping(&decoder));
    key_decoder_time_out(&decoder);
    EXPECT_FALSE(key_decoder_skipping(&decoder));
    const unsigned char digit = '1';
    EXPECT_EQ(decode_key(&decoder, &digit, 1).key.character, '1') << "after the timeout a digit is a key again";
}

// A control inside a sequence is the key decoded, from where it stands; the sequence stays whole
// before and after it.
TEST(KeyDecoder, ControlInsideASequenceIsDoneWhereItStands) {
    const unsigned char bytes[] = {0x1B, '[', '1', '\r', '5'};
    KeyDecoder decoder{};
    KeyDecodeResult result = decode_key(&decoder, bytes, 5);
    EXPECT_EQ(result.status, KeyDecodeStatus::key);
    EXPECT_EQ(result.key.character, 13);
    EXPECT_EQ(result.at, 3);
    EXPECT_EQ(result.used, 1);
}

}  // namespace
