// What the help says of the Windows host: the screen in the console window, the manual beside the
// program in its zip.
#pragma once

#include "seam/host_seam.h"

inline constexpr HelpWords system_help_words{"in its console window", "console",
                                             "The manual: orvane-appgen.html, beside the program"};

// The line that says a key closes the window, where the program is alone on its console.
inline constexpr char hold_line[] = "Press a key to close this window.";
