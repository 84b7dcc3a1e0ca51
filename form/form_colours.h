// The form's colours, each named by what it colours; the field bars' own is the screen helpers'.
#pragma once

#include "console/console_types.h"

constexpr std::int16_t form_background = pc_black;  // behind every text the form writes
constexpr std::int16_t title_colour = pc_yellow;
constexpr std::int16_t menu_colour = pc_light_green;
constexpr std::int16_t prompt_colour = pc_light_green;
// The checklist's screen is cleared in its own attribute; its texts, a mark, and a mark taken
// away (a blank) each in a colour of their own.
constexpr TextAttribute checklist_clear_attribute = text_attribute(pc_white, pc_black);
constexpr std::int16_t checklist_text_colour = pc_light_cyan;
constexpr std::int16_t mark_colour = pc_yellow;
constexpr std::int16_t cleared_mark_colour = pc_black;
