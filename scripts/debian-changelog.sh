#!/bin/sh
# Writes NEWS.md as a Debian changelog: each "## VERSION (DATE)" heading an entry, its paragraphs
# and list items the entry's items, signed by MAINTAINER on DATE.
set -eu
news=$1
maintainer=$2
awk -v maintainer="$maintainer" '
function finish() {
    if (item != "") { print wrap("  * ", item); item = "" }
}
function close_entry() {
    finish()
    if (version != "") {
        cmd = "date -u -d " date " \"+%a, %d %b %Y %H:%M:%S +0000\" 2>/dev/null || date -u -j -f %Y-%m-%d " date " \"+%a, %d %b %Y 00:00:00 +0000\""
        cmd | getline stamp
        close(cmd)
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
    if (entries++ > 0) print ""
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
