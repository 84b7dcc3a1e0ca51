#!/bin/sh
# The seconds since 1970 of the newest release's date in NEWS (its first "## VERSION (DATE)"), for
# SOURCE_DATE_EPOCH: every time a package or zip records is that one, so that two builds of one
# commit give the same bytes.
set -eu
news=${1:-NEWS.md}
date=$(sed -n 's/^## [^ ]* (\([0-9-]*\)).*/\1/p' "$news" | head -n 1)
[ -n "$date" ] || { echo "no dated release in $news" >&2; exit 1; }
date -u -d "$date" +%s 2>/dev/null || date -u -j -f %Y-%m-%d "$date" +%s
