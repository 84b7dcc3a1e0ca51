#!/bin/sh
# The core includes no host: nothing in console/, fields/ or form/ but the entry (form/main.cpp)
# includes a header of the terminal host (terminal/) or its signals (signals/), so that another
# system's host can take their place. Run from the source folder.
set -u
found=$(grep -nE '^#include "(terminal|signals)/' console/*.cpp console/*.h fields/*.cpp fields/*.h \
    form/*.cpp form/*.h 2>/dev/null | grep -v '^form/main\.cpp:')
if [ -n "$found" ]; then
    echo "FAIL: the core includes a host's header:"
    echo "$found"
    exit 1
fi
echo "console/, fields/ and form/ include no host's header but in the entry"
