#!/bin/sh
# Removes exactly the files that the last `make install` put in place, as its record lists them
# (DESTDIR included), and the directories it created once they are empty; says what it removed,
# and forgets the record: run twice, it does nothing.
set -eu
record=$1
if [ ! -f "$record" ]; then
    echo "nothing to uninstall: no make install recorded in $record"
    exit 0
fi
while IFS= read -r entry || [ -n "$entry" ]; do
    case $entry in
    */)
        if [ -d "$entry" ] && rmdir -- "$entry" 2>/dev/null; then
            echo "removed $entry"
        fi
        ;;
    *)
        if [ -e "$entry" ] || [ -L "$entry" ]; then
            rm -f -- "$entry"
            echo "removed $entry"
        fi
        ;;
    esac
done < "$record"
rm -f -- "$record"
