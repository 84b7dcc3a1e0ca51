// What the help says of the Unix host: the screen on the terminal, the manual page.
#pragma once

#include "seam/host_seam.h"

inline constexpr HelpWords system_help_words{"drawn on the terminal (/dev/tty)", "terminal",
                                             "The manual: man orvane-appgen"};
