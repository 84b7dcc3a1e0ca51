// The rows the form's screens may use: every one fits in 80 x 24, so that a terminal of 24 rows
// shows all of the form; the screen model's 25th row is never written.
#pragma once

#include "console/console_types.h"

constexpr int form_rows = 24;
static_assert(form_rows <= screen_rows, "the form's rows are the screen's");
