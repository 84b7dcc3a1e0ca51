#!/bin/sh
# The Windows zip as a Windows user unpacks it: the program, the README.txt and the manual and
# nothing else; a README.txt of lines of at most 80 columns ending in CR LF, its sections in the
# order a new user needs them, naming no file the zip lacks and no Unix command; the manual with
# the Windows facts and none of Unix's; and a help that names only what the folder holds.
# SOURCE BUILD EMULATOR...: the source tree, the Windows build (its program and manual page), and
# the command that runs a Windows program.
set -u
source=$1
build=$2
shift 2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failed=0
fail() {
    echo "FAIL: $*"
    failed=1
}

mkdir "$work/build"
cp "$build/orvane-appgen.exe" "$build/orvane-appgen-windows.1" "$work/build/"
zip=$(cd "$source" && sh scripts/package-windows.sh "$work/build") || { echo "FAIL: the zip cannot be made"; exit 1; }
name=$(basename "$zip" .zip)
members=$(unzip -Z1 "$zip" | sort | tr '\n' ' ')
[ "$members" = "$name/README.txt $name/orvane-appgen.exe $name/orvane-appgen.html " ] ||
    fail "the zip holds $members"
mkdir "$work/unpacked"
unzip -q "$zip" -d "$work/unpacked" || fail "the zip cannot be unpacked"
folder=$work/unpacked/$name
cmp -s "$folder/orvane-appgen.exe" "$build/orvane-appgen.exe" || fail "the zip's program is not the build's"

readme=$folder/README.txt
lines=$(wc -l < "$readme")
ended=$(grep -c "$(printf '\r')\$" "$readme")
[ "$lines" -gt 100 ] || fail "README.txt has only $lines lines"
[ "$ended" -eq "$lines" ] || fail "$((lines - ended)) of README.txt's $lines lines do not end in CR LF"
tail -c 2 "$readme" | od -An -c | grep -q '\\r  *\\n' || fail "README.txt's last line does not end in CR LF"
text=$(tr -d '\r' < "$readme")
wide=$(echo "$text" | awk 'length($0) > 80 { print NR ": " $0 }')
[ -z "$wide" ] || fail "README.txt's lines wider than 80 columns:
$wide"
# The sections a Windows user reads, each a heading underlined, in this order.
at=0
for heading in "Run it" "Using it" "Quitting or abandoning a run" "The file" "Replacing a file on Windows" \
    "Exit statuses" "The console window" "What has been tried on Windows"; do
    found=$(echo "$text" | awk -v heading="$heading" -v after="$at" \
        'NR > after && previous == heading && $0 ~ /^[-~]+$/ && length($0) == length(heading) { print NR; exit }
         { previous = $0 }')
    if [ -z "$found" ]; then
        fail "README.txt has no section \"$heading\" after line $at"
    else
        at=$found
    fi
done
# Markdown's marks and the README's other files are not for this reader.
for mark in '](' '<!--' '**' '`' 'doc/' '.md' '.svg'; do
    echo "$text" | grep -nF -- "$mark" | sed "s/^/FAIL: README.txt has $mark: /" | grep . && failed=1
done
# Every file it names is in the folder, or the zip itself.
for file in $(echo "$text" | grep -oE '[A-Za-z0-9_.-]+\.(exe|html|txt|zip)' | sort -u); do
    [ -e "$folder/$file" ] || [ "$file" = "$name.zip" ] || fail "README.txt names $file, which the zip lacks"
done
# No Unix command, device or signal.
echo "$text" | grep -nE 'make (run|test|install|package|windows|check)|sudo|apt-get|dpkg|pkill|kill -|/dev/|SIG[A-Z]|\$\(|\bman |\b(fg|bg|stty|cmake)\b|TERM\b' |
    sed 's/^/FAIL: README.txt has a Unix command: /' | grep . && failed=1

html=$folder/orvane-appgen.html
for fact in 0xC000013A 'CONIN$' ReplaceFileW 'Press a key to close this window.' README.txt; do
    grep -qF -- "$fact" "$html" || fail "the manual does not say $fact"
done
for unix in /dev/tty design.md SIGTSTP stty TERM; do
    grep -qF -- "$unix" "$html" && fail "the manual says $unix"
done

# The help names what the folder holds.
help=$(cd "$folder" && "$@" ./orvane-appgen.exe --help) || fail "--help failed"
for file in $(echo "$help" | grep -oE 'orvane-appgen\.[a-z]+' | sort -u); do
    [ -e "$folder/$file" ] || fail "the help names $file, which the zip lacks"
done
echo "$help" | grep -q 'orvane-appgen.html' || fail "the help names no manual: $help"
[ "$failed" -eq 0 ] && echo "the zip: $members; README.txt $lines lines"
exit "$failed"
