#!/bin/sh
# Writes NEWS.md as a Debian changelog: each "## VERSION (DATE)" heading an entry, its paragraphs
# and list items the entry's items, signed by MAINTAINER on DATE. Entries of one date each get a
# stamp of their own: the oldest entry of all at midnight, each newer one a minute later than the
# one below it, so that the newest is always the latest in time, whatever dates they share.
set -eu
news=$1
maintainer=$2
entries=$(grep -c '^## ' "$news")
awk -v maintainer="$maintainer" -v entries="$entries" '
function finish() {
    if (item != "") { print wrap("  * ", item); item = "" }
}
function close_entry() {
    finish()
    if (version != "") {
        minutes = entries - entries_seen
        clock = sprintf("%02d:%02d:00", int(minutes / 60) % 24, minutes % 60)
        cmd = "date -u -d " date " \"+%a, %d %b %Y\" 2>/dev/null || date -u -j -f %Y-%m-%d " date " \"+%a, %d %b %Y\""
        cmd | getline day
        close(cmd)
        stamp = day " " clock " +0000"
        print ""
        print " -- " maintainer "  " stamp
    }
}
function wrap(first, text,    line, words, count, index_, out) {
    count = split(text, words, " ")
    line = first
    out = ""
    for (index_ = 1; index_ <= count; index_++) {
        if (length(line) + length(words[index_]) > 78 && line != first && line != "    ") {
            out = out line "\n"
            line = "    "
        }
        line = line (line == first || line == "    " ? "" : " ") words[index_]
    }
    return out line
}
/^## / {
    close_entry()
    if (entries_seen++ > 0) print ""
    version = $2
    date = $3
    gsub(/[()]/, "", date)
    print "orvane-appgen (" version ") unstable; urgency=medium"
    print ""
    next
}
version == "" { next }
/^- / { finish(); item = substr($0, 3); next }
/^  / && item != "" { sub(/^ +/, ""); item = item " " $0; next }
/^$/ { finish(); next }
{ finish(); item = $0 }
END { close_entry() }
' "$news" | sed 's/`//g'
