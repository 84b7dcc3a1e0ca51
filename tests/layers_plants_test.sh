#!/bin/sh
# The layers test fails for each fault a change could plant: a copy of the tree passes it, and each
# copy with one fault fails it, saying what is wrong. Run from the source folder.
set -u
source_root=$(pwd)
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
failed=0

# What the layers test reads, copied once: each folder of the tree (not its builds), the program's
# sources at its top, and the design; each case starts from a fresh copy of that.
mkdir "$scratch/pristine"
for path in "$source_root"/*/; do
    folder=$(basename "$path")
    case $folder in
    build*) continue ;;
    esac
    mkdir "$scratch/pristine/$folder"
    cp "$path"*.h "$path"*.cpp "$scratch/pristine/$folder/" 2>/dev/null || true
done
cp "$source_root/doc/design.md" "$scratch/pristine/doc/"
fresh_copy() {
    rm -rf "$scratch/tree"
    cp -R "$scratch/pristine" "$scratch/tree"
}

fresh_copy
if ! out=$(sh "$source_root/tests/layers_test.sh" "$scratch/tree" 2>&1); then
    echo "FAIL: the untouched copy fails the layers test: $out"
    exit 1
fi

# Each case: what it plants (a shell command run in the copy), and what the test must say.
plant() {
    what=$1
    command=$2
    expected=$3
    fresh_copy
    (cd "$scratch/tree" && eval "$command")
    if out=$(sh "$source_root/tests/layers_test.sh" "$scratch/tree" 2>&1); then
        echo "FAIL: the layers test passes with $what"
        failed=1
    elif ! printf '%s\n' "$out" | grep -qF "$expected"; then
        echo "FAIL: with $what the layers test says \"$out\", not \"$expected\""
        failed=1
    fi
}

plant "the core including the Unix host" 'echo "#include \"unix/console_host.h\"" >> form/title_menu.cpp' \
    "form/title_menu.cpp, of the core, includes unix/"
plant "the core including the Windows host" 'echo "#include \"windows/host_record.h\"" >> console/console.h' \
    "console/console.h, of the core, includes windows/"
plant "the core including a host's system header" 'echo "#include <termios.h>" >> fields/text_field.cpp' \
    "fields/text_field.cpp, of the core, includes a host's system header"
plant "the Unix host including the Windows host" 'echo "#include \"windows/file_calls.h\"" >> unix/frame_sender.cpp' \
    "unix/frame_sender.cpp, of the Unix host, includes windows/"
plant "the Windows host including the Unix host" 'echo "#include \"unix/file_calls.h\"" >> windows/frame_sender.cpp' \
    "windows/frame_sender.cpp, of the Windows host, includes unix/"
plant "a host calling up into the form" 'echo "#include \"form/program_flow.h\"" >> unix/console_host.cpp' \
    "unix/console_host.cpp, of the Unix host, includes form/"
plant "an entry including both hosts" 'echo "#include \"windows/console_host.h\"" >> entries/unix_main.cpp' \
    "entries/unix_main.cpp, an entry, includes two hosts"
plant "a handler calling up into its host" 'echo "#include \"windows/console_host.h\"" >> windows/event_handlers.cpp' \
    "the includes run in a circle"
plant "a folder the table does not name" 'mkdir -p extra && touch extra/thing.cpp' \
    "extra/ is not in the folder table"
plant "a folder the table names gone" 'rm -rf bench' \
    "folder table has bench/, which the tree has not"
[ "$failed" -eq 0 ] || exit 1
echo "the layers test fails for every fault planted, and names it"
