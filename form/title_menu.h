// The title menu: the program's name, the two choices and one key.
#pragma once

#include "console/console.h"

// True when the user chose to quit.
bool run_title_menu(Console* console);
