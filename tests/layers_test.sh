#!/bin/sh
# The core includes no host: nothing in console/, fields/ or form/ but the entries (form/main.cpp
# on Unix, form/main_windows.cpp on Windows) includes a header of the terminal host (terminal/),
# its signals (signals/), the Windows console host (windows/) or a system's own headers for them
# (windows.h, termios.h, signal.h), so that each system's host can take the other's place. Run
# from the source folder.
set -u
found=$(grep -nE '^#include ("(terminal|signals|windows)/|<(windows|termios|signal|poll)\.h>)' \
    console/*.cpp console/*.h fields/*.cpp fields/*.h form/*.cpp form/*.h 2>/dev/null |
    grep -vE '^form/main(_windows)?\.cpp:')
if [ -n "$found" ]; then
    echo "FAIL: the core includes a host's header:"
    echo "$found"
    exit 1
fi
echo "console/, fields/ and form/ include no host's header but in the entries"
