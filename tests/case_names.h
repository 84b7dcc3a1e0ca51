// Names for table rows keyed by the bytes they type, so that each test's name says its case and
// stays the same from build to build: the row's number, then the bytes, any that is not a letter
// or a digit written as its hex code, cut short for a long row.
#pragma once

#include <cctype>
#include <cstdio>
#include <string>

inline std::string typed_case_name(size_t index, const std::string& bytes) {
    char number[16];
    std::snprintf(number, sizeof number, "%03zu_", index);
    std::string name = number;
    for (char typed : bytes) {
        unsigned char byte = static_cast<unsigned char>(typed);
        if (name.size() >= 26) {
            name += "_etc";
            break;
        }
        if (std::isalnum(byte) != 0) {
            name += static_cast<char>(byte);
        } else {
            char hex[8];
            std::snprintf(hex, sizeof hex, "x%02X", byte);
            name += hex;
        }
    }
    return name;
}
