#!/bin/sh
# Packs the Windows program of BUILD (build-windows-program by default) in a zip beside it:
# orvane-appgen.exe, the README as text with CR LF line ends, the manual as HTML.
set -eu
build=${1:-build-windows-program}
version=$(sed -n 's/^project(orvane_appgen VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
name=orvane-appgen-$version-windows-x86_64
stage=$build/$name
rm -rf "$stage" "$build/$name.zip"
mkdir -p "$stage"
cp "$build/orvane-appgen.exe" "$stage/"
sed 's/$/\r/' README.md > "$stage/README.txt"
mandoc -Thtml "$build/orvane-appgen.1" > "$stage/orvane-appgen.html"
(cd "$build" && cmake -E tar cf "$name.zip" --format=zip "$name")
rm -rf "$stage"
echo "$build/$name.zip"
