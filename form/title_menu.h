// The title menu: the program's name, the two choices and one key.
#pragma once

#include "console/console.h"

// The key that quits at the menu, as its second line says; any other goes on.
constexpr char menu_quit_key = '2';

// True when the user chose to quit (menu_quit_key).
bool run_title_menu(Console* console);
