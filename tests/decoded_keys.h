// Bytes fed to the key decoder as a terminal delivers them, and the keys that result as text, for
// the decoder's tests.
#pragma once

#include <string>
#include <vector>

#include "console/console_types.h"

// Feeds chunks as a terminal would deliver them, the timeout passing at each empty one and at the
// end: the keys that result.
std::vector<KeyStroke> decode_chunks(const std::vector<std::string>& chunks);

// Each key as its character and scan code in hex, or "nothing".
std::string describe_keys(const std::vector<KeyStroke>& keys);
