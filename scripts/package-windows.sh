#!/bin/sh
# Packs the Windows program of BUILD (build-windows-program by default) in a zip beside it:
# orvane-appgen.exe, the README for a Windows reader as text of 80 columns with CR LF line ends,
# the Windows manual page as HTML; the same bytes from the same commit wherever and whenever it is
# built.
set -eu
build=${1:-build-windows-program}
version=$(sed -n 's/^project(orvane_appgen VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
name=orvane-appgen-$version-windows-x86_64
stage=$build/$name
rm -rf "$stage" "$build/$name.zip"
mkdir -p "$stage"
cp "$build/orvane-appgen.exe" "$stage/"
awk -v host=windows -f scripts/readme-text.awk README.md > "$stage/README.txt"
mandoc -Thtml "$build/orvane-appgen-windows.1" > "$stage/orvane-appgen.html"
# Every member with the newest release's time (a zip keeps local times: UTC's, whatever the
# builder's zone), in one order, and no other times or owners (-X), so that two builds give the
# same zip.
released=$(sed -n 's/^## [^ ]* (\([0-9-]*\)).*/\1/p' NEWS.md | head -n 1)
for file in "$stage"/*; do
    chmod 644 "$file"
    touch -d "$released 00:00:00 UTC" "$file"
done
touch -d "$released 00:00:00 UTC" "$stage"
(cd "$build" && TZ=UTC zip -X -q -9 "$name.zip" "$name/orvane-appgen.exe" "$name/orvane-appgen.html" "$name/README.txt")
rm -rf "$stage"
echo "$build/$name.zip"
