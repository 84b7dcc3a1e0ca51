// The sequences with which xterm, VTE, kitty, tmux, screen, rxvt, the Linux console and the VT220
// send the PC's keys.
#include "unix/key_table.h"

namespace {

constexpr KeySequence key_sequences[] = {
    // ECMA-48 cursor keys (CUU, CUD, CUF, CUB) and their SS3 form in DECCKM application mode.
    {SequenceIntroducer::csi, 0, 'A', PcKey::up, KeyShift::normal},
    {SequenceIntroducer::csi, 0, 'B', PcKey::down, KeyShift::normal},
    {SequenceIntroducer::csi, 0, 'C', PcKey::right, KeyShift::normal},
    {SequenceIntroducer::csi, 0, 'D', PcKey::left, KeyShift::normal},
    {SequenceIntroducer::csi, 0, 'H', PcKey::home, KeyShift::normal},
    {SequenceIntroducer::csi, 0, 'F', PcKey::end, KeyShift::normal},
    {SequenceIntroducer::csi, 0, 'Z', PcKey::back_tab, KeyShift::shift},
    {SequenceIntroducer::csi, 0, 'P', PcKey::f1, KeyShift::normal},
    {SequenceIntroducer::csi, 0, 'Q', PcKey::f2, KeyShift::normal},
    {SequenceIntroducer::csi, 0, 'R', PcKey::f3, KeyShift::normal},
    {SequenceIntroducer::csi, 0, 'S', PcKey::f4, KeyShift::normal},
    {SequenceIntroducer::ss3, 0, 'A', PcKey::up, KeyShift::normal},
    {SequenceIntroducer::ss3, 0, 'B', PcKey::down, KeyShift::normal},
    {SequenceIntroducer::ss3, 0, 'C', PcKey::right, KeyShift::normal},
    {SequenceIntroducer::ss3, 0, 'D', PcKey::left, KeyShift::normal},
    {SequenceIntroducer::ss3, 0, 'H', PcKey::home, KeyShift::normal},
    {SequenceIntroducer::ss3, 0, 'F', PcKey::end, KeyShift::normal},
    {SequenceIntroducer::ss3, 0, 'P', PcKey::f1, KeyShift::normal},
    {SequenceIntroducer::ss3, 0, 'Q', PcKey::f2, KeyShift::normal},
    {SequenceIntroducer::ss3, 0, 'R', PcKey::f3, KeyShift::normal},
    {SequenceIntroducer::ss3, 0, 'S', PcKey::f4, KeyShift::normal},
    // VT220 editing and function keys; 1 and 4 are Find and Select, 7 and 8 rxvt's Home and End.
    {SequenceIntroducer::csi, 1, '~', PcKey::home, KeyShift::normal},
    {SequenceIntroducer::csi, 2, '~', PcKey::insert, KeyShift::normal},
    {SequenceIntroducer::csi, 3, '~', PcKey::delete_key, KeyShift::normal},
    {SequenceIntroducer::csi, 4, '~', PcKey::end, KeyShift::normal},
    {SequenceIntroducer::csi, 5, '~', PcKey::page_up, KeyShift::normal},
    {SequenceIntroducer::csi, 6, '~', PcKey::page_down, KeyShift::normal},
    {SequenceIntroducer::csi, 7, '~', PcKey::home, KeyShift::normal},
    {SequenceIntroducer::csi, 8, '~', PcKey::end, KeyShift::normal},
    {SequenceIntroducer::csi, 11, '~', PcKey::f1, KeyShift::normal},
    {SequenceIntroducer::csi, 12, '~', PcKey::f2, KeyShift::normal},
    {SequenceIntroducer::csi, 13, '~', PcKey::f3, KeyShift::normal},
    {SequenceIntroducer::csi, 14, '~', PcKey::f4, KeyShift::normal},
    {SequenceIntroducer::csi, 15, '~', PcKey::f5, KeyShift::normal},
    {SequenceIntroducer::csi, 17, '~', PcKey::f6, KeyShift::normal},
    {SequenceIntroducer::csi, 18, '~', PcKey::f7, KeyShift::normal},
    {SequenceIntroducer::csi, 19, '~', PcKey::f8, KeyShift::normal},
    {SequenceIntroducer::csi, 20, '~', PcKey::f9, KeyShift::normal},
    {SequenceIntroducer::csi, 21, '~', PcKey::f10, KeyShift::normal},
    {SequenceIntroducer::csi, 23, '~', PcKey::f11, KeyShift::normal},
    {SequenceIntroducer::csi, 24, '~', PcKey::f12, KeyShift::normal},
    // F13-F20, which the Linux console sends for Shift-F1 to Shift-F8.
    {SequenceIntroducer::csi, 25, '~', PcKey::f1, KeyShift::shift},
    {SequenceIntroducer::csi, 26, '~', PcKey::f2, KeyShift::shift},
    {SequenceIntroducer::csi, 28, '~', PcKey::f3, KeyShift::shift},
    {SequenceIntroducer::csi, 29, '~', PcKey::f4, KeyShift::shift},
    {SequenceIntroducer::csi, 31, '~', PcKey::f5, KeyShift::shift},
    {SequenceIntroducer::csi, 32, '~', PcKey::f6, KeyShift::shift},
    {SequenceIntroducer::csi, 33, '~', PcKey::f7, KeyShift::shift},
    {SequenceIntroducer::csi, 34, '~', PcKey::f8, KeyShift::shift},
    // F21-F24, which OpenBSD's console sends for Shift-F9 to Shift-F12.
    {SequenceIntroducer::csi, 35, '~', PcKey::f9, KeyShift::shift},
    {SequenceIntroducer::csi, 36, '~', PcKey::f10, KeyShift::shift},
    {SequenceIntroducer::csi, 37, '~', PcKey::f11, KeyShift::shift},
    {SequenceIntroducer::csi, 38, '~', PcKey::f12, KeyShift::shift},
    // The Linux console's F1-F5: CSI [ A to CSI [ E.
    {SequenceIntroducer::linux_function, 0, 'A', PcKey::f1, KeyShift::normal},
    {SequenceIntroducer::linux_function, 0, 'B', PcKey::f2, KeyShift::normal},
    {SequenceIntroducer::linux_function, 0, 'C', PcKey::f3, KeyShift::normal},
    {SequenceIntroducer::linux_function, 0, 'D', PcKey::f4, KeyShift::normal},
    {SequenceIntroducer::linux_function, 0, 'E', PcKey::f5, KeyShift::normal},
    // rxvt's Shift forms of the editing keys and of F11 and F12, exactly as it sends them.
    {SequenceIntroducer::rxvt_shift, 1, '$', PcKey::home, KeyShift::shift},
    {SequenceIntroducer::rxvt_shift, 2, '$', PcKey::insert, KeyShift::shift},
    {SequenceIntroducer::rxvt_shift, 3, '$', PcKey::delete_key, KeyShift::shift},
    {SequenceIntroducer::rxvt_shift, 5, '$', PcKey::page_up, KeyShift::shift},
    {SequenceIntroducer::rxvt_shift, 6, '$', PcKey::page_down, KeyShift::shift},
    {SequenceIntroducer::rxvt_shift, 7, '$', PcKey::home, KeyShift::shift},
    {SequenceIntroducer::rxvt_shift, 8, '$', PcKey::end, KeyShift::shift},
    {SequenceIntroducer::rxvt_shift, 23, '$', PcKey::f11, KeyShift::shift},
    {SequenceIntroducer::rxvt_shift, 24, '$', PcKey::f12, KeyShift::shift},
    // rxvt: Shift-arrows as CSI a-d, Ctrl-arrows as SS3 a-d.
    {SequenceIntroducer::csi, 0, 'a', PcKey::up, KeyShift::shift},
    {SequenceIntroducer::csi, 0, 'b', PcKey::down, KeyShift::shift},
    {SequenceIntroducer::csi, 0, 'c', PcKey::right, KeyShift::shift},
    {SequenceIntroducer::csi, 0, 'd', PcKey::left, KeyShift::shift},
    {SequenceIntroducer::ss3, 0, 'a', PcKey::up, KeyShift::ctrl},
    {SequenceIntroducer::ss3, 0, 'b', PcKey::down, KeyShift::ctrl},
    {SequenceIntroducer::ss3, 0, 'c', PcKey::right, KeyShift::ctrl},
    {SequenceIntroducer::ss3, 0, 'd', PcKey::left, KeyShift::ctrl},
    // The keypad in DECKPAM application mode.
    {SequenceIntroducer::ss3, 0, 'M', PcKey::keypad_enter, KeyShift::normal},
    {SequenceIntroducer::ss3, 0, 'p', PcKey::keypad_0, KeyShift::normal},
    {SequenceIntroducer::ss3, 0, 'q', PcKey::keypad_1, KeyShift::normal},
    {SequenceIntroducer::ss3, 0, 'r', PcKey::keypad_2, KeyShift::normal},
    {SequenceIntroducer::ss3, 0, 's', PcKey::keypad_3, KeyShift::normal},
    {SequenceIntroducer::ss3, 0, 't', PcKey::keypad_4, KeyShift::normal},
    {SequenceIntroducer::ss3, 0, 'u', PcKey::keypad_5, KeyShift::normal},
    {SequenceIntroducer::ss3, 0, 'v', PcKey::keypad_6, KeyShift::normal},
    {SequenceIntroducer::ss3, 0, 'w', PcKey::keypad_7, KeyShift::normal},
    {SequenceIntroducer::ss3, 0, 'x', PcKey::keypad_8, KeyShift::normal},
    {SequenceIntroducer::ss3, 0, 'y', PcKey::keypad_9, KeyShift::normal},
    {SequenceIntroducer::ss3, 0, 'n', PcKey::keypad_point, KeyShift::normal},
    {SequenceIntroducer::ss3, 0, 'k', PcKey::keypad_plus, KeyShift::normal},
    // The VT100 keypad's comma, which PuTTY sends for keypad + (xterm for a keypad comma, which
    // the PC has not).
    {SequenceIntroducer::ss3, 0, 'l', PcKey::keypad_plus, KeyShift::normal},
    {SequenceIntroducer::ss3, 0, 'm', PcKey::keypad_minus, KeyShift::normal},
    {SequenceIntroducer::ss3, 0, 'j', PcKey::keypad_star, KeyShift::normal},
    {SequenceIntroducer::ss3, 0, 'o', PcKey::keypad_slash, KeyShift::normal},
    {SequenceIntroducer::ss3, 0, 'X', PcKey::keypad_equals, KeyShift::normal},
    // Keypad 5 with NumLock off: VTE and Konsole send CSI E, the Linux console CSI G, xterm SS3 E.
    {SequenceIntroducer::csi, 0, 'E', PcKey::keypad_center, KeyShift::normal},
    {SequenceIntroducer::csi, 0, 'G', PcKey::keypad_center, KeyShift::normal},
    {SequenceIntroducer::ss3, 0, 'E', PcKey::keypad_center, KeyShift::normal},
};

}  // namespace

const KeySequence* find_key_sequence(SequenceIntroducer introducer, int number, char final_byte) {
    if (number == 1 && final_byte != '~' && introducer != SequenceIntroducer::rxvt_shift) {
        number = 0;  // CSI 1;5A carries its modifier after a first parameter of 1
    }
    for (const KeySequence& sequence : key_sequences) {
        if (sequence.introducer == introducer && sequence.number == number &&
            sequence.final_byte == final_byte) {
            return &sequence;
        }
    }
    return nullptr;
}
