#!/bin/sh
# make install: installs the build under DESTDIR and PREFIX and writes the record of what it put
# in place for make uninstall: each file, DESTDIR included, then each directory that the install
# created (ending in /, deepest first). A directory an earlier install created and recorded stays
# recorded.
set -eu
build=$1
destdir=$2
prefix=$3
record=$4

# Where the files will go, learnt from an install into a scratch folder.
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
DESTDIR="$scratch" cmake --install "$build" --prefix "$prefix" > /dev/null
created=""
while IFS= read -r file || [ -n "$file" ]; do
    directory=$(dirname "$file")
    while [ "$directory" != / ] && [ "$directory" != . ] && [ ! -d "$destdir$directory" ]; do
        created="$created$destdir$directory/
"
        directory=$(dirname "$directory")
    done
done < "$build/install_manifest.txt"
if [ -f "$record" ]; then
    created="$created$(grep '/$' "$record" || true)
"
fi

DESTDIR="$destdir" cmake --install "$build" --prefix "$prefix"
{
    while IFS= read -r file || [ -n "$file" ]; do
        printf '%s%s\n' "$destdir" "$file"
    done < "$build/install_manifest.txt"
    printf '%s' "$created" | grep -v '^$' | sort -r -u || true
} > "$record.new"
mv "$record.new" "$record"
