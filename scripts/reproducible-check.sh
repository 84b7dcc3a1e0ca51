#!/bin/sh
# Builds the Debian package, the Windows program and its zip twice, each from its own copy of this
# tree in a folder of its own, and says whether the two of each are the same bytes. Run from the
# source folder (make test-reproducible).
set -eu
source=$(pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# Run from within another make: the inner makes are makes of their own.
unset MAKEFLAGS MFLAGS MAKELEVEL
for copy in first second-one-longer; do
    mkdir -p "$work/$copy"
    git -C "$source" ls-files -z | (cd "$source" && xargs -0 tar cf -) | tar xf - -C "$work/$copy"
    for target in package package-windows; do
        make -s -C "$work/$copy" "$target" > "$work/$copy.$target.log" 2>&1 ||
            { cat "$work/$copy.$target.log"; echo "FAIL: make $target in $work/$copy"; exit 1; }
    done
done
failed=0
for artefact in build-package/*.deb build-windows-program/orvane-appgen.exe build-windows-program/*.zip; do
    first=$(cd "$work/first" && ls $artefact)
    if cmp -s "$work/first/$first" "$work/second-one-longer/$first"; then
        echo "the same bytes from both folders: $first"
    else
        echo "FAIL: $first differs between the two folders"
        cmp -l "$work/first/$first" "$work/second-one-longer/$first" | head -n 5
        failed=1
    fi
done
exit "$failed"
