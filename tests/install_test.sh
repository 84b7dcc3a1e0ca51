#!/bin/sh
# make install and make uninstall, with and without DESTDIR: every file of the program goes in and
# comes out again with the directories the install made, nothing outside DESTDIR is touched, and
# make clean leaves the record. Builds in a folder of its own, with a record of its own.
set -eu
source=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# Run from within make test: the inner make is a make of its own, not a part of that one.
unset MAKEFLAGS MFLAGS MAKELEVEL
fail() {
    echo "FAIL: $*"
    exit 1
}
in_make() {
    make -s -C "$source" BUILD="$work/build" SANITIZE_BUILD="$work/sanitize" FUZZ_BUILD="$work/fuzz" \
        PACKAGE_BUILD="$work/package" CROSS_BUILD="$work/cross" WINDOWS_BUILD="$work/windows" \
        WINDOWS_PROGRAM_BUILD="$work/windows-program" INSTALLED="$work/record" "$@" > "$work/make.log" 2>&1 ||
        { cat "$work/make.log"; fail "make $*"; }
}

prefix="$work/prefix"
stage="$work/stage"
# A copy standing at the same path outside DESTDIR, as one installed from the package would.
mkdir -p "$prefix/bin"
echo "installed by the package" > "$prefix/bin/orvane-appgen"

in_make install DESTDIR="$stage" PREFIX="$prefix"
test -x "$stage$prefix/bin/orvane-appgen" || fail "no program under DESTDIR"
gzip -t "$stage$prefix/share/man/man1/orvane-appgen.1.gz" || fail "no manual page under DESTDIR"
gzip -t "$stage$prefix/share/doc/orvane-appgen/changelog.gz" || fail "no changelog under DESTDIR"
grep -q "no licence has been granted yet" "$stage$prefix/share/doc/orvane-appgen/copyright" ||
    grep -q "No licence has been granted yet" "$stage$prefix/share/doc/orvane-appgen/copyright" ||
    fail "no copyright notice under DESTDIR"
in_make uninstall
left=$(find "$stage" -mindepth 1)
[ -z "$left" ] || fail "left under DESTDIR: $left"
grep -q "removed $stage$prefix/share/man/man1/orvane-appgen.1.gz" "$work/make.log" || fail "the manual page's removal is not said"
[ "$(cat "$prefix/bin/orvane-appgen")" = "installed by the package" ] || fail "a file outside DESTDIR was touched"
in_make uninstall
grep -q "nothing to uninstall" "$work/make.log" || fail "a second uninstall is not harmless"

plain="$work/plain"
in_make install PREFIX="$plain"
test -x "$plain/bin/orvane-appgen" || fail "no program under PREFIX"
in_make clean
in_make uninstall
grep -q "removed $plain/bin/orvane-appgen" "$work/make.log" || fail "make clean lost the install record"
[ ! -e "$plain" ] || fail "left under PREFIX: $(find "$plain")"
[ "$(cat "$prefix/bin/orvane-appgen")" = "installed by the package" ] || fail "another prefix was touched"
echo "install and uninstall: every file in and out, nothing else touched"
