#!/bin/sh
# The set-up script on a system without apt-get or dpkg: with every tool there it has nothing to
# do and succeeds; with one missing it names that one and fails, installing nothing.
set -eu
source=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() {
    echo "FAIL: $*"
    exit 1
}
# A PATH of the tools this machine has, less the package tools.
mkdir "$work/bin"
for tool in sh cmake c++ g++ mktemp rm sed cat pkg-config groff mandoc screen objdump infocmp id ld as collect2 cc1plus; do
    found=$(command -v "$tool" 2>/dev/null) || continue
    ln -s "$found" "$work/bin/$tool"
done
run() {
    status=0
    PATH="$work/bin" CXX=c++ "$work/bin/sh" "$source/scripts/install-packages.sh" test > "$work/out" 2>&1 || status=$?
}
run
[ "$status" -eq 0 ] || { cat "$work/out"; fail "everything is there, yet it failed"; }
rm "$work/bin/screen"
run
[ "$status" -eq 1 ] || { cat "$work/out"; fail "a missing tool did not fail"; }
grep -q "GNU screen" "$work/out" || { cat "$work/out"; fail "the missing tool is not named"; }
if grep -q "GoogleTest\|CMake\|libvterm" "$work/out"; then
    cat "$work/out"
    fail "a tool that is there is named missing"
fi
echo "set-up without apt-get: nothing to do when all is there; the one missing tool named"
