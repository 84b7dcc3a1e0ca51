#!/bin/sh
# Every line ctest prints for a passing test fits in 120 columns: ctest pads each name to the
# longest one, so one long name widens every line. A line is "N/N Test #N: " (N as wide as the
# count), the name, " ..." at the least, and "   Passed  NNNN.NN sec". Run in a build folder.
set -u
limit=120
names=$(ctest -N | sed -n 's/^ *Test *#[0-9]*: //p')
count=$(printf '%s\n' "$names" | wc -l)
digits=${#count}
longest=$(printf '%s\n' "$names" | awk '{ if (length($0) > length(best)) best = $0 } END { print best }')
width=$((3 * digits + 10 + ${#longest} + 4 + 21))
if [ "$width" -gt "$limit" ]; then
    echo "FAIL: ctest's lines are $width columns wide, past $limit: shorten $longest"
    exit 1
fi
echo "ctest's lines are $width columns wide, within $limit"
