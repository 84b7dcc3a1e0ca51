#!/bin/sh
# Removes exactly the files that the last `make install` put in place, as its record lists them
# (DESTDIR included), says what it removed, and forgets the record: run twice, it does nothing.
set -eu
record=$1
if [ ! -f "$record" ]; then
    echo "nothing to uninstall: no make install recorded in $record"
    exit 0
fi
while IFS= read -r file || [ -n "$file" ]; do
    if [ -e "$file" ] || [ -L "$file" ]; then
        rm -f -- "$file"
        echo "removed $file"
    fi
done < "$record"
rm -f -- "$record"
