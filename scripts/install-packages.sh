#!/bin/sh
# Checks for what building (`build`), testing (`test`), fuzzing (`fuzz`) or building and packaging
# for Windows (`windows`) needs, the tools and
# libraries themselves rather than any package, and installs what is missing through apt-get
# (with sudo when not root) where there is apt-get; elsewhere it says what to install, and fails
# only when something is really missing. Needs nothing but a POSIX shell.
set -eu
mode=${1:-test}
case $mode in
build | test | fuzz | windows) ;;
*) echo "usage: $0 build|test|fuzz|windows" >&2; exit 2 ;;
esac

has() { command -v "$1" >/dev/null 2>&1; }
compiler() {
    for candidate in "${CXX:-}" c++ g++ clang++; do
        if [ -n "$candidate" ] && has "$candidate"; then
            echo "$candidate"
            return 0
        fi
    done
    return 1
}
# Whether the C++ compiler builds this source with these flags.
compiles() {
    cxx=$(compiler) || return 1
    scratch=$(mktemp -d)
    printf '%s\n' "$1" > "$scratch/probe.cpp"
    shift
    ok=1
    "$cxx" -std=c++20 "$scratch/probe.cpp" -o "$scratch/probe" "$@" >/dev/null 2>&1 || ok=0
    rm -rf "$scratch"
    [ "$ok" -eq 1 ]
}
cmake_recent() {
    has cmake || return 1
    version=$(cmake --version | sed -n 's/^cmake version \([0-9]*\)\.\([0-9]*\).*/\1 \2/p')
    set -- $version
    [ "${1:-0}" -gt 3 ] || { [ "${1:-0}" -eq 3 ] && [ "${2:-0}" -ge 16 ]; }
}

# Each need: its name, the check, the Debian packages that meet it.
missing_names=""
missing_packages=""
need() {
    if ! eval "$2"; then
        missing_names="$missing_names
  $1"
        missing_packages="$missing_packages $3"
    fi
}
need "CMake 3.16 or later" cmake_recent cmake
need "a C++20 compiler" "compiles 'int main() { return __cplusplus >= 202002L ? 0 : 1; }'" g++
if [ "$mode" = windows ]; then
    need "MinGW-w64's C++ compiler for 64-bit Windows" "has x86_64-w64-mingw32-g++-posix" g++-mingw-w64-x86-64
    need "mandoc, for the manual as HTML" "has mandoc" mandoc
    need "zip, for the Windows zip" "has zip" zip
fi
if [ "$mode" = test ]; then
    need "pkg-config" "has pkg-config" pkg-config
    need "libvterm (pkg-config module vterm)" "has pkg-config && pkg-config --exists vterm" libvterm-dev
    # Its smallest header and its library: gtest.h alone takes a second to compile.
    need "GoogleTest" "compiles '#include <gtest/gtest_prod.h>
int main() { return 0; }' -lgtest -lpthread" libgtest-dev
    need "groff" "has groff" groff-base
    need "mandoc" "has mandoc" mandoc
    need "GNU screen" "has screen" screen
    need "objdump (binutils)" "has objdump" binutils
    # The terminfo database's less common terminal types, the key decoder's oracle.
    need "the terminfo database's terminal types (konsole, putty and the like)" "has infocmp && infocmp konsole >/dev/null 2>&1" ncurses-term
fi
if [ "$mode" = fuzz ]; then
    need "clang with its libFuzzer runtime" "CXX=clang++ compiles 'extern \"C\" int LLVMFuzzerTestOneInput(const unsigned char*, unsigned long) { return 0; }' -fsanitize=fuzzer" "clang libclang-rt-dev"
fi
[ -z "$missing_names" ] && exit 0

if ! has apt-get; then
    echo "Missing, to install by hand (the README lists the packages of each system):$missing_names" >&2
    exit 1
fi
if [ "$(id -u)" -eq 0 ]; then
    as_root=""
else
    as_root="sudo"
fi
echo "Installing:$missing_packages"
# apt's own lines shown only when it fails.
log=$(mktemp)
trap 'rm -f "$log"' EXIT
# shellcheck disable=SC2086
if ! { $as_root apt-get update -qq && DEBIAN_FRONTEND=noninteractive $as_root apt-get install -y -qq $missing_packages; } \
    >"$log" 2>&1; then
    cat "$log"
    echo "FAIL: apt-get could not install$missing_packages" >&2
    exit 1
fi
