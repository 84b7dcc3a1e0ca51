// Reads tests/data/cp437-glyphs.txt: lines "0xNN U+XXXX" after comment lines starting with '#'.
#include "tests/reference_glyphs.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>

namespace {

// Loads a table of 256 UTF-8 strings from a text file and answers lookups from it. The first call
// of reference_glyph runs load, which parses each line and encodes its code point with utf8; later
// calls only index the table. A count other than 256 aborts the test process.
std::string utf8(unsigned long glyph) {
    std::string text;
    if (glyph < 0x80) {
        text += static_cast<char>(glyph);
    } else if (glyph < 0x800) {
        text += static_cast<char>(0xC0 | (glyph >> 6));
        text += static_cast<char>(0x80 | (glyph & 0x3F));
    } else {
        // Three bytes reach up to U+FFFF: U+2588 becomes E2 96 88.
        text += static_cast<char>(0xE0 | (glyph >> 12));
        text += static_cast<char>(0x80 | ((glyph >> 6) & 0x3F));
        text += static_cast<char>(0x80 | (glyph & 0x3F));
    }
    return text;
}

struct ReferenceTable {
    std::string glyphs[256];
};

ReferenceTable load() {
    ReferenceTable table;
    std::ifstream file(ORVANE_TEST_DATA "/cp437-glyphs.txt");
    int codes = 0;
    for (std::string line; std::getline(file, line);) {
        unsigned int code = 0;
        unsigned long glyph = 0;
        if (line.empty() || line[0] == '#' || std::sscanf(line.c_str(), "0x%x U+%lx", &code, &glyph) != 2 || code > 255) {
            continue;
        }
        table.glyphs[code] = utf8(glyph == 0 ? ' ' : glyph);
        ++codes;
    }
    if (codes != 256) {
        std::fprintf(stderr, "%s/cp437-glyphs.txt: %d codes, not 256\n", ORVANE_TEST_DATA, codes);
        std::abort();
    }
    return table;
}

}  // namespace

std::string reference_glyph(std::uint8_t code) {
    // Initialised once, even with several threads calling; a std::uint8_t index cannot pass 255.
    static const ReferenceTable table = load();
    return table.glyphs[code];
}
