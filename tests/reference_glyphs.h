// The glyph a PC shows for each code, read from the reference table in tests/data, kept apart
// from the program's own table so that the tests can check it.
#pragma once

#include <cstdint>
#include <string>

// The glyph of a code as UTF-8; code 0, a blank cell, as a space.
std::string reference_glyph(std::uint8_t code);
