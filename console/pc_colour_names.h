// The PC's sixteen colours by the names the documents give them, for the checks that the README
// and the manual page say the colours the program draws.
#pragma once

#include <iterator>

#include "console/console_types.h"

inline constexpr const char* pc_colour_names[] = {
    "black",     "blue",       "green",       "cyan",       "red",       "magenta",       "brown",  "light grey",
    "dark grey", "light blue", "light green", "light cyan", "light red", "light magenta", "yellow", "white",
};
static_assert(std::size(pc_colour_names) == pc_white + 1, "one name for each of the PC's colours, in PcColour's order");

constexpr const char* foreground_name(TextAttribute attribute) { return pc_colour_names[attribute_foreground(attribute)]; }
constexpr const char* background_name(TextAttribute attribute) { return pc_colour_names[attribute_background(attribute)]; }
