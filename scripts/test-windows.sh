#!/bin/sh
# Builds the Windows program and its unit tests with Debian's MinGW-w64, with warnings as errors,
# and runs them under wine: the unit tests, and the program typed into through a pseudo-terminal
# by the native build's test of it (NATIVE_BUILD, build by default). In WINDOWS_BUILD
# (build-windows by default), with wine's prefix inside it and one wine server for the run, ended
# by the run. With --skip-if-missing, a machine that cannot have MinGW-w64 or wine says so and
# succeeds. STEP: install (what is missing, alone: one apt-get at a time, before the builds run
# beside each other), build (install what is missing, configure, build, ready the prefix), test, or
# both (the default). Run by make with its job server, the build takes its share of make's jobs.
set -eu
skip_if_missing=${1:-}
step=${2:-both}
native_build=${NATIVE_BUILD:-build}
case $native_build in
/*) ;;
*) native_build=$PWD/$native_build ;;
esac
build=${WINDOWS_BUILD:-build-windows}
case $build in
/*) ;;
*) build=$PWD/$build ;;
esac
prefix=$build/wine-prefix
# Skipped, the part's line for make test's summary says so.
skip() {
    echo "Windows build and tests skipped: $*"
    mkdir -p "$build"
    echo "Windows: skipped: $*" > "$build/test-skipped.txt"
    if [ "$skip_if_missing" = --skip-if-missing ]; then
        exit 0
    fi
    exit 1
}
packages=""
command -v x86_64-w64-mingw32-g++-posix >/dev/null 2>&1 || packages="$packages g++-mingw-w64-x86-64"
command -v wine >/dev/null 2>&1 || packages="$packages wine"
# The zip's test packs the program and unpacks it, as the README has a Windows user do.
command -v zip >/dev/null 2>&1 || packages="$packages zip"
command -v unzip >/dev/null 2>&1 || packages="$packages unzip"
command -v mandoc >/dev/null 2>&1 || packages="$packages mandoc"
[ -f /usr/src/googletest/CMakeLists.txt ] || packages="$packages googletest"
case $(uname -m) in
x86_64 | amd64) ;;
*) skip "wine runs the 64-bit Windows programs only on x86-64, not on $(uname -m)" ;;
esac
jobs=$(nproc 2>/dev/null || getconf _NPROCESSORS_ONLN 2>/dev/null || echo 2)
# wine's own messages kept out of the tests' output; its server for this prefix alone.
WINEPREFIX=$prefix
WINEDEBUG=-all
export WINEPREFIX WINEDEBUG
run_tests() {
    [ -f "$build/CTestTestfile.cmake" ] || { echo "FAIL: the Windows build is not in $build"; exit 1; }
    wineserver -p
    trap 'wineserver -k 2>/dev/null || true' EXIT
    # wine's own services start with the first program and live as long as the server: started
    # here with nothing of the tests' open, or ctest would wait on a test's output they hold.
    wineboot >/dev/null 2>&1 </dev/null
    sh scripts/test-part.sh Windows "$build" -j "$jobs"
}
if [ "$step" = test ]; then
    [ -z "$packages" ] || skip "needs$packages"
    run_tests
    exit
fi
. scripts/install-or-skip.sh
install_or_skip
[ "$step" != install ] || exit 0
mkdir -p "$build"
# A new prefix takes wine some seconds to make: made while the build compiles, and its server
# ended with the build, however the build ends.
wineboot -i >/dev/null 2>&1 &
prefix_made=$!
trap 'wait $prefix_made || true; wineserver -k 2>/dev/null || true' EXIT
cmake -S . -B "$build" -DCMAKE_TOOLCHAIN_FILE="$PWD/cmake/mingw-w64-x86_64.cmake" -DORVANE_TESTS=ON -DORVANE_WERROR=ON \
    -DORVANE_TEST_SHARDS=2 -DORVANE_NATIVE_WINDOWS_END_TO_END="$native_build/windows_end_to_end_tests" \
    "-DCMAKE_CROSSCOMPILING_EMULATOR=env;WINEPREFIX=$prefix;WINEDEBUG=-all;$(command -v wine)" > /dev/null
case ${MAKEFLAGS:-} in
*jobserver*) sh scripts/quietly.sh "$build/build.log" cmake --build "$build" ;;
*) sh scripts/quietly.sh "$build/build.log" cmake --build "$build" -j "$jobs" ;;
esac
touch "$build/built"
wait $prefix_made || true
wineserver -k 2>/dev/null || true
trap - EXIT
if [ "$step" = both ]; then
    run_tests
fi
