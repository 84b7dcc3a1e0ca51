#!/bin/sh
# Compiles the program's sources, compile only, with nothing but POSIX.1-2008 and its XSI part
# visible (no _GNU_SOURCE), so that no interface of one system's own creeps in. As C++17: the C++
# library's C++20 <atomic> reaches for the futex call and pthread_cond_clockwait, which only GNU
# declares, and the program's own code needs nothing of C++20 that changes what it calls.
set -eu
cxx=${CXX:-c++}
# Where the line for make test's summary goes (scripts/test-summary.sh), if given.
record=${1:-}
failed=0
passed=0
# The core, the Unix host and its entry; the Windows host (windows/) is Windows' alone.
for source in console/*.cpp fields/*.cpp form/*.cpp seam/*.cpp unix/*.cpp entries/unix_main.cpp; do
    "$cxx" -std=c++17 -fsyntax-only -I. -U_GNU_SOURCE -D_POSIX_C_SOURCE=200809L -D_XOPEN_SOURCE=700 \
        -D_FILE_OFFSET_BITS=64 -DORVANE_VERSION='"posix-check"' -Wall -Wextra -Werror "$source" &&
        passed=$((passed + 1)) || failed=$((failed + 1))
done
line="POSIX-only: $passed passed, $failed failed"
[ "$failed" -eq 0 ] || line="$line: the program does not build with only POSIX interfaces visible"
if [ -n "$record" ]; then
    mkdir -p "$record"
    echo "$line" > "$record/test-part.txt"
fi
echo "$line"
[ "$failed" -eq 0 ]
