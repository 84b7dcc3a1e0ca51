// The terminfo database as the key decoder's oracle: every key capability of the common terminal
// types, as infocmp gives it, decodes to the PC key it names, or to a row of known conflicts below
// with its reason; none leaks bytes as typed characters, and none eats a key typed after it.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <cstring>
#include <string>
#include <vector>

#include "console/pc_keys.h"
#include "unix/key_decoder.h"
#include "unix/key_table.h"
#include "tests/decoded_keys.h"

namespace {

const char* const terminal_types[] = {
    "xterm",         "xterm-256color", "screen",  "screen-256color", "tmux-256color", "linux",
    "rxvt-unicode-256color", "putty", "konsole", "gnome-256color", "vte-256color", "alacritty",
    "xterm-kitty",   "foot",           "st-256color", "mintty", "ms-terminal", "iterm2",
    "nsterm",        "vt220",          "cons25",  "pccon",           "wsvt25",
};

// A capability's value in terminfo's string syntax, as bytes (terminfo(5), "String Capabilities").
std::string terminfo_bytes(const std::string& value) {
    std::string bytes;
    for (size_t index = 0; index < value.size(); ++index) {
        char here = value[index];
        if (here == '^' && index + 1 < value.size()) {
            char next = value[++index];
            bytes += next == '?' ? '\x7f' : static_cast<char>(next & 0x1F);
        } else if (here == '\\' && index + 1 < value.size()) {
            char next = value[++index];
            switch (next) {
                case 'E':
                case 'e':
                    bytes += '\x1b';
                    break;
                case 'n':
                    bytes += '\n';
                    break;
                case 'r':
                    bytes += '\r';
                    break;
                case 't':
                    bytes += '\t';
                    break;
                case 'b':
                    bytes += '\b';
                    break;
                case 'f':
                    bytes += '\f';
                    break;
                case 's':
                    bytes += ' ';
                    break;
                default:
                    if (next >= '0' && next <= '7') {
                        int code = 0;
                        for (int digits = 0; digits < 3 && index < value.size() && value[index] >= '0' &&
                                             value[index] <= '7';
                             ++digits) {
                            code = code * 8 + (value[index++] - '0');
                        }
                        --index;
                        bytes += code == 0 ? '\x80' : static_cast<char>(code);  // \0 is written \200
                    } else {
                        bytes += next;  // \\ \^ \, \:
                    }
            }
        } else {
            bytes += here;
        }
    }
    return bytes;
}

struct Capability {
    std::string name;
    std::string bytes;
};

// The key capabilities of a terminal type, or none when infocmp does not know it.
std::vector<Capability> key_capabilities(const char* terminal) {
    std::vector<Capability> capabilities;
    std::string command = std::string("infocmp -1 -x ") + terminal + " 2>/dev/null";
    FILE* listing = popen(command.c_str(), "r");
    if (listing == nullptr) {
        return capabilities;
    }
    char line[1024];
    while (std::fgets(line, sizeof line, listing) != nullptr) {
        std::string text(line);
        size_t start = text.find_first_not_of("\t ");
        size_t equals = text.find('=');
        if (start == std::string::npos || text[start] != 'k' || equals == std::string::npos) {
            continue;
        }
        size_t end = text.rfind(',');
        capabilities.push_back({text.substr(start, equals - start), terminfo_bytes(text.substr(equals + 1, end - equals - 1))});
    }
    pclose(listing);
    return capabilities;
}

// The modifier a capability's name carries: xterm's numbering (2 Shift, 3 Alt, 5 Ctrl and their
// sums), as the BIOS picks among them (Alt, then Ctrl, then Shift).
KeyShift shift_of_modifier(int modifier) {
    int bits = modifier - 1;
    return (bits & 2) != 0 ? KeyShift::alt : (bits & 4) != 0 ? KeyShift::ctrl : (bits & 1) != 0 ? KeyShift::shift
                                                                                                  : KeyShift::normal;
}

constexpr PcKey no_other = PcKey::count;

struct NamedKey {
    const char* name;  // the capability, or its stem before a modifier's digit
    PcKey key;
    KeyShift shift;
    PcKey or_else = no_other;  // the keypad's keys: their digits, or the keys they are with NumLock off
};

constexpr NamedKey named_keys[] = {
    {"kcuu1", PcKey::up, KeyShift::normal},       {"kcud1", PcKey::down, KeyShift::normal},
    {"kcuf1", PcKey::right, KeyShift::normal},    {"kcub1", PcKey::left, KeyShift::normal},
    {"khome", PcKey::home, KeyShift::normal},     {"kend", PcKey::end, KeyShift::normal},
    {"kich1", PcKey::insert, KeyShift::normal},   {"kdch1", PcKey::delete_key, KeyShift::normal},
    {"kpp", PcKey::page_up, KeyShift::normal},    {"knp", PcKey::page_down, KeyShift::normal},
    {"kcbt", PcKey::back_tab, KeyShift::shift},   {"kent", PcKey::keypad_enter, KeyShift::normal},
    {"kfnd", PcKey::home, KeyShift::normal},      {"kslt", PcKey::end, KeyShift::normal},
    {"kri", PcKey::up, KeyShift::shift},          {"kind", PcKey::down, KeyShift::shift},
    {"kbeg", PcKey::keypad_center, KeyShift::normal},
    {"ka1", PcKey::keypad_7, KeyShift::normal, PcKey::home},
    {"ka2", PcKey::keypad_8, KeyShift::normal, PcKey::up},
    {"ka3", PcKey::keypad_9, KeyShift::normal, PcKey::page_up},
    {"kb1", PcKey::keypad_4, KeyShift::normal, PcKey::left},
    {"kb2", PcKey::keypad_5, KeyShift::normal, PcKey::keypad_center},
    {"kb3", PcKey::keypad_6, KeyShift::normal, PcKey::right},
    {"kc1", PcKey::keypad_1, KeyShift::normal, PcKey::end},
    {"kc2", PcKey::keypad_2, KeyShift::normal, PcKey::down},
    {"kc3", PcKey::keypad_3, KeyShift::normal, PcKey::page_down},
    {"kp1", PcKey::keypad_1, KeyShift::normal},   {"kp2", PcKey::keypad_2, KeyShift::normal},
    {"kp3", PcKey::keypad_3, KeyShift::normal},   {"kp4", PcKey::keypad_4, KeyShift::normal},
    {"kp5", PcKey::keypad_5, KeyShift::normal, PcKey::keypad_center},
    {"kp6", PcKey::keypad_6, KeyShift::normal},   {"kp7", PcKey::keypad_7, KeyShift::normal},
    {"kp8", PcKey::keypad_8, KeyShift::normal},   {"kp9", PcKey::keypad_9, KeyShift::normal},
    {"kpZRO", PcKey::keypad_0, KeyShift::normal}, {"kpDOT", PcKey::keypad_point, KeyShift::normal},
    {"kpADD", PcKey::keypad_plus, KeyShift::normal}, {"kpSUB", PcKey::keypad_minus, KeyShift::normal},
    {"kpMUL", PcKey::keypad_star, KeyShift::normal}, {"kpDIV", PcKey::keypad_slash, KeyShift::normal},
    // With a modifier's digit after them, or Shift without one.
    {"kUP", PcKey::up, KeyShift::shift},          {"kDN", PcKey::down, KeyShift::shift},
    {"kRIT", PcKey::right, KeyShift::shift},      {"kLFT", PcKey::left, KeyShift::shift},
    {"kHOM", PcKey::home, KeyShift::shift},       {"kEND", PcKey::end, KeyShift::shift},
    {"kIC", PcKey::insert, KeyShift::shift},      {"kDC", PcKey::delete_key, KeyShift::shift},
    {"kPRV", PcKey::page_up, KeyShift::shift},    {"kNXT", PcKey::page_down, KeyShift::shift},
    {"kFND", PcKey::home, KeyShift::shift},
};

// Capabilities that name no key of a PC keyboard: each must still be taken whole, leaking
// nothing and eating nothing after it.
constexpr const char* no_pc_key[] = {
    "kpCMA", "kpNUM", "khlp", "krdo", "kspd", "krfr", "krmir", "kclr", "ked", "kel", "kil1", "kdl1", "kcbt2",
    "kxIN", "kxOUT",  // focus reports
};

// The start of a report, whose rest follows it: no key of its own, and the bytes after it are
// the report's.
constexpr const char* report_starts[] = {"kmous"};

// Where a terminal type's capability is read as another key, and why; a capability ending in *
// stands for every one it begins but those it excepts (a space-separated list).
struct KnownConflict {
    const char* terminal;
    const char* capability;
    const char* reason;
    const char* except = "";
};

constexpr KnownConflict known_conflicts[] = {
    {"putty", "ka1", "PuTTY's entry names its keypad's 1, 3, 2, 0 and . as the corners and the centre: read as those keys"},
    {"putty", "ka3", "as ka1"},
    {"putty", "kb2", "as ka1"},
    {"putty", "kc1", "as ka1"},
    {"putty", "kc3", "as ka1"},
    {"putty", "kpDIV", "PuTTY's keypad /, * and - send the VT100's PF2-PF4, which other terminals send for F2-F4: read as those"},
    {"putty", "kpMUL", "as kpDIV"},
    {"putty", "kpSUB", "as kpDIV"},
    {"nsterm", "ka1", "as PuTTY's: Terminal.app's keypad 1, 3, 2, 0 and ., read as those keys"},
    {"nsterm", "ka3", "as ka1"},
    {"nsterm", "kb2", "as ka1"},
    {"nsterm", "kc1", "as ka1"},
    {"nsterm", "kc3", "as ka1"},
    {"nsterm", "kLFT3", "Terminal.app sends Alt-Left and Alt-Right as ESC b and ESC f, which are Alt-B and Alt-F everywhere: read as those"},
    {"nsterm", "kRIT3", "as kLFT3"},
    {"cons25", "kf*", "FreeBSD's old syscons console (vt(4) with xterm's keys replaced it in FreeBSD 9) sends its "
                      "function keys as CSI and a letter, which are xterm's cursor keys and mouse report, rxvt's Shift "
                      "arrows and keys of no terminal"},
    {"cons25", "kdch1", "syscons sends DEL for Delete, which every other terminal sends for Backspace"},
    {"cons25", "kich1", "syscons's CSI L, I and G for Insert, PgUp and PgDn: no other terminal sends L, xterm sends I for a "
                        "focus report and the Linux console G for keypad 5"},
    {"cons25", "kpp", "as kich1"},
    {"cons25", "knp", "as kich1"},
};

bool listed(const char* const* names, size_t count, const std::string& name) {
    for (size_t index = 0; index < count; ++index) {
        if (name == names[index]) {
            return true;
        }
    }
    return false;
}

bool excepted(const KnownConflict& conflict, const std::string& capability) {
    std::string list = std::string(" ") + conflict.except + " ";
    return list.find(" " + capability + " ") != std::string::npos;
}

const KnownConflict* conflict_for(const char* terminal, const std::string& capability) {
    for (const KnownConflict& conflict : known_conflicts) {
        std::string pattern = conflict.capability;
        bool matches = pattern.back() == '*' ? capability.compare(0, pattern.size() - 1, pattern, 0, pattern.size() - 1) == 0
                                             : capability == pattern;
        matches = matches && !excepted(conflict, capability);
        if (matches && std::strcmp(terminal, conflict.terminal) == 0) {
            return &conflict;
        }
    }
    return nullptr;
}

// The PC keystrokes a capability names (one, or two for a keypad key), none when it names none.
std::vector<KeyStroke> named_keystrokes(const std::string& name) {
    if (name.size() > 2 && name[0] == 'k' && name[1] == 'f' && std::isdigit(static_cast<unsigned char>(name[2]))) {
        // kf1-kf12 the function keys; each twelve after, a modifier: Shift, Ctrl, Ctrl-Shift, Alt, Alt-Shift.
        int number = std::atoi(name.c_str() + 2);
        constexpr KeyShift by_dozen[] = {KeyShift::normal, KeyShift::shift, KeyShift::ctrl,
                                         KeyShift::ctrl,   KeyShift::alt,   KeyShift::alt};
        if (number < 1 || number > 72) {
            return {};
        }
        return {pc_keystroke(static_cast<PcKey>(static_cast<int>(PcKey::f1) + (number - 1) % 12), by_dozen[(number - 1) / 12])};
    }
    if (name == "kbs") {
        return {byte_keystroke(0x08)};
    }
    for (const NamedKey& named : named_keys) {
        size_t stem = std::strlen(named.name);
        if (name.compare(0, stem, named.name) != 0) {
            continue;
        }
        KeyShift shift = named.shift;
        if (name.size() == stem + 1 && std::isdigit(static_cast<unsigned char>(name[stem])) &&
            std::isupper(static_cast<unsigned char>(named.name[1]))) {
            shift = shift_of_modifier(name[stem] - '0');
        } else if (name.size() != stem) {
            continue;
        }
        std::vector<KeyStroke> keys{pc_keystroke(named.key, shift)};
        if (named.or_else != no_other) {
            keys.push_back(pc_keystroke(named.or_else, shift));
        }
        return keys;
    }
    return {};
}

// Whether the keys decoded are one key, one of those wanted.
bool reads_as_one_of(const std::vector<KeyStroke>& keys, const std::vector<KeyStroke>& wanted) {
    for (KeyStroke key : wanted) {
        if (keys.size() == 1 && keys[0].character == key.character && keys[0].scan == key.scan) {
            return true;
        }
    }
    return false;
}

// The keys that bytes give, then those of after, typed once the decoder's wait for the rest of a
// sequence is over (waited: true) or at once.
std::vector<KeyStroke> decoded(const std::string& bytes, const std::string& after = "", bool waited = true) {
    return waited ? decode_chunks({bytes, "", after}) : decode_chunks({bytes + after});
}

// Whether the decoder takes all of bytes without waiting for more.
bool taken_at_once(const std::string& bytes) {
    KeyDecoder decoder{};
    std::string pending = bytes;
    while (!pending.empty()) {
        KeyDecodeResult result = decode_key(&decoder, reinterpret_cast<const unsigned char*>(pending.data()),
                                            static_cast<int>(pending.size()));
        if (result.status == KeyDecodeStatus::need_more) {
            return false;
        }
        pending.erase(static_cast<size_t>(result.at), static_cast<size_t>(result.used));
    }
    return !key_decoder_skipping(&decoder);
}

std::string printable(const std::string& bytes) {
    std::string text;
    for (char each : bytes) {
        unsigned char byte = static_cast<unsigned char>(each);
        char item[8];
        std::snprintf(item, sizeof item, byte < 0x20 || byte >= 0x7F ? "\\x%02x" : "%c", byte);
        text += item;
    }
    return text;
}

TEST(TerminfoKeys, EveryKeyCapabilityDecodesToItsPcKey) {
    if (std::system("infocmp -V > /dev/null 2>&1") != 0) {
        GTEST_SKIP() << "no infocmp here (ncurses-bin) to read the terminfo database";
    }
    std::string missing;
    std::string conflicts;
    std::string shared;
    int capabilities_read = 0;
    std::vector<std::vector<Capability>> of_each(std::size(terminal_types));
    for (size_t type = 0; type < std::size(terminal_types); ++type) {
        of_each[type] = key_capabilities(terminal_types[type]);
    }
    for (size_t type = 0; type < std::size(terminal_types); ++type) {
        const char* terminal = terminal_types[type];
        const std::vector<Capability>& capabilities = of_each[type];
        if (capabilities.empty()) {
            missing += std::string(terminal) + " ";
            continue;
        }
        for (const Capability& capability : capabilities) {
            if (capability.bytes.empty()) {
                continue;
            }
            ++capabilities_read;
            std::string context = std::string(terminal) + " " + capability.name + "=" + printable(capability.bytes);
            std::vector<KeyStroke> alone = decoded(capability.bytes);
            // A key typed after it comes through: once the wait for the rest is over, and at once
            // where the decoder had all it needed.
            const std::vector<KeyStroke> typed{byte_keystroke(static_cast<std::uint8_t>('a'))};
            std::vector<KeyStroke> then_typed = alone;
            then_typed.push_back(typed[0]);
            EXPECT_EQ(describe_keys(decoded(capability.bytes, "a")), describe_keys(then_typed)) << context << ": the key typed after it";
            if (taken_at_once(capability.bytes)) {
                EXPECT_EQ(describe_keys(decoded(capability.bytes, "a", false)), describe_keys(then_typed))
                    << context << ": the key typed at once after it";
            }
            if (listed(report_starts, std::size(report_starts), capability.name)) {
                EXPECT_EQ(describe_keys(alone), "nothing") << context;
                continue;
            }
            std::vector<KeyStroke> wanted = named_keystrokes(capability.name);
            if (listed(no_pc_key, std::size(no_pc_key), capability.name) || wanted.empty()) {
                EXPECT_LE(alone.size(), 1u) << context << ": its bytes typed as keys: " << describe_keys(alone);
                continue;
            }
            bool right = reads_as_one_of(alone, wanted);
            const KnownConflict* conflict = conflict_for(terminal, capability.name);
            if (conflict != nullptr) {
                EXPECT_FALSE(right) << context << ": listed as a conflict, but read right";
                EXPECT_LE(alone.size(), 1u) << context << ": its bytes typed as keys: " << describe_keys(alone);
                conflicts += std::string(terminal) + " " + capability.name + ", ";
                continue;
            }
            // Where this type or another gives another key the same bytes, no decoder can tell
            // them apart, and either reading is right: a database's version may give a key the
            // bytes of another, as ncurses 6.5's putty gives Ctrl-Up the plain Up's.
            std::string sharing;
            for (size_t other_type = 0; other_type < of_each.size() && !right; ++other_type) {
                for (const Capability& other : of_each[other_type]) {
                    bool itself = other_type == type && other.name == capability.name;
                    if (!itself && other.bytes == capability.bytes && reads_as_one_of(alone, named_keystrokes(other.name))) {
                        right = true;
                        sharing = std::string(terminal_types[other_type]) + " " + other.name;
                        break;
                    }
                }
            }
            if (!sharing.empty()) {
                shared += std::string(terminal) + " " + capability.name + " as " + sharing + ", ";
            }
            EXPECT_TRUE(right) << context << ": " << describe_keys(alone) << " rather than " << describe_keys(wanted);
        }
    }
    EXPECT_GT(capabilities_read, 500) << "so few key capabilities read from the terminfo database";
    std::printf("%d key capabilities read; not in this terminfo database: %s\nknown conflicts, each with its "
                "reason in this test's table: %s\nread as another key of the same bytes: %s\n",
                capabilities_read, missing.empty() ? "none" : missing.c_str(), conflicts.c_str(),
                shared.empty() ? "none" : shared.c_str());
}

}  // namespace
