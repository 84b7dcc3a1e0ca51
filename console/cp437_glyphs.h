// Code page 437 glyphs: the character each 8-bit code shows, and back from typed Unicode.
#pragma once

// The glyph a PC text screen shows for a code; 0 shows as a blank.
char32_t cp437_glyph(unsigned char code);

// The code whose glyph is the given character; false when code page 437 has none.
bool cp437_code_for_glyph(char32_t glyph, unsigned char* code);

// Writes the UTF-8 form of a character into out (room for 4 bytes); gives its length.
int utf8_encode(char32_t glyph, char* out);
