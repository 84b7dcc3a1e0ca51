#!/bin/sh
# Draws the README's pictures of the three screens anew, from what the built program shows.
set -eu
cd "$(dirname "$0")/.."
cmake -S . -B build -DORVANE_TESTS=ON >/dev/null
cmake --build build --target screen_pictures orvane-appgen -j "$(nproc 2>/dev/null || echo 2)" >/dev/null
build/screen_pictures doc
echo "doc/menu.svg doc/questions.svg doc/checklist.svg drawn"
