#!/bin/sh
# The README's plain text for one host: the other host's parts left out, whole lines and spans
# alike; a host's own heading; paragraphs, lists and tables laid out within 80 columns; a code
# line too wide broken after a comma; pictures and links to files gone; and an error, never a
# wider page, for a line that cannot be made to fit or a part left open. The README itself
# converts for Windows, whose zip holds it. SOURCE: the source tree.
set -u
source=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failed=0
fail() {
    echo "FAIL: $*"
    failed=1
}
convert() { awk -v host="$1" -f "$source/scripts/readme-text.awk" "$2"; }

cat > "$work/sample.md" <<'SAMPLE'
# Sample

![A picture](doc/menu.svg)

Shared words, with **bold**, `code` and [a link](#anchor) ([how](doc/design.md#how)).
<!-- unix -->
Only for Unix.
<!-- end -->
<!-- windows -->
Only for Windows.
<!-- end -->
One line with <!-- unix -->Unix's<!-- end --><!-- windows -->Windows'<!-- end --> words.

<!-- windows heading: Windows' own heading -->
## Shared heading

| Key | What it does |
|---|---|
| Enter | ends the answer where the cursor stands, and this cell is long enough to fill more than one line |
| a \| b | a bar |

- A list item long enough to go on past the width of one line of the page, so that it wraps
  under itself.

```
,999,The_Night_Owl,Saint_Paul_MN,John_Smith,1-612-555-0142,9600,V32,V32B,V42,V42B,HST,H14,
```
SAMPLE
cr=$(printf '\r')
cat > "$work/windows.txt" <<EXPECTED
Sample$cr
======$cr
$cr
Shared words, with bold, code and a link.$cr
$cr
Only for Windows.$cr
$cr
One line with Windows' words.$cr
$cr
Windows' own heading$cr
--------------------$cr
$cr
Key    What it does$cr
---    ------------$cr
Enter  ends the answer where the cursor stands, and this cell is long enough$cr
       to fill more than one line$cr
a | b  a bar$cr
$cr
- A list item long enough to go on past the width of one line of the page, so$cr
  that it wraps under itself.$cr
$cr
,999,The_Night_Owl,Saint_Paul_MN,John_Smith,1-612-555-0142,9600,V32,V32B,V42,$cr
V42B,HST,H14,$cr
EXPECTED
convert windows "$work/sample.md" > "$work/windows.out" || fail "the sample does not convert for Windows"
cmp -s "$work/windows.out" "$work/windows.txt" ||
    fail "the sample's Windows text: $(diff "$work/windows.txt" "$work/windows.out" | tr -d '\r')"
convert unix "$work/sample.md" > "$work/unix.out" || fail "the sample does not convert for Unix"
grep -q '^Only for Unix\.$' "$work/unix.out" || fail "the Unix text lacks its own part"
grep -q "^One line with Unix's words\.$" "$work/unix.out" || fail "the Unix text lacks its own span"
grep -q '^Shared heading$' "$work/unix.out" || fail "the Unix text lacks the shared heading"
grep -q 'Windows' "$work/unix.out" && fail "the Unix text has the Windows parts"
grep -q "$cr" "$work/unix.out" && fail "the Unix text has CR"

# What cannot be laid out is an error that names its line.
refused() {
    printf '%s\n' "$2" > "$work/refused.md"
    if convert windows "$work/refused.md" > /dev/null 2> "$work/refused.err"; then
        fail "$1 is not refused"
    elif ! grep -q 'readme-text: line [0-9]' "$work/refused.err"; then
        fail "$1 is refused without its line: $(cat "$work/refused.err")"
    fi
}
refused "a code line too wide with no comma" "    $(printf '%090d' 0)"
refused "a span opened and not closed on its line" "Words <!-- unix -->and more"
refused "a host's part not closed" "<!-- windows -->
Words"
refused "a table of three columns" "| a | b | c |"

convert windows "$source/README.md" > /dev/null || fail "README.md does not convert for Windows"
[ "$failed" -eq 0 ] && echo "the README's text follows its host parts"
exit "$failed"
