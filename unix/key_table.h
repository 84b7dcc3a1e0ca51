// The terminal sequences that stand for the PC's keys; the keystrokes are console/pc_keys.h's.
#pragma once

#include <cstdint>

#include "console/console_types.h"
#include "console/pc_keys.h"

// rxvt_shift: rxvt's exact Shift forms CSI n $, which end in an intermediate byte rather than a final one.
enum class SequenceIntroducer : std::uint8_t { csi, ss3, linux_function, rxvt_shift };

// One terminal sequence: introducer, the number before the final byte (0: none or 1), the final byte.
struct KeySequence {
    SequenceIntroducer introducer;
    std::uint8_t number;
    char final_byte;
    PcKey key;
    KeyShift shift;  // the shift the form itself carries (rxvt and Linux-console forms)
};

// The table entry for a sequence; nullptr when no key sends it.
const KeySequence* find_key_sequence(SequenceIntroducer introducer, int number, char final_byte);
