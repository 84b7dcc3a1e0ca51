#!/bin/sh
# The folders against the design's folder table, and each folder's includes against its part
# there: the core (console/, fields/, form/, seam/) includes only the core and no system header of
# a host's; a host includes its own folder and, of the core, console/ and seam/ alone, never the
# other host; an entry includes one host and the core; and no module includes itself again
# through others. ROOT (the source folder by default) is where the tree is; its build folders
# (build*) are not part of it.
set -u
root=${1:-.}
table=$root/doc/design.md
failed=0
fail() {
    echo "FAIL: $*"
    failed=1
}

# Each row of the folder table as "folder part": | `console/` | core | ... |
rows=$(sed -n 's/^| `\([a-z][a-z0-9_]*\)\/` | \([A-Za-z ]*[a-z]\) | .*/\1 \2/p' "$table")
[ -n "$rows" ] || { echo "FAIL: no folder table in $table"; exit 1; }
part_of() {
    printf '%s\n' "$rows" | sed -n "s/^$1 //p"
}
folders_of() {
    printf '%s\n' "$rows" | sed -n "s/^\([a-z0-9_]*\) $1\$/\1/p"
}

# Every folder of the tree in the table, and every folder of the table in the tree.
for path in "$root"/*/; do
    folder=$(basename "$path")
    case $folder in
    build*) continue ;;
    esac
    [ -n "$(part_of "$folder")" ] || fail "$folder/ is not in the folder table of doc/design.md: add its row"
done
for folder in $(printf '%s\n' "$rows" | cut -d' ' -f1); do
    [ -d "$root/$folder" ] || fail "doc/design.md's folder table has $folder/, which the tree has not: remove its row"
done

core=$(folders_of core)
unix_host=$(folders_of 'Unix host')
windows_host=$(folders_of 'Windows host')
entries=$(folders_of entries)
[ -n "$core" ] && [ -n "$unix_host" ] && [ -n "$windows_host" ] && [ -n "$entries" ] ||
    fail "the folder table names no core, Unix host, Windows host or entries"

# Every include of the core's, the hosts' and the entries' files, checked in one pass against the
# parts: "file:#include ..." lines from grep, the table's rows before them.
files=""
for folder in $core $unix_host $windows_host $entries; do
    for file in "$root/$folder"/*.h "$root/$folder"/*.cpp; do
        [ -f "$file" ] && files="$files $file"
    done
done
# shellcheck disable=SC2086
found=$({ printf '%s\n' "$rows" | sed 's/^/row /'; grep -H '^#include' $files | sed "s|^$root/||"; } | awk '
    $1 == "row" { part[$2] = substr($0, length($2) + 6); next }
    {
        colon = index($0, ":")
        name = substr($0, 1, colon - 1)
        line = substr($0, colon + 1)
        folder = substr(name, 1, index(name, "/") - 1)
        own = part[folder]
        if (line ~ /^#include <(windows|termios|signal|poll|unistd|fcntl|io)\.h>/) {
            if (own == "core") print name ", of the core, includes a host\047s system header: " line
            next
        }
        if (line !~ /^#include "[a-z0-9_]+\//) next
        included = line
        sub(/^#include "/, "", included)
        sub(/\/.*/, "", included)
        other = part[included]
        if (own == "core" && other != "core") print name ", of the core, includes " included "/ (" other ")"
        if (own ~ /host$/ && included != folder && included != "console" && included != "seam")
            print name ", of the " own ", includes " included "/ (" other "): a host includes its own folder, console/ and seam/"
        if (own == "entries") {
            if (other ~ /host$/) { if (!((name, included) in seen)) { seen[name, included] = 1; hosts[name] = hosts[name] " " included } }
            else if (other != "core") print name ", an entry, includes " included "/ (" other ")"
        }
    }
    END { for (name in hosts) if (split(hosts[name], each, " ") > 1) print name ", an entry, includes two hosts:" hosts[name] }')
if [ -n "$found" ]; then
    printf '%s\n' "$found" | sed 's/^/FAIL: /'
    failed=1
fi
# No circle among the modules (a header and its source are one): each file's includes as the
# pairs tsort orders, which it cannot where one module reaches itself again.
# shellcheck disable=SC2086
if ! circle=$(grep -H '^#include "' $files | sed "s|^$root/||" |
    sed -E 's|^([^:]*)\.(h\|cpp):#include "([^"]*)\.h".*|\1 \3|' | awk '$1 != $2' | tsort 2>&1 >/dev/null); then
    fail "the includes run in a circle: $(printf '%s\n' "$circle" | tr '\n' ' ')"
fi
[ "$failed" -eq 0 ] || exit 1
echo "every folder is in the design's table, and each includes only what its part may"
