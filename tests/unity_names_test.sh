#!/bin/sh
# The test files that are built as one translation unit keep their functions at namespace scope
# apart: two of one name would merge into overloads, and a call could reach the other file's. The
# arguments are the files of each unit, the units separated by --. Column-0 definitions only, as
# the files are formatted.
set -u
failed=0
check_unit() {
    [ "$#" -gt 0 ] || return 0
    duplicates=$(for file in "$@"; do
        grep -E '^[A-Za-z][A-Za-z0-9_:<>,*& ]* [*&]?[a-z_][a-z0-9_]*\(' "$file" | grep -v ';$' |
            sed -E 's/^.*[ *&]([a-z_][a-z0-9_]*)\(.*$/\1/' | sort -u
    done | sort | uniq -d)
    if [ -n "$duplicates" ]; then
        echo "FAIL: defined in more than one file of one unit: $duplicates"
        failed=1
    fi
}
unit=""
for argument in "$@" --; do
    if [ "$argument" = -- ]; then
        # shellcheck disable=SC2086
        check_unit $unit
        unit=""
    else
        unit="$unit $argument"
    fi
done
[ "$failed" -eq 0 ] && echo "the functions of each unit's files have names of their own"
exit "$failed"
