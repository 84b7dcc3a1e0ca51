#!/bin/sh
# Writes the record of an install: each file of CMake's install manifest with the DESTDIR it went
# under, one a line, the last line ended too.
set -eu
manifest=$1
destdir=$2
while IFS= read -r file || [ -n "$file" ]; do
    printf '%s%s\n' "$destdir" "$file"
done < "$manifest"
